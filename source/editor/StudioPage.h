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
    juce::ToggleButton alignToggle { "Align" }, flipToggle { "Invert 2" };
    // Microphone 2.
    juce::ToggleButton mic2Toggle { "Mic 2" };
    juce::ComboBox mic2Box;
    ParameterKnob position2, distance2, level2, pan2;

    // What a technique or the stereo pair changed of the user's microphones, for a few seconds over the scene.
    struct Notice : juce::Component
    {
        Notice() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
        juce::String text;
        int ticksLeft = 0;
    };
    Notice notice;

private:
    void roomChosen();
    // Tells what the step changed of the microphone models; undo brings them back.
    void sayWhatChanged (const juce::String& step, int model1Before, int model2Before);
    void microphoneToggled (int mic);
    void applyStereoPair();
    void enableControls();
    void showGuitar();

    int shownSpace = -1, shownTechnique = -1;
    int guitarKey = -2;
    ParameterAttachments attachments;
};

} // namespace corvantis
