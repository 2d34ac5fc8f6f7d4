// The A/B alignment panel from the Guitar page: reachable whenever two guitars
// play, its timing and polarity controls disabled with the reason while the
// factory pair's automatic alignment holds them, and a result of low similarity
// applied only when the user says so. And the Studio page saying which of the
// user's microphone models a technique or the stereo pair replaced.

#include "editor/EditorFixture.h"
#include "support/ViewFixtures.h"
#include "support/WavFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // A decaying noise burst of 100 ms at 48 kHz: the body impulse A.
    std::vector<float> noiseBurst (unsigned seed)
    {
        juce::Random random ((juce::int64) seed);
        std::vector<float> out (4800);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * (float) i / 4800.0f);
        return out;
    }

    bool waitForState (BrakmoorProcessor& p, int state)
    {
        for (int i = 0; i < 6000 && p.getAlignState() != state; ++i)
            run (5);
        return p.getAlignState() == state;
    }
}

TEST_F (EditorFixture, AlignmentPanelOpensWhenTwoGuitarsPlayAndSaysWhyItsControlsAreOff)
{
    auto& g = probe->guitar();
    probe->tick();
    EXPECT_FALSE (probe->shown (g.alignmentButton));   // one guitar: nothing to align
    click (probe->dual());
    probe->tick();
    ASSERT_TRUE (probe->shown (g.alignmentButton));
    click (g.alignmentButton);
    probe->tick();
    ASSERT_TRUE (probe->alignView());
    EXPECT_TRUE (probe->shown (probe->backToMix()));

    // Two factory guitars, automatic on: B's timing and polarity are the factory's.
    EXPECT_TRUE (processor.factoryPair());
    for (juce::Component* c : { (juce::Component*) &g.guitarBOffset.slider, (juce::Component*) &g.invertToggle,
                                (juce::Component*) &g.timingToggle, (juce::Component*) &g.autoAlignButton })
    {
        EXPECT_TRUE (probe->shown (*c)) << c->getName();
        EXPECT_FALSE (c->isEnabled()) << c->getName();
    }
    EXPECT_TRUE (g.invertToggle.getTooltip().endsWith ("(off while Automatic is on)")) << g.invertToggle.getTooltip();
    EXPECT_TRUE (g.guitarBOffset.slider.getTooltip().endsWith ("(off while Automatic is on)"));
    EXPECT_TRUE (g.alignStatusLabel.getText().startsWith ("Automatic: ")) << g.alignStatusLabel.getText();
    EXPECT_TRUE (g.autoPairToggle.isEnabled());
    EXPECT_TRUE (g.autoPairToggle.getToggleState());

    // Automatic off: the controls work, and undo brings the automatic back.
    processor.history().clear();
    click (g.autoPairToggle);
    probe->tick();
    EXPECT_FALSE (processor.typedParameters().autoPair.get());
    for (juce::Component* c : { (juce::Component*) &g.guitarBOffset.slider, (juce::Component*) &g.invertToggle,
                                (juce::Component*) &g.timingToggle, (juce::Component*) &g.autoAlignButton })
        EXPECT_TRUE (c->isEnabled()) << c->getName();
    EXPECT_FALSE (g.invertToggle.getTooltip().contains ("Automatic"));
    EXPECT_FALSE (g.alignStatusLabel.getText().startsWith ("Automatic: "));
    EXPECT_EQ (processor.history().undoName(), "Automatic guitar alignment");
    ASSERT_TRUE (processor.history().undo());
    probe->tick();
    EXPECT_TRUE (processor.typedParameters().autoPair.get());
    EXPECT_FALSE (g.invertToggle.isEnabled());

    // An imported guitar is never the factory's pair: the switch has nothing to say then.
    juce::String error;
    ASSERT_TRUE (processor.importIR (TempFolder().write ("a.wav", makeImpulseWav()), error, 0)) << error;
    probe->tick();
    EXPECT_FALSE (g.autoPairToggle.isEnabled());
    EXPECT_TRUE (g.invertToggle.isEnabled());
    EXPECT_TRUE (probe->alignView());

    // One guitar again: the panel and its button go.
    click (probe->single());
    probe->tick();
    EXPECT_FALSE (probe->shown (probe->backToMix()));
    EXPECT_FALSE (probe->shown (g.alignmentButton));
}

