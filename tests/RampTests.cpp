#include "dsp/Ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvantis;

// The glide lands on its target exactly after its length, starts and ends at
// rest, keeps its slope through a new target given on the way, never leaves
// the span between where it was and where it goes, and skip() lands where as
// many next values would.
TEST (Ramp, GlidesWithoutCornersOrOvershoot)
{
    Ramp ramp;
    ramp.reset (100);
    ramp.setCurrentAndTargetValue (2.0f);
    ramp.setTargetValue (6.0f);

    std::vector<float> v { 2.0f };
    for (int i = 0; i < 40; ++i)
        v.push_back (ramp.getNextValue());
    EXPECT_LT (v[1] - v[0], 0.002f);             // leaves at rest
    EXPECT_NEAR (v[20], 2.0f + 4.0f * (3 * 0.04f - 2 * 0.008f), 1e-5f);   // 3 t^2 - 2 t^3 at t = 0.2

    // Further on the way, a new target: the slope carries on, then the glide settles there.
    ramp.setTargetValue (7.0f);
    for (int i = 0; i < 100; ++i)
        v.push_back (ramp.getNextValue());
    EXPECT_FALSE (ramp.isSmoothing());
    EXPECT_EQ (v.back(), 7.0f);
    EXPECT_LT (v[v.size() - 1] - v[v.size() - 2], 0.002f);   // arrives at rest
    for (size_t i = 2; i < v.size(); ++i)
    {
        EXPECT_GE (v[i], v[i - 1]) << i;                                  // never back, never past
        // No corner: the slope changes by the curve only (a straight ramp would jump by 0.04).
        EXPECT_LT (std::abs ((v[i] - v[i - 1]) - (v[i - 1] - v[i - 2])), 0.003f) << i;
    }

    // Turning back mid-way does not swing past where it started.
    ramp.setCurrentAndTargetValue (0.0f);
    ramp.setTargetValue (1.0f);
    ramp.skip (50);
    ramp.setTargetValue (0.0f);
    float lowest = 1.0f;
    for (int i = 0; i < 100; ++i)
        lowest = std::min (lowest, ramp.getNextValue());
    EXPECT_EQ (lowest, 0.0f);

    // skip lands where the same number of next values would.
    Ramp a, b;
    for (auto* r : { &a, &b })
    {
        r->reset (2400);
        r->setCurrentAndTargetValue (-3.0f);
        r->setTargetValue (9.0f);
    }
    float last = 0.0f;
    for (int i = 0; i < 1234; ++i)
        last = a.getNextValue();
    EXPECT_EQ (b.skip (1234), last);
    EXPECT_EQ (b.skip (5000), 9.0f);
    EXPECT_FALSE (b.isSmoothing());
}
