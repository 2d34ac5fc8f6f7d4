// The guitar EQ curves: applying writes only what differs, matching recognises
// a curve within 0.004 whatever the equalizer switch and the legacy cut say.

#include "support/ParameterHost.h"
#include "support/ViewFixtures.h"

#include "views/AcousticEQ.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // The test framework builds this fixture anew for every test, so each one starts from a
    // processor at its defaults and may leave parameters changed.
    class EQCurves : public ::testing::Test
    {
    protected:
        float get (const char* id) { return parameterValue (processor, id); }

        // Declared before the processor so that JUCE's message thread set-up exists first and, as
        // members are destroyed in reverse order, outlives it.
        juce::ScopedJuceInitialiser_GUI gui;
        BrakmoorProcessor processor;
    };
}

TEST_F (EQCurves, EveryCurveIsRecognisedAfterItIsApplied)
{
    EXPECT_EQ (AcousticEQ::match (processor), 0) << "a fresh instance shows Natural";
    // Counting down makes the first apply leave curve 0, which a fresh instance already matches.
    // Counting up, an apply that did nothing would pass the first round.
    for (int c = AcousticEQ::numCurves - 1; c >= 0; --c)
    {
        AcousticEQ::apply (processor, c);
        EXPECT_EQ (AcousticEQ::match (processor), c) << AcousticEQ::curves[c].name;
    }
}

TEST_F (EQCurves, WarmBodyMatchesWithTheEqualizerOnOrOff)
{
    for (float eqOn : { 0.0f, 1.0f })
    {
        setParameter (processor, "eqOn", eqOn);
        AcousticEQ::apply (processor, 7);
        EXPECT_EQ (AcousticEQ::match (processor), 7);
        EXPECT_EQ (get ("eqOn"), 1.0f) << "applying switches the equalizer on";
        setParameter (processor, "eqOn", 0.0f);
        EXPECT_EQ (AcousticEQ::match (processor), 7) << "eqOn is not compared";
    }

    // the legacy cut and the compressor are not part of a curve
    setParameter (processor, "notchOn", 1.0f);
    setParameter (processor, "notchDepth", 20.0f);
    setParameter (processor, "compOn", 1.0f);
    EXPECT_EQ (AcousticEQ::match (processor), 7);
}

TEST_F (EQCurves, AnyValueOffByTheToleranceIsCustom)
{
    AcousticEQ::apply (processor, 7);
    setParameter (processor, "midGain", -0.9f);
    EXPECT_EQ (AcousticEQ::match (processor), -1);

    // strictly less than 0.004 still matches
    struct Case { float delta; int expected; };
    for (auto c : { Case { 0.0035f, 7 }, Case { -0.0035f, 7 }, Case { 0.0045f, -1 }, Case { -0.0045f, -1 } })
        for (int i = 0; i < AcousticEQ::numIds; ++i)
        {
            // Restores the whole curve before each offset, so only value i is off. Without it the
            // offset of an earlier id would remain and the -1 cases would pass whatever match did
            // with this id.
            AcousticEQ::apply (processor, 7);
            const auto& id = AcousticEQ::parameter (processor.typedParameters(), i).id();
            setRaw (processor, id.toRawUTF8(), AcousticEQ::curves[7].values[i] + c.delta);
            EXPECT_EQ (AcousticEQ::match (processor), c.expected) << id << " " << c.delta;
        }
}

TEST_F (EQCurves, NextAndPreviousWrapAround)
{
    EXPECT_EQ (AcousticEQ::next (11), 0);
    // -1 is what match returns for a custom setting; stepping from it enters the list at either
    // end. Plain modulo would not do for previous: (-1 - 1 + 12) % 12 gives 10, not 11.
    EXPECT_EQ (AcousticEQ::previous (0), 11);
    EXPECT_EQ (AcousticEQ::next (-1), 0);
    EXPECT_EQ (AcousticEQ::previous (-1), 11);
    EXPECT_EQ (AcousticEQ::next (4), 5);
    EXPECT_EQ (AcousticEQ::previous (4), 3);
}

TEST_F (EQCurves, ApplyingOpensGesturesOnlyForWhatDiffers)
{
    // Applied before the recorder exists, so the recorder sees only the repeat.
    AcousticEQ::apply (processor, 4);
    // notchOn is no part of a curve; it is listed so that a write to it would show up as an extra
    // event.
    GestureRecorder recorder (processor, { "lowCut", "bassFreq", "lowGain", "midFreq", "midGain", "midQ", "presenceFreq",
                                           "presenceGain", "presenceQ", "airFreq", "highGain", "eqOn", "notchOn" });

    AcousticEQ::apply (processor, 4);
    EXPECT_TRUE (recorder.events.empty()) << "already matched and on";

    setParameter (processor, "eqOn", 0.0f);
    recorder.events.clear();
    AcousticEQ::apply (processor, 4);
    const std::vector<juce::String> onlyOn { "begin eqOn", "set eqOn", "end eqOn" };
    EXPECT_EQ (recorder.events, onlyOn);

    // one differing value: one gesture for it alone
    setParameter (processor, "midQ", 2.0f);
    recorder.events.clear();
    AcousticEQ::apply (processor, 4);
    const std::vector<juce::String> onlyQ { "begin midQ", "set midQ", "end midQ" };
    EXPECT_EQ (recorder.events, onlyQ);

    recorder.events.clear();
    // Just outside 0 to 11. With curve 4 loaded, clamping to the first or last curve would leave
    // events.
    AcousticEQ::apply (processor, -1);
    AcousticEQ::apply (processor, 12);
    EXPECT_TRUE (recorder.events.empty());
}
