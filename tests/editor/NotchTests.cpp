// The notch in the window: in the band list with its frequency, depth and width
// knobs, on its own switch, and as the display's red node, which a drag moves
// (switching a silent notch on, as one undo step) and the wheel narrows.

#include "editor/EditorFixture.h"
#include "support/ViewFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

TEST_F (EditorFixture, NotchIsABandOfTheListAndANodeOfTheDisplay)
{
    editor->selectPage (2);
    auto& fx = probe->effects();
    EXPECT_TRUE (probe->shown (fx.legacyCutToggle));   // its switch shows while it is off too
    probe->bandBox().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (probe->currentBand(), EqualizerBand::notch);
    for (auto* knob : { &fx.notchFrequency, &fx.notchDepth, &fx.notchQ })
        EXPECT_TRUE (probe->shown (knob->slider)) << knob->parameter().id();
    EXPECT_FALSE (probe->shown (fx.midGain.slider));

    // Back to the mid, then a press on the red node selects the notch again.
    probe->bandBox().setSelectedId (3, juce::sendNotificationSync);
    auto& display = probe->eqDisplay();
    set ("notchFreq", 2000.0f);
    set ("notchDepth", 6.0f);
    processor.history().clear();
    display.refresh();
    ASSERT_FALSE (processor.typedParameters().notchOn.get());
    const auto at = display.node (EqualizerBand::notch);
    EXPECT_EQ (display.hitBand (at), EqualizerBand::notch);
    display.mouseDown (mouseAt (display, at));
    EXPECT_EQ (probe->currentBand(), EqualizerBand::notch);
    EXPECT_TRUE (processor.typedParameters().notchOn.get());
    const juce::Point<float> to { display.frequencyToX (5000.0), display.gainToY (-15.0) };
    display.mouseDrag (mouseAt (display, to, at));
    display.mouseUp (mouseAt (display, to, at));
    EXPECT_NEAR (paramValue ("notchFreq"), 5000.0f, 60.0f);
    EXPECT_NEAR (paramValue ("notchDepth"), 15.0f, 0.3f);

    // The switch and the drag are one step.
    ASSERT_TRUE (processor.history().undo());
    EXPECT_FALSE (processor.typedParameters().notchOn.get());
    EXPECT_FLOAT_EQ (paramValue ("notchFreq"), 2000.0f);
    EXPECT_FLOAT_EQ (paramValue ("notchDepth"), 6.0f);
    EXPECT_FALSE (processor.history().canUndo());

    // The wheel over the node narrows it.
    display.refresh();
    const float q = paramValue ("notchQ");
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.2f;
    display.mouseWheelMove (mouseAt (display, display.node (EqualizerBand::notch)), wheel);
    EXPECT_GT (paramValue ("notchQ"), q);
}
