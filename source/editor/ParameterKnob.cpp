/*
 * Sets up a slider and a name label as one knob and ties the slider to its parameter. The
 * constructor applies the common style, then light, withPanelRadius, named and withTooltip adjust
 * it and return the knob for chaining. The handle is held by reference, so the parameters must
 * outlive the knob.
 */
#include "editor/ParameterKnob.h"

#include "editor/ParameterAttachments.h"

namespace corvantis
{

ParameterKnob::ParameterKnob (const EditorContext& context, const BrakmoorParameters::Handle& parameterHandle,
                              const juce::String& name, const juce::String& suffix, juce::Colour fill)
    : handle (parameterHandle)
{
    auto& parameter = handle.parameter();
    // The slider does not own this look, which must live at least as long as the slider uses it.
    slider.setLookAndFeel (&context.look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 95, 20);
    slider.setTextValueSuffix (suffix);
    slider.setName (name);
    slider.setTooltip (parameter.getName (100) + ". Double-click to reset; click the value to type.");
    // The parameter gives its default as 0 to 1, while the slider wants it in real units.
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setMouseDragSensitivity (180);
    slider.setColour (juce::Slider::rotarySliderFillColourId, fill);

    label.setText (name, juce::dontSendNotification);
    label.setFont (ui (12.5f, "Semibold", 0.04f));
    label.setJustificationType (juce::Justification::centred);

    // From here the slider has the parameter's range and current value.
    attachment = ParameterAttachments::attach (context.processor, handle, slider);
}

ParameterKnob& ParameterKnob::light (const juce::String& shownName, juce::Colour valueColour, bool nameTakesClicks)
{
    slider.getProperties().set ("light", true);
    slider.setColour (juce::Slider::textBoxTextColourId, valueColour);
    label.setFont (ui (15.0f, "Bold", 0.0f));
    label.setColour (juce::Label::textColourId, Palette::ink);
    label.setText (shownName, juce::dontSendNotification);
    // The slider under the label then receives the clicks; otherwise the label would block them
    // where the two overlap.
    if (! nameTakesClicks)
        label.setInterceptsMouseClicks (false, false);
    return *this;
}

ParameterKnob& ParameterKnob::withPanelRadius (int radius)
{
    slider.getProperties().set ("panelRadius", radius);
    return *this;
}

ParameterKnob& ParameterKnob::named (const juce::String& shownName)
{
    // The colour is copied now, so a later change to the slider's fill does not reach the name.
    label.setColour (juce::Label::textColourId, slider.findColour (juce::Slider::rotarySliderFillColourId));
    label.setText (shownName, juce::dontSendNotification);
    return *this;
}

ParameterKnob& ParameterKnob::withTooltip (const juce::String& text)
{
    slider.setTooltip (text);
    return *this;
}

void ParameterKnob::place (juce::Rectangle<int> nameArea, juce::Rectangle<int> knobArea)
{
    label.setBounds (nameArea);
    slider.setBounds (knobArea);
    setVisible (true);
}

void ParameterKnob::setVisible (bool shown)
{
    slider.setVisible (shown);
    label.setVisible (shown);
}

void ParameterKnob::dim (bool sectionOn, bool nameToo)
{
    slider.setAlpha (sectionOn ? 1.0f : 0.96f);
    // When nameToo is false the name keeps whatever alpha it had.
    if (nameToo)
        label.setAlpha (sectionOn ? 1.0f : 0.85f);
}

} // namespace corvantis
