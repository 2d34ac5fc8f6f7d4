/*
 * Creates the JUCE attachments that keep a control and its parameter in step, with changes going
 * through the processor's undo manager. Those for buttons and boxes are kept here for the life of
 * this object, so the controls must outlive it; the slider version stores nothing and hands its
 * attachment to the caller.
 */
#include "editor/ParameterAttachments.h"

#include "processor/Processor.h"

namespace corvantis
{

ParameterAttachments::ParameterAttachments (BrakmoorProcessor& p) : processor (p) {}

void ParameterAttachments::attach (const BrakmoorParameters::Handle& handle, juce::Button& button)
{
    // An attachment is a listener known by its address; the unique_ptr keeps that fixed when the
    // vector grows.
    buttons.push_back (std::make_unique<juce::ButtonParameterAttachment> (handle.parameter(), button,
                                                                          processor.parameters.undoManager));
}

void ParameterAttachments::attach (const BrakmoorParameters::Handle& handle, juce::ComboBox& box)
{
    boxes.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (handle.parameter(), box,
                                                                          processor.parameters.undoManager));
}

std::unique_ptr<juce::SliderParameterAttachment> ParameterAttachments::attach (BrakmoorProcessor& p,
                                                                               const BrakmoorParameters::Handle& handle,
                                                                               juce::Slider& slider)
{
    return std::make_unique<juce::SliderParameterAttachment> (handle.parameter(), slider, p.parameters.undoManager);
}

} // namespace corvantis
