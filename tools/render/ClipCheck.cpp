#include "ClipCheck.h"

#include <array>
#include <cmath>

namespace corvantis
{

namespace
{
    constexpr int oversampling = 4;
    constexpr int halfTaps = 16;   // taps either side of each interpolated point

    // Hann-windowed sinc interpolators for the points 1/4, 2/4 and 3/4 of the
    // way between two samples.
    using Phase = std::array<float, 2 * halfTaps>;

    std::array<Phase, oversampling - 1> makePhases()
    {
        std::array<Phase, oversampling - 1> phases {};
        for (int p = 1; p < oversampling; ++p)
        {
            const double fraction = (double) p / oversampling;
            for (int k = 0; k < 2 * halfTaps; ++k)
            {
                const double t = (double) (k - halfTaps + 1) - fraction;   // distance to tap k
                const double x = juce::MathConstants<double>::pi * t;
                const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (x) / x;
                const double window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * t / (halfTaps + 0.5));
                phases[(size_t) p - 1][(size_t) k] = (float) (sinc * window);
            }
        }
        return phases;
    }

    float toDb (float gain) { return gain > 0.0f ? 20.0f * std::log10 (gain) : -200.0f; }
}

ClipCheck ClipCheck::measure (const juce::AudioBuffer<float>& audio)
{
    static const auto phases = makePhases();
    ClipCheck result;
    float samplePeak = 0.0f, truePeak = 0.0f;
    const int n = audio.getNumSamples();

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* x = audio.getReadPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float v = std::abs (x[i]);
            samplePeak = juce::jmax (samplePeak, v);
            if (v > 1.0f)
                ++result.clippedSamples;
        }
    }

    // The oversampled peak costs some 100 operations a sample: only worth it
    // when there is clipping to report.
    for (int c = 0; c < audio.getNumChannels() && result.clippedSamples > 0; ++c)
    {
        const float* x = audio.getReadPointer (c);

        // Between samples i and i + 1, from taps i - halfTaps + 1 ... i + halfTaps.
        for (int i = 0; i + 1 < n; ++i)
        {
            for (const auto& phase : phases)
            {
                float sum = 0.0f;
                for (int k = 0; k < 2 * halfTaps; ++k)
                {
                    const int j = i - halfTaps + 1 + k;
                    if (j >= 0 && j < n)
                        sum += phase[(size_t) k] * x[j];
                }
                truePeak = juce::jmax (truePeak, std::abs (sum));
            }
        }
    }

    result.samplePeakDb = toDb (samplePeak);
    result.truePeakDb = toDb (juce::jmax (samplePeak, truePeak));
    return result;
}

} // namespace corvantis
