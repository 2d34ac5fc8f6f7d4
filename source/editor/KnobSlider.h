#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvantis
{

// A rotary knob that the wheel and the keyboard turn as well as the mouse. The
// wheel turns it (about 3 % of its travel a notch), the arrow keys by 1 % (Page
// Up and Down by 10 %, Home and End to its ends), and Shift makes each of them,
// and a drag, ten times finer. Every wheel step and key is one gesture, so the
// host and the undo history hear it. It takes the keyboard's focus, and says so
// (the property "keyFocus") when the focus came from the keyboard.
class KnobSlider : public juce::Slider
{
public:
    KnobSlider();

    static constexpr double wheelTravel = 0.15;   // of the knob's travel per wheel unit
    static constexpr double keyTravel = 0.01, pageTravel = 0.1;
    static constexpr double fineFactor = 0.1;     // with Shift held

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;

    // Moves the knob by a share of its travel as one gesture; at least one
    // interval, so that a fine step on a stepped range still moves it.
    void nudge (double travel);
    // Sets a value as one gesture.
    void setAsGesture (double value);

private:
    void keepValueBoxOutOfTabOrder();

    bool dragging = false;
    double dragTravel = 0.0;
    juce::Point<float> lastDrag;
};

} // namespace corvantis
