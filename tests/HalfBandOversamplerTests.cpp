#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

using namespace corvantis;

// Up and straight down again, for a long while: what a stage's filters leave
// once the input falls silent must die away. A branch filled up with a = 1 (a
// pole on the unit circle) that let its rounding pile up would ring on at the
// stage's Nyquist frequency, louder the longer it had played.
TEST (HalfBandOversampler, FallsSilentAfterALongRunWhateverTheStages)
{
    constexpr int block = 256;
   #if CORVANTIS_SANITIZER_BUILD
    constexpr int noiseBlocks = 2000;
   #else
    constexpr int noiseBlocks = 40000;   // some 3.5 minutes at 48 kHz
   #endif
    for (int stages = 1; stages <= 3; ++stages)
    {
        HalfBandOversampler oversampler;
        oversampler.prepare (stages, block);
        std::vector<float> left (block), right (block);
        float* io[] = { left.data(), right.data() };
        std::uint32_t seed = 1;
        const auto noise = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) (seed >> 8) / 8388608.0f - 1.0f; };

        for (int b = 0; b < noiseBlocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = 0.9f * noise();
                right[(size_t) i] = 0.5f * noise();
            }
            oversampler.up (io, 2, block);
            oversampler.down (io, 2, block);
        }

        double last = 0.0;
        for (int b = 0; b < 200; ++b)   // a second of silence
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            oversampler.up (io, 2, block);
            oversampler.down (io, 2, block);
            last = 0.0;
            for (int i = 0; i < block; ++i)
                last = std::max (last, (double) std::max (std::abs (left[(size_t) i]), std::abs (right[(size_t) i])));
        }
        std::printf ("  %d stages: %g after a second of silence\n", stages, last);
        EXPECT_LT (last, 1e-7) << stages << " stages";
    }
}
