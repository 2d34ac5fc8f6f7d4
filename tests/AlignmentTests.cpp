/*
 * Checks how the time shift and polarity between two impulses are measured, first on bare buffers
 * and then through the processor. Seeded noise bursts supply pairs whose true shift and sign are
 * known. In the processor tests both bursts go through WAV files into slots 0 and 1, a request
 * starts the analysis, and the message loop has to run before status and parameters show the
 * outcome. Shifts are corrections to B, so a late B gives a negative value.
 */
#include "dsp/Alignment.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // Makes a noise burst that decays from full level to e^-5, about 0.7 percent. Equal seed and
    // length give the same burst, so shift and gain are the only differences. Samples moved past
    // either end are dropped and the gap stays zero. A shift of -48 in 4800 loses the loud start,
    // about a tenth of the energy, while +48 loses only the faint tail.
    juce::AudioBuffer<float> impulse (int length, unsigned seed, int shift = 0, float gain = 1.0f)
    {
        juce::Random random ((juce::int64) seed);
        std::vector<float> base ((size_t) length);
        for (int i = 0; i < length; ++i)
            base[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * (float) i / (float) length);

        juce::AudioBuffer<float> out (1, length);
        out.clear();
        for (int i = 0; i < length; ++i)
            if (i - shift >= 0 && i - shift < length)
                out.setSample (0, i, gain * base[(size_t) (i - shift)]);
        return out;
    }
}

TEST (Alignment, FindsShiftPolarityAndReliability)
{
    struct Case
    {
        const char* what;
        int shiftOfB;
        float gainOfB;
        unsigned seedOfB;
        // Expected correction in milliseconds, opposite in sign to shiftOfB: 48 samples late at
        // 48000 Hz is 1 ms, so -1.
        float shiftMs;
        bool inverted, reliable;
    };
    const Case cases[] = {
        { "B is A delayed by 48 samples", 48, 1.0f, 1, -1.0f, false, true },
        { "B is A 48 samples earlier", -48, 1.0f, 1, 1.0f, false, true },
        { "B is -A", 0, -1.0f, 1, 0.0f, true, true },
        { "unrelated impulses", 0, 1.0f, 99, 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        const auto a = impulse (4800, 1);
        const auto b = impulse (4800, c.seedOfB, c.shiftOfB, c.gainOfB);
        const auto r = analyseIRAlignment (a, b, 48000.0);
        EXPECT_EQ (r.reliable, c.reliable) << c.what;
        // For unrelated noise the best shift and polarity are chance, so the values in that row of
        // the table are not compared.
        if (! c.reliable)
        {
            EXPECT_LT (r.similarity, 0.2f) << c.what;
            continue;
        }
        EXPECT_NEAR (r.shiftMs, c.shiftMs, 1e-3f) << c.what;
        EXPECT_EQ (r.inverted, c.inverted) << c.what;
        // A shift cuts off part of one impulse, so only an unshifted copy matches fully.
        EXPECT_GT (r.similarity, c.shiftOfB == 0 ? 0.999f : 0.9f) << c.what;
    }
}

TEST (Alignment, SilenceAndTheWindowEdgeAreNeverApplied)
{
    juce::AudioBuffer<float> silent (1, 1000);
    silent.clear();
    const auto r = analyseIRAlignment (silent, impulse (1000, 1), 48000.0);
    EXPECT_FALSE (r.reliable);
    // Exactly zero also rules out NaN, which a division by the zero energy of silence would give
    // and which equals nothing.
    EXPECT_EQ (r.similarity, 0.0f);

    // B exactly 20 ms late: a perfect match, but on the edge of the window.
    const auto a = impulse (4800, 3);
    const auto edge = analyseIRAlignment (a, impulse (4800, 3, 960), 48000.0);
    // The similarity is high, so the refusal below comes from the position of the peak and not
    // from a poor match.
    EXPECT_GT (edge.similarity, 0.75f);
    EXPECT_NEAR (edge.shiftMs, -20.0f, 1e-3f);
    EXPECT_FALSE (edge.reliable);
}

namespace
{
    // Runs the message loop, no window open, until the processor has applied (or
    // turned down) the worker's result by itself.
    void finishAlignment (BrakmoorProcessor& p)
    {
        // At most 500 turns of 5 ms, ending early once the state is back to 0. Without a pending
        // request it returns at once.
        for (int i = 0; i < 500 && p.getAlignState() != 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (p.getAlignState(), 0) << "no result applied within 2.5 s";
    }

    juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& buffer, double rate)
    {
        // Writes channel 0 as a mono file; the callback's first argument is ignored for that
        // reason.
        return makeWav (1, rate, buffer.getNumSamples(), [&buffer] (int, int i) { return buffer.getSample (0, i); });
    }
}

TEST (Alignment, ProcessorAppliesAReliableResultAndReportsIt)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getAlignmentStatus(), "Auto compares the selected A/B impulses");

    juce::String error;
    ASSERT_TRUE (p.importIR (folder.write ("a.wav", wavOf (impulse (4800, 5), 48000.0)), error, 0)) << error;
    ASSERT_TRUE (p.importIR (folder.write ("b.wav", wavOf (impulse (4800, 5, 48), 48000.0)), error, 1)) << error;
    setParameter (p, "dual", 1.0f);

    p.requestAlignment();
    // Has to be read before the message loop runs, as the result is applied from there.
    EXPECT_EQ (p.getAlignmentStatus(), "Analysing A / B...");
    finishAlignment (p);
    EXPECT_EQ (p.getAlignmentStatus(), "Applied / similarity 100%");
    // B was written 48 samples late, which is 1 ms at 48 kHz.
    EXPECT_NEAR (p.parameters.getRawParameterValue ("bOffset")->load(), -1.0f, 1e-3f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("invertB")->load(), 0.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("alignOn")->load(), 1.0f);

    // Moving bOffset by hand afterwards turns the status into the hint.
    setParameter (p, "bOffset", 0.5f);
    EXPECT_EQ (p.getAlignmentStatus(), "Settings changed. Run Auto again.");

    // B = -A: polarity found and reported.
    auto inverted = impulse (4800, 5, 0, -1.0f);
    // Replaces only slot 1; A stays as imported above.
    ASSERT_TRUE (p.importIR (folder.write ("minus-a.wav", wavOf (inverted, 48000.0)), error, 1)) << error;
    p.requestAlignment();
    finishAlignment (p);
    EXPECT_TRUE (p.getAlignmentStatus().endsWith (" / B inverted")) << p.getAlignmentStatus();
    EXPECT_EQ (p.parameters.getRawParameterValue ("invertB")->load(), 1.0f);
    // bOffset was left at 0.5 by hand, so this also shows that a found shift of zero is written
    // and not skipped.
    EXPECT_NEAR (p.parameters.getRawParameterValue ("bOffset")->load(), 0.0f, 1e-3f);
}

