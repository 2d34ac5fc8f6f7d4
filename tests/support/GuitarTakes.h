#pragma once

#include <vector>

// Synthetic guitar recordings for the capture and match tests: a plucked-string
// performance as a pickup hears it, and what a microphone hears of it through a
// known response.
namespace corvantis::test
{
    // Single notes from E2 up at sampleRate, with or without a few rests where the
    // player damps the strings, and a little pickup noise, peaking at -6 dBFS.
    // Deterministic for a seed.
    std::vector<float> pluckedTake (double seconds, unsigned seed, bool rests = true, double sampleRate = 48000.0);

    // x through h, with h delayed by delay samples (a fraction of a sample too, not
    // negative), as a linear convolution through FFT blocks; as long as x.
    std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h, double delay);
}
