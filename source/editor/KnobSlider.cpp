/*
 * Turns drags, wheel moves and keys into positions along the slider's travel, 0 to 1, and only
 * then into values, so a skewed range still turns evenly. A drag keeps its own exact position from
 * mouseDown to mouseUp. The wheel, arrow and page keys go through nudge, which ends in
 * setAsGesture; Home and End call that directly.
 */
#include "editor/KnobSlider.h"

namespace corvantis
{

KnobSlider::KnobSlider()
{
    setWantsKeyboardFocus (true);
}

void KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    // An alt-click resets the knob (the base class does it); a right click is the host's.
    dragging = isEnabled() && e.mods.isLeftButtonDown() && ! e.mods.isAltDown();
    // The drag keeps this unsnapped position instead of reading the value back, so on a stepped
    // range small movements add up until they reach the next step.
    dragTravel = valueToProportionOfLength (getValue());
    lastDrag = e.position;
}

// Vertical and horizontal movement both turn the knob, by the distance moved
// since the last event, so Shift can make a drag finer in the middle of it.
void KnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
    {
        juce::Slider::mouseDrag (e);
        return;
    }
    const float moved = (e.position.x - lastDrag.x) + (lastDrag.y - e.position.y);
    lastDrag = e.position;
    const double scale = e.mods.isShiftDown() ? fineFactor : 1.0;
    // With a sensitivity of 180, moving 90 pixels up or right adds 0.5 to the travel, or 0.05 with
    // Shift.
    dragTravel = juce::jlimit (0.0, 1.0, dragTravel + moved * scale / juce::jmax (1, getMouseDragSensitivity()));
    setValue (snapValue (proportionOfLengthToValue (dragTravel), absoluteDrag), juce::sendNotificationSync);
}

void KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    juce::Slider::mouseUp (e);
}

void KnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || ! isScrollWheelEnabled() || e.mods.isAnyMouseButtonDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    // A zero amount must not reach nudge: on a stepped range it would count as a move too small to
    // show and step one interval down.
    if (amount != 0.0f)
        nudge (amount * wheelTravel * (e.mods.isShiftDown() ? fineFactor : 1.0));
}

bool KnobSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! isEnabled() || mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;
    const double fine = mods.isShiftDown() ? fineFactor : 1.0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (keyTravel * fine);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-keyTravel * fine);
    else if (code == juce::KeyPress::pageUpKey)
        nudge (pageTravel * fine);
    else if (code == juce::KeyPress::pageDownKey)
        nudge (-pageTravel * fine);
    else if (code == juce::KeyPress::homeKey)
        setAsGesture (getMinimum());
    else if (code == juce::KeyPress::endKey)
        setAsGesture (getMaximum());
    else
        return false;
    return true;
}

void KnobSlider::nudge (double travel)
{
    const double now = getValue(), interval = getInterval();
    const double lo = getMinimum(), hi = getMaximum();
    // Steps are counted from the minimum, not from zero, and the limit keeps a rounded value
    // inside the range.
    auto snap = [&] (double v)
    { return juce::jlimit (lo, hi, interval > 0.0 ? lo + interval * std::round ((v - lo) / interval) : v); };
    double next = snap (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (now) + travel)));
    // On a linear range of 0 to 10 in steps of 1, a key press at 5 asks for 5.1, which snaps back
    // to 5; this moves it to 6 instead.
    if (interval > 0.0 && std::abs (next - now) < interval * 0.5)
        next = snap (now + (travel > 0 ? interval : -interval));
    setAsGesture (next);
}

void KnobSlider::setAsGesture (double value)
{
    // At an end of the range the value stays the same, and no empty gesture is sent.
    if (value == getValue())
        return;
    const ScopedDragNotification gesture (*this);
    setValue (value, juce::sendNotificationSync);
}

void KnobSlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    // This has to follow the base class, which creates a new value box here.
    keepValueBoxOutOfTabOrder();
}

void KnobSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    keepValueBoxOutOfTabOrder();
}

// The value box still opens for typing on a click; Tab stops once per knob.
void KnobSlider::keepValueBoxOutOfTabOrder()
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setWantsKeyboardFocus (false);
}

void KnobSlider::focusGained (FocusChangeType cause)
{
    getProperties().set ("keyFocus", cause == focusChangedByTabKey);
    repaint();
}

void KnobSlider::focusLost (FocusChangeType)
{
    getProperties().remove ("keyFocus");
    repaint();
}

} // namespace corvantis
