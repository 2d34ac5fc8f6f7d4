#pragma once

#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace corvantis
{

class BrakmoorProcessor;

// Ties buttons and boxes to parameters, with the parameter tree's undo manager.
// A part declares its attachments after its controls, so that they go first.
class ParameterAttachments
{
public:
    explicit ParameterAttachments (BrakmoorProcessor&);

    void attach (const BrakmoorParameters::Handle&, juce::Button&);
    void attach (const BrakmoorParameters::Handle&, juce::ComboBox&);

    // The slider attachment a knob owns itself.
    static std::unique_ptr<juce::SliderParameterAttachment> attach (BrakmoorProcessor&, const BrakmoorParameters::Handle&,
                                                                    juce::Slider&);

private:
    BrakmoorProcessor& processor;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttons;
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> boxes;
};

} // namespace corvantis
