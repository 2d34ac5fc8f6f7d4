#pragma once

#include <cstddef>
#include <vector>

namespace corvantis
{

// Up to two channels at 2, 4 or 8 times the rate, by a cascade of half-band
// filters in polyphase allpass form: minimum phase, so nothing is added to the
// plug-in's latency (the filters' group delay is some 6 samples of the base
// rate at low frequencies). The first stage is steep, passing 0.478 of the base rate and
// stopping from 0.522 at -100 dB, so what a curve adds above the Nyquist
// frequency cannot fold back into the band; the later stages only need to
// keep their images and aliases clear of that. Both channels and both
// branches of a stage run side by side in one vector. No allocation after prepare.
class HalfBandOversampler
{
public:
    void prepare (int stages, int maxBlock);
    void reset() noexcept;

    int factor() const noexcept { return 1 << numStages; }

    // numSamples (at most the prepared block) per channel up to factor() x as many.
    void up (const float* const* input, int channels, int numSamples) noexcept;
    // The oversampled samples of the last up(), to work on in place.
    float* oversampled (int channel) noexcept { return levels[(std::size_t) (numStages - 1)][(std::size_t) channel].data(); }
    // The oversampled samples back down to numSamples per channel.
    void down (float* const* output, int channels, int numSamples) noexcept;

    typedef float Lanes __attribute__ ((vector_size (16)));   // direct left, direct right, delayed left, delayed right

private:
    static constexpr int maxStages = 3, maxSections = 8;

    // Per branch first-order allpasses (a + z^-1) / (1 + a z^-1) at the lower
    // rate; both branches of the designs used have the same number of sections.
    struct Stage
    {
        int sections = 0;
        Lanes coefficient[maxSections] {}, squared[maxSections] {};
        Lanes upState[2 * maxSections] {}, downState[2 * maxSections] {};
        float downDelay[2] {};
    };

    int numStages = 0;
    Stage stages[maxStages];
    // Per rate from the first stage's output up: per channel the samples of a block.
    std::vector<std::vector<float>> levels[maxStages];
};

} // namespace corvantis
