#pragma once

#include "editor/EditorPart.h"
#include "editor/ParameterAttachments.h"
#include "editor/ParameterKnob.h"
#include "views/StudioScene.h"

namespace corvantis
{

// The STUDIO page: the stereo technique and the suggested pair, the scene with
// the guitar and the microphones to drag, and the three panels below it: each
// microphone's switch, model and knobs, and the mixer with the room.
class StudioPage : public EditorPart
{
public:
    explicit StudioPage (const EditorContext&);

    void layout() override;
    void paint (juce::Graphics&) override;
    // While the page shows: the technique, room and microphone switches from the
    // parameters, which controls a microphone set-up leaves enabled, and the scene.
    void refresh (int tick);

    // The description under microphone 0 or 1.
    juce::String microphoneLine (int mic) const;

    juce::ComboBox techniqueBox;
    juce::TextButton stereoPairButton { "Stereo pair" };
    StudioScene scene;
    // Microphone 1.
    juce::ToggleButton mic1Toggle { "Mic 1" };
    juce::ComboBox micBox;
    ParameterKnob position1, distance1, level1, pan1;
    // The mixer.
    juce::ComboBox roomBox;
    ParameterKnob stereoWidth, room;
    juce::ToggleButton alignToggle { "Align" }, flipToggle { "Flip 2" };
    // Microphone 2.
    juce::ToggleButton mic2Toggle { "Mic 2" };
    juce::ComboBox mic2Box;
    ParameterKnob position2, distance2, level2, pan2;

private:
    void roomChosen();
    void microphoneToggled (int mic);
    void applyStereoPair();
    void enableControls();
    void showGuitar();

    int shownSpace = -1, shownTechnique = -1;
    int guitarKey = -2;
    ParameterAttachments attachments;
};

} // namespace corvantis