TEST_F (EditorFixture, LowSimilarityAlignmentWaitsForApplyOrKeep)
{
    // B is A a quarter as loud, inverted and 24 samples (0.5 ms) late, under noise of
    // A's level of its own: a reliable peak, about 24 % similar.
    TempFolder folder;
    const auto one = noiseBurst (1), two = noiseBurst (2);
    const auto a = folder.write ("a.wav", makeWav (1, 48000.0, 4800, [&] (int, int i) { return one[(size_t) i]; }));
    const auto b = folder.write ("b.wav", makeWav (1, 48000.0, 4800, [&] (int, int i) {
        return (i >= 24 ? -0.25f * one[(size_t) (i - 24)] : 0.0f) + two[(size_t) i];
    }));
    juce::String error;
    ASSERT_TRUE (processor.importIR (a, error, 0)) << error;
    ASSERT_TRUE (processor.importIR (b, error, 1)) << error;
    set ("dual", 1.0f);
    auto& g = probe->guitar();
    editor->menuResult (7);
    probe->tick();
    ASSERT_TRUE (probe->alignView());
    EXPECT_FALSE (probe->shown (g.applyAlignmentButton));
    const float offsetBefore = paramValue ("bOffset");

    click (g.autoAlignButton);
    ASSERT_TRUE (waitForState (processor, 3)) << processor.getAlignmentStatus();
    probe->tick();
    EXPECT_TRUE (g.alignStatusLabel.getText().startsWith ("Low similarity (")) << g.alignStatusLabel.getText();
    EXPECT_TRUE (g.alignStatusLabel.getText().endsWith ("and invert B anyway?")) << g.alignStatusLabel.getText();
    EXPECT_TRUE (probe->shown (g.applyAlignmentButton));
    EXPECT_TRUE (probe->shown (g.keepAlignmentButton));
    EXPECT_EQ (paramValue ("bOffset"), offsetBefore);
    EXPECT_EQ (paramValue ("invertB"), 0.0f);

    // Keep B: nothing changes.
    click (g.keepAlignmentButton);
    probe->tick();
    EXPECT_EQ (processor.getAlignState(), 0);
    EXPECT_EQ (g.alignStatusLabel.getText(), "Not applied. Adjust timing by ear.");
    EXPECT_FALSE (probe->shown (g.applyAlignmentButton));
    EXPECT_EQ (paramValue ("bOffset"), offsetBefore);

    // Apply: the shift and the polarity, reported as applied.
    click (g.autoAlignButton);
    ASSERT_TRUE (waitForState (processor, 3)) << processor.getAlignmentStatus();
    probe->tick();
    click (g.applyAlignmentButton);
    probe->tick();
    EXPECT_EQ (processor.getAlignState(), 0);
    EXPECT_NEAR (paramValue ("bOffset"), -0.5f, 0.02f);
    EXPECT_EQ (paramValue ("invertB"), 1.0f);
    EXPECT_TRUE (g.alignStatusLabel.getText().startsWith ("Applied / similarity ")) << g.alignStatusLabel.getText();

    // A setting changed while it asks voids the answer.
    click (g.autoAlignButton);
    ASSERT_TRUE (waitForState (processor, 3));
    set ("drive", 4.0f);
    click (g.applyAlignmentButton);
    EXPECT_EQ (processor.getAlignmentStatus(), "Settings changed. Run Auto again.");
}

TEST_F (EditorFixture, TechniqueAndStereoPairSayWhichMicrophonesTheyReplaced)
{
    editor->selectPage (3);
    auto& studio = probe->studio();
    const auto names = BrakmoorProcessor::microphones();
    set ("mic", 2.0f);
    set ("mic2", 2.0f);
    probe->tick();
    EXPECT_FALSE (studio.notice.isVisible());

    // ORTF: a matched pair of small capsules in place of the user's two.
    processor.history().clear();
    studio.techniqueBox.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_TRUE (studio.notice.isVisible());
    const auto model = names[processor.typedParameters().mic1Model.index()];
    EXPECT_NE (model, names[2]);
    EXPECT_TRUE (studio.notice.text.startsWith ("ORTF")) << studio.notice.text;
    EXPECT_EQ (processor.typedParameters().mic2Model.index(), processor.typedParameters().mic1Model.index());
    EXPECT_TRUE (studio.notice.text.contains ("both microphones are now " + model + " (were " + names[2] + ")")) << studio.notice.text;
    EXPECT_TRUE (studio.notice.text.endsWith ("Undo (Ctrl+Z) brings yours back.")) << studio.notice.text;
    ASSERT_TRUE (processor.history().undo());
    EXPECT_EQ (processor.typedParameters().mic1Model.index(), 2);
    EXPECT_EQ (processor.typedParameters().mic2Model.index(), 2);

    // The notice leaves after a few seconds; a step that keeps the models says nothing.
    probe->tick (8 * 30);
    EXPECT_FALSE (studio.notice.isVisible());
    click (probe->stereoPair());
    const int pair1 = processor.typedParameters().mic1Model.index(), pair2 = processor.typedParameters().mic2Model.index();
    EXPECT_EQ (studio.notice.isVisible(), pair1 != 2 || pair2 != 2);
    probe->tick (8 * 30);
    click (probe->stereoPair());
    EXPECT_FALSE (studio.notice.isVisible());
    EXPECT_EQ (processor.typedParameters().mic1Model.index(), pair1);

    // Only the one replaced is named.
    probe->tick (8 * 30);
    studio.techniqueBox.setSelectedId (1, juce::sendNotificationSync);
    set ("mic", 2.0f);
    set ("mic2", 6.0f);
    studio.techniqueBox.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_EQ (processor.typedParameters().mic2Model.index(), 6);
    EXPECT_TRUE (studio.notice.text.contains (": microphone 1 is now " + names[6] + " (was " + names[2] + "). ")) << studio.notice.text;
    EXPECT_FALSE (studio.notice.text.contains ("microphone 2"));
}
