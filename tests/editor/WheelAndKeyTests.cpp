// The wheel and the keyboard turn every knob of the window; Shift makes them
// finer; Tab walks the controls and the arrows turn the one it reached.

#include "editor/EditorFixture.h"
#include "support/ViewFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    void wheel (juce::Slider& s, float deltaY, bool shift = false)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        s.mouseWheelMove (mouseAt (s, { 10, 10 }, { 10, 10 }, mods), w);
    }

    double travel (juce::Slider& s) { return s.valueToProportionOfLength (s.getValue()); }

    // Starts a knob in the middle of its travel, where both directions are free.
    void centre (juce::Slider& s) { s.setValue (s.proportionOfLengthToValue (0.5), juce::sendNotificationSync); }
}

TEST_F (EditorFixture, WheelAndKeysTurnEveryKnobAndShiftIsFiner)
{
    // B's timing knob is disabled while the factory pair's automatic alignment holds it.
    set ("autoPair", 0.0f);
    probe->tick();
    for (auto* knob : probe->knobs())
    {
        auto& s = knob->slider;
        const auto id = knob->parameter().id();
        centre (s);
        const double start = travel (s);
        wheel (s, 0.2f);
        const double coarse = travel (s) - start;
        EXPECT_GT (coarse, 0.02) << id;
        EXPECT_NEAR (knob->parameter().parameter().getValue(), s.valueToProportionOfLength (s.getValue()), 1e-4) << id;

        centre (s);
        wheel (s, 0.2f, true);
        const double fine = travel (s) - start;
        EXPECT_GT (fine, 0.0) << id;
        EXPECT_LT (fine, coarse * 0.5) << id;

        centre (s);
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << id;
        EXPECT_LT (travel (s), start) << id;
        centre (s);
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0))) << id;
        EXPECT_GT (travel (s), start) << id;
        // A tenth of a key's step, or one interval of a coarse range.
        const double oneInterval = s.valueToProportionOfLength (s.proportionOfLengthToValue (start) + s.getInterval()) - start;
        EXPECT_LE (travel (s) - start, std::max (0.0011, oneInterval + 1e-6)) << id;
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::endKey))) << id;
        EXPECT_NEAR (s.getValue(), s.getMaximum(), 1e-5 * (s.getMaximum() - s.getMinimum())) << id;
        // The window's shortcuts pass through a knob.
        EXPECT_FALSE (s.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0))) << id;
    }
}

// Each wheel step is a gesture the host hears; a run of them is one undo step.
TEST_F (EditorFixture, WheelStepsAreGesturesAndOneUndoStep)
{
    auto& drive = probe->pedals().drive.slider;
    editor->selectPage (1);
    GestureRecorder gestures (processor, { "drive" });
    const double before = drive.getValue();
    for (int i = 0; i < 5; ++i)
        wheel (drive, 0.2f);
    EXPECT_GT (drive.getValue(), before);
    const std::vector<juce::String> fiveGestures { "begin drive", "end drive", "begin drive", "end drive", "begin drive",
                                                   "end drive", "begin drive", "end drive", "begin drive", "end drive" };
    EXPECT_EQ (gestures.gestures(), fiveGestures);
    ASSERT_TRUE (processor.history().undo());
    EXPECT_DOUBLE_EQ (drive.getValue(), before);
    EXPECT_FALSE (processor.history().canUndo());
}

// In a real window: Tab goes from control to control in the parts' order, and the
// arrows turn the knob that has the focus, which wears its ring.
TEST_F (EditorFixture, TabReachesAKnobAndTheArrowsTurnIt)
{
    Window window (*editor);
    ASSERT_TRUE (waitUntilShowing (*editor));
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    auto& bypass = probe->header().bypassToggle;
    window.window.toFront (true);
    bypass.grabKeyboardFocus();
    for (int i = 0; i < 40 && ! bypass.hasKeyboardFocus (false); ++i)
        run (50);
    ASSERT_TRUE (bypass.hasKeyboardFocus (false));
    auto& input = probe->footer().input.slider;
    // From the header's last controls through the tabs and the page to the footer's first knob.
    for (int i = 0; i < 60 && ! input.hasKeyboardFocus (false); ++i)
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (input.hasKeyboardFocus (false));
    EXPECT_TRUE ((bool) input.getProperties()["keyFocus"]);
    const double before = input.getValue();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_GT (input.getValue(), before);
    EXPECT_FLOAT_EQ (paramValue ("input"), (float) input.getValue());
    // Ctrl+Z reaches the window through the focused knob.
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_DOUBLE_EQ (input.getValue(), before);
}
