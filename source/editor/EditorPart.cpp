/*
 * Registers the controls of a window part: each add call numbers the keyboard order, and knobs are
 * also listed so that a layout can hide them all and place some.
 */
#include "editor/EditorPart.h"

#include "editor/ParameterKnob.h"

namespace corvantis
{

EditorPart::EditorPart (const EditorContext& c)
    : context (c), processor (c.processor), params (c.params)
{
    setInterceptsMouseClicks (false, true);
}

void EditorPart::add (juce::Component& control)
{
    addAndMakeVisible (control);
    control.setExplicitFocusOrder (++focusOrder);
}

void EditorPart::add (ParameterKnob& knob)
{
    add (knob.slider);
    // The label gets no focus number; only the slider is a keyboard stop.
    addAndMakeVisible (knob.label);
    knobList.push_back (&knob);
}

void EditorPart::hideKnobs()
{
    for (auto* knob : knobList)
        knob->setVisible (false);
}

} // namespace corvantis
