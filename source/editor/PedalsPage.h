#pragma once

#include "editor/EditorPart.h"
#include "editor/ParameterAttachments.h"
#include "editor/ParameterKnob.h"

#include <array>
#include <vector>

namespace corvantis
{

// The PEDALS page: the pedal board with the Preamp, the Compressor (with its
// gain-reduction meter) and the Doubler, each with its knobs and footswitch.
// A pedal knob shows its name at rest and its value while touched.
class PedalsPage : public EditorPart
{
public:
    explicit PedalsPage (const EditorContext&);

    void layout() override;
    void paintBackdrop (juce::Graphics&) override;
    void paint (juce::Graphics&) override;
    // The gain-reduction read-out and needle, the faded knobs of a switched-off
    // pedal, the Doubler's width on a mono output, and the values of touched knobs.
    void refresh();

    float getShownReduction() const noexcept { return grShown; }

    // Preamp.
    ParameterKnob drive, tone, preampBlend, preampOutput;
    juce::ToggleButton preampToggle { "Preamp" };
    // Compressor.
    ParameterKnob threshold, ratio, attack, release, makeup, compBlend;
    juce::ToggleButton compToggle;
    juce::Label grLabel;
    // Doubler.
    ParameterKnob doubleAmount, doubleTiming, doubleDetune, doubleWidth;
    juce::ToggleButton doublerToggle { "Doubler" };

private:
    static constexpr int preamp = 0, compressor = 1, doubler = 2;
    // The knobs of pedal p, in rows from the left.
    std::vector<ParameterKnob*> pedalKnobs (int p);
    void showTouchedValues();
    void followReduction (float gr);
    void paintMeter (juce::Graphics&);

    float grShown = 0.0f;
    juce::Image sunsetImage, analogImage, feltImage;
    ParameterAttachments attachments;
};

} // namespace corvantis
