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
// keep their images and aliases clear of that. No allocation after prepare.
class HalfBandOversampler
{
public:
    void prepare (int stages, int maxBlock);
    void reset() noexcept;

    int factor() const noexcept { return 1 << (int) stages.size(); }

    // numSamples (at most the prepared block) per channel up to factor() x as many.
    void up (const float* const* input, int channels, int numSamples) noexcept;
    // The oversampled samples of the last up(), to work on in place.
    float* oversampled (int channel) noexcept { return levels.back()[(std::size_t) channel].data(); }
    // The oversampled samples back down to numSamples per channel.
    void down (float* const* output, int channels, int numSamples) noexcept;

private:
    // One first-order allpass (a + z^-1) / (1 + a z^-1) per coefficient, at the lower rate.
    struct Chain
    {
        std::vector<double> coefficients;
        std::vector<double> state[2];

        double run (double x, int channel) noexcept
        {
            double* s = state[channel].data();
            for (std::size_t i = 0; i < coefficients.size(); ++i)
            {
                const double y = coefficients[i] * x + s[i];
                s[i] = x - coefficients[i] * y;
                x = y;
            }
            return x;
        }
    };

    struct Stage
    {
        Chain upDirect, upDelayed, downDirect, downDelayed;
        double downDelay[2] {};
    };

    std::vector<Stage> stages;
    // Per rate from the first stage's output up: per channel the samples of a block.
    std::vector<std::vector<std::vector<float>>> levels;
};

} // namespace corvantis