TEST (Alignment, UnrelatedImpulsesAndChangesWhileAnalysing)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (p.importIR (folder.write ("a.wav", wavOf (impulse (4800, 5), 48000.0)), error, 0)) << error;
    ASSERT_TRUE (p.importIR (folder.write ("b.wav", wavOf (impulse (4800, 77), 48000.0)), error, 1)) << error;
    // Kept to show that neither a rejected nor a voided result touches the offset.
    const float offsetBefore = p.parameters.getRawParameterValue ("bOffset")->load();

    p.requestAlignment();
    finishAlignment (p);
    EXPECT_EQ (p.getAlignmentStatus(), "No reliable match. Adjust timing by ear.");
    EXPECT_EQ (p.parameters.getRawParameterValue ("bOffset")->load(), offsetBefore);

    // A change after the request voids the result, whatever it was.
    ASSERT_TRUE (p.importIR (folder.write ("b2.wav", wavOf (impulse (4800, 5, 10), 48000.0)), error, 1)) << error;
    p.requestAlignment();
    // Must come between the request and the message loop. The pair itself is a clean match, 10
    // samples or about 0.21 ms apart, so applying it would move bOffset. The changed parameter
    // need not concern timing.
    setParameter (p, "drive", 3.0f);
    finishAlignment (p);
    EXPECT_EQ (p.getAlignmentStatus(), "Settings changed. Run Auto again.");
    EXPECT_EQ (p.parameters.getRawParameterValue ("bOffset")->load(), offsetBefore);
}

TEST (Alignment, CustomImpulseAt44kIsResampledFirst)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);

    // The same decaying burst, once at 48 kHz and once at 44.1 kHz with B 1 ms late in real time.
    const auto a48 = impulse (4800, 9);
    // 4410 samples at 44.1 kHz last 100 ms, the same as 4800 at 48 kHz.
    juce::AudioBuffer<float> b44 (1, 4410);
    for (int i = 0; i < 4410; ++i)
    {
        // Position in the 48 kHz burst for output sample i. For i = 441, at 10 ms, it is 396.9 *
        // 48000 / 44100 = 432, which is 9 ms into the burst.
        const double t48 = (i - 44.1) * 48000.0 / 44100.0;   // 1 ms later
        // The position is negative for i below 45, so it needs floor and not a plain cast. For i =
        // 44 it is about -0.11, giving k = -1 and f = 0.89, a blend of silence and the first
        // sample.
        const int k = (int) std::floor (t48);
        const float f = (float) (t48 - k);
        auto at = [&a48] (int n) { return n >= 0 && n < 4800 ? a48.getSample (0, n) : 0.0f; };
        b44.setSample (0, i, at (k) * (1.0f - f) + at (k + 1) * f);
    }

    juce::String error;
    ASSERT_TRUE (p.importIR (folder.write ("a.wav", wavOf (a48, 48000.0)), error, 0)) << error;
    ASSERT_TRUE (p.importIR (folder.write ("b.wav", wavOf (b44, 44100.0)), error, 1)) << error;
    p.requestAlignment();
    finishAlignment (p);
    EXPECT_TRUE (p.getAlignmentStatus().startsWith ("Applied / similarity ")) << p.getAlignmentStatus();
    // Wider than the 0.001 ms used elsewhere, because linear interpolation and the rate conversion
    // alter the noise; 0.05 ms is 2.4 samples at 48 kHz.
    EXPECT_NEAR (p.parameters.getRawParameterValue ("bOffset")->load(), -1.0f, 0.05f);
}
