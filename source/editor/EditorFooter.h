#pragma once

#include "editor/EditorPart.h"
#include "editor/ParameterKnob.h"

namespace corvantis
{

// The window's footer: the input and output knobs, the two level meters with
// their decaying peak holds, and the CLIP light. It lies below the footer rule,
// from y = top of the window; the layout and painting are written in window pixels.
class EditorFooter : public EditorPart
{
public:
    static constexpr int top = 625;

    explicit EditorFooter (const EditorContext&);

    void layout() override;
    void paint (juce::Graphics&) override;
    // Follows the meters (each hold falls by 0.86 a tick) and keeps CLIP lit for
    // 30 ticks after an output peak above full scale.
    void refresh();

    float getOutputHold() const noexcept { return outputHold; }
    float getInputHold() const noexcept { return inputHold; }

    ParameterKnob input, output;
    juce::Label clipLabel;

private:
    // A rectangle given in window pixels, in the footer's own.
    static juce::Rectangle<int> inWindow (int x, int y, int w, int h) { return { x, y - top, w, h }; }

    int clipHold = 0;
    float outputHold = 0.0f, inputHold = 0.0f;
};

} // namespace corvantis
