// The texts users could not decode, as the window now shows them and reads them
// back when typed: the guitars' blend as both shares, a microphone's place along
// the guitar, the studio's room and the reverb's space named apart, microphone 2's
// polarity, the badges, and the Guitar page's footswitch as the plug-in's bypass.

#include "editor/EditorFixture.h"

using namespace corvantis;
using namespace corvantis::test;

TEST_F (EditorFixture, ValueTextsSayWhatTheNumbersAre)
{
    auto& blend = probe->guitar().guitarBlend.slider;
    auto& position = probe->studio().position1.slider;
    const struct { juce::Slider* slider; double value; const char* text; } shown[] {
        { &blend, 47.0, "A 53 / 47 B" },  { &blend, 0.0, "A 100 / 0 B" },     { &blend, 100.0, "A 0 / 100 B" },
        { &position, -36.0, "36 % to bridge" }, { &position, 0.0, "body" }, { &position, 40.0, "40 % to neck" },
    };
    for (const auto& c : shown)
        EXPECT_EQ (c.slider->getTextFromValue (c.value), c.text);

    // Typed back, with or without the words.
    const struct { juce::Slider* slider; const char* text; double value; } typed[] {
        { &blend, "A 40 / 60 B", 60.0 }, { &blend, "25", 25.0 },
        { &position, "20 % to bridge", -20.0 }, { &position, "-15", -15.0 }, { &position, "30 % to neck", 30.0 },
        { &position, "body", 0.0 },
    };
    for (const auto& c : typed)
        EXPECT_DOUBLE_EQ (c.slider->getValueFromText (c.text), c.value) << c.text;
}

TEST_F (EditorFixture, ControlsAndBadgesAreNamedForWhatTheyDo)
{
    auto& studio = probe->studio();
    EXPECT_EQ (studio.flipToggle.getButtonText(), "Invert 2");
    EXPECT_TRUE (studio.flipToggle.getTooltip().contains ("polarity"));
    EXPECT_TRUE (studio.roomBox.getTooltip().startsWith ("The studio space"));
    EXPECT_EQ (studio.scene.readout (0).upToFirstOccurrenceOf (" ", false, false), "Mic");
    EXPECT_TRUE (studio.scene.getTooltip().contains ("distance and its angle"));
    EXPECT_TRUE (probe->effects().reverbBox.getTooltip().contains ("STUDIO page"));
    // The Guitar page's footswitch is the header's bypass seen the other way round.
    auto& footswitch = probe->guitar().guitarBypassToggle;
    EXPECT_TRUE (footswitch.getTooltip().contains ("header's Bypass")) << footswitch.getTooltip();
    // Its LED is lit while the plug-in processes, that is while the header's Bypass is off.
    EXPECT_TRUE ((bool) footswitch.getProperties()["activeLow"]);
    set ("bypass", 1.0f);
    probe->tick();
    EXPECT_TRUE (footswitch.getToggleState());
    EXPECT_TRUE (probe->header().bypassToggle.getToggleState());
}
