#pragma once

#include "dsp/Ramp.h"

#include <vector>

namespace corvantis
{

// The dry signal of the dry/wet blend, moved to where the wet one arrives: per
// channel a whole-sample delay, a polarity and up to three first-order allpasses
// alike (a phase shift below their corner). A new setting takes over from the
// old in a 50 ms crossfade between the two readings, never by a jump. The wet
// path is not touched, so nothing is added to the latency. Up to two
// channels; no allocation after prepare.
class DryDelay
{
public:
    void prepare (double sampleRate, int channels, int maxBlock, double longestSeconds);
    void reset() noexcept;

    // Before each process: where each channel's dry should be read (samples,
    // clamped to the longest delay), with which sign and through how many
    // (0 ... 3) allpasses (a + z^-1) / (1 + a z^-1).
    void setTarget (int channel, int delaySamples, float sign, int allpassStages, double allpassCoefficient) noexcept;

    // Writes the input into the line and the delayed, signed dry into output.
    void process (const float* const* input, float* const* output, int channels, int numSamples) noexcept;

private:
    struct Tap
    {
        int delay = 0;
        float sign = 1.0f;
        int stages = 0;
        double coefficient = 0.0;
        double state[3] {};   // each allpass's memory
        bool operator== (const Tap& other) const noexcept
        {
            return delay == other.delay && sign == other.sign && stages == other.stages && coefficient == other.coefficient;
        }
    };

    struct Channel
    {
        std::vector<float> line;
        Tap playing, incoming, wanted;
        Ramp fade;   // 0: playing, 1: incoming
    };

    float read (const Channel& channel, Tap& tap, int at) const noexcept;

    Channel lines[2];
    int length = 1, written = 0, longest = 0;
};

} // namespace corvantis
