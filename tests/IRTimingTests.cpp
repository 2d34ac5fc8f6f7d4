#include "dsp/IRTiming.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace
{
    float signal (int i) { return std::sin (0.013f * (float) i) + 0.5f * std::sin (0.171f * (float) i + 1.0f); }

    // Runs both lines through the timing block in blocks of 64 and records the outputs.
    struct Run
    {
        std::vector<float> a, b;
    };

    Run run (BrakmoorIRTiming& timing, int total, const std::function<float (int)>& offsetAt)
    {
        Run r;
        juce::AudioBuffer<float> a (2, 64), b (2, 64);
        for (int start = 0; start < total; start += 64)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                {
                    a.setSample (c, i, signal (start + i));
                    b.setSample (c, i, signal (start + i));
                }
            EXPECT_NO_ALLOCATION (timing.process (a, b, 64, offsetAt (start)));
            for (int i = 0; i < 64; ++i)
            {
                r.a.push_back (a.getSample (1, i));
                r.b.push_back (b.getSample (1, i));
            }
        }
        return r;
    }
}

TEST (IRTiming, PositiveOffsetDelaysBByWholeSamples)
{
    BrakmoorIRTiming timing;
    timing.prepare (48000.0, 2, 1.0f);
    EXPECT_EQ (timing.lineLength, 964);
    const auto r = run (timing, 4096, [] (int) { return 1.0f; });
    for (int i = 48; i < 4096; i += 7)
    {
        EXPECT_FLOAT_EQ (r.a[(size_t) i], signal (i));
        EXPECT_NEAR (r.b[(size_t) i], signal (i - 48), 1e-6f);
    }
}

TEST (IRTiming, NegativeOffsetDelaysAWithLinearInterpolation)
{
    BrakmoorIRTiming timing;
    timing.prepare (44100.0, 2, -0.5f);
    const auto r = run (timing, 4096, [] (int) { return -0.5f; });
    const float d = 0.5f * 44100.0f * 0.001f;   // 22.05 samples
    const float f = d - 22.0f;
    for (int i = 100; i < 4096; i += 13)
    {
        EXPECT_NEAR (r.a[(size_t) i], signal (i - 22) * (1.0f - f) + signal (i - 23) * f, 1e-5f);
        EXPECT_FLOAT_EQ (r.b[(size_t) i], signal (i));
    }
}

TEST (IRTiming, RampCrossesFromBToAThroughNoDelay)
{
    BrakmoorIRTiming timing;
    timing.prepare (48000.0, 2, 2.0f);
    // +2 ms, then -2 ms from sample 1024: a 2400-sample ramp passes 0 at its middle.
    const auto r = run (timing, 8192, [] (int start) { return start < 1024 ? 2.0f : -2.0f; });
    const int middle = 1024 + 1200;
    // Within a hundredth of a sample of no delay on either side.
    EXPECT_NEAR (r.a[(size_t) middle], signal (middle), 1e-2f);
    EXPECT_NEAR (r.b[(size_t) middle], signal (middle), 1e-2f);
    // After the ramp: A is delayed by 96 samples, B is not.
    EXPECT_NEAR (r.a[6000], signal (6000 - 96), 1e-5f);
    EXPECT_FLOAT_EQ (r.b[6000], signal (6000));
}

TEST (IRTiming, ZeroOffsetKeepsHistorySoALaterOffsetPlaysTheRealPast)
{
    BrakmoorIRTiming timing;
    timing.prepare (48000.0, 2, 0.0f);
    const auto r = run (timing, 8192, [] (int start) { return start < 4096 ? 0.0f : 5.0f; });
    for (int i = 0; i < 4096; i += 11)
        EXPECT_FLOAT_EQ (r.b[(size_t) i], signal (i));
    // Once ramped in, B plays its signal of 5 ms (240 samples) ago, with no gap of silence.
    EXPECT_NEAR (r.b[8000], signal (8000 - 240), 1e-5f);
    for (int i = 4096; i < 8192; ++i)
        EXPECT_GT (std::abs (r.b[(size_t) i]) + std::abs (signal (i)), 0.0f);
}
