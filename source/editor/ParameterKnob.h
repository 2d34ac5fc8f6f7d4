#pragma once

#include "editor/EditorPart.h"
#include "editor/KnobSlider.h"
#include "views/BrakmoorLook.h"

#include <memory>

namespace corvantis
{

// One rotary knob on a parameter: the slider, the name under it, and the
// attachment that ties the slider to the parameter (declared last, so that it
// goes first). The slider and the name are separate children of the part that
// owns the knob, each placed in the part's pixels.
class ParameterKnob
{
public:
    // A knob in the common style: the value below it, a small semibold name,
    // the value arc in `fill`.
    ParameterKnob (const EditorContext&, const BrakmoorParameters::Handle&, const juce::String& name,
                   const juce::String& suffix, juce::Colour fill = Palette::accent);

    // The style of the large knobs on a light panel (the mixer and the pedals):
    // dark ring, the name in bold ink, the value in `valueColour`. A pedal's
    // name lets clicks through to the knob under it.
    ParameterKnob& light (const juce::String& shownName, juce::Colour valueColour, bool nameTakesClicks);
    ParameterKnob& withPanelRadius (int radius);
    // Another name under the knob, in the knob's colour (the equalizer's bands).
    ParameterKnob& named (const juce::String& shownName);
    ParameterKnob& withTooltip (const juce::String& text);

    void place (juce::Rectangle<int> nameArea, juce::Rectangle<int> knobArea);
    void setVisible (bool shown);
    // A switched-off section: the knob, and if asked its name, a little faded.
    void dim (bool sectionOn, bool nameToo);

    const BrakmoorParameters::Handle& parameter() const noexcept { return handle; }
    bool isAttached() const noexcept { return attachment != nullptr; }

    KnobSlider slider;
    juce::Label label;

private:
    const BrakmoorParameters::Handle& handle;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

} // namespace corvantis
