/*
 * Feeds a stretch of audio through one libebur128 state and reads loudness and peaks from it, and
 * separately condenses a list of figures into its mean, deviation and extremes. The stretch is
 * clamped to the buffer first, then interleaved chunk by chunk; the results are read only after
 * the last chunk, since the state gathers over all of them.
 */
#include "support/Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <memory>

namespace corvantis::test
{
    LoudnessFigures measureLoudness (const juce::AudioBuffer<float>& audio, double sampleRate, int start, int length)
    {
        LoudnessFigures figures;
        const int channels = juce::jmin (2, audio.getNumChannels());
        start = juce::jlimit (0, audio.getNumSamples(), start);
        const int available = audio.getNumSamples() - start;
        length = length < 0 ? available : juce::jmin (length, available);

        const auto silence = -std::numeric_limits<double>::infinity();
        // Minus infinity stands for silence and for figures that could not be measured, so the
        // early returns need no separate error value.
        figures.integrated = figures.samplePeak = figures.truePeak = silence;
        if (channels <= 0 || length <= 0 || sampleRate <= 0.0)
            return figures;

        // The true-peak mode includes the sample-peak mode, so both peaks can be queried. The
        // deleter passes the address of its own pointer because ebur128_destroy takes a pointer to
        // the state pointer.
        const std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
            ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
            [] (ebur128_state* s) { ebur128_destroy (&s); });
        if (state == nullptr)
            return figures;

        // libebur128 takes interleaved frames.
        constexpr int chunk = 4096;
        std::vector<float> frames ((size_t) (chunk * channels));
        for (int from = 0; from < length; from += chunk)
        {
            // The last chunk may be shorter: 10000 frames go in as 4096, 4096 and 1808.
            const int n = juce::jmin (chunk, length - from);
            for (int c = 0; c < channels; ++c)
            {
                const float* x = audio.getReadPointer (c, start + from);
                for (int i = 0; i < n; ++i)
                    frames[(size_t) (i * channels + c)] = x[i];
            }
            ebur128_add_frames_float (state.get(), frames.data(), (size_t) n);
        }

        double lufs = 0.0;
        if (ebur128_loudness_global (state.get(), &lufs) == EBUR128_SUCCESS && std::isfinite (lufs))
            figures.integrated = lufs;

        double sample = 0.0, truePeak = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            double s = 0.0, t = 0.0;
            ebur128_sample_peak (state.get(), (unsigned) c, &s);
            ebur128_true_peak (state.get(), (unsigned) c, &t);
            sample = std::max (sample, s);
            truePeak = std::max (truePeak, t);
        }
        // Peaks come back as linear amplitudes, so 0.5 becomes about -6.02 dB; zero keeps the
        // minus infinity set above.
        if (sample > 0.0)
            figures.samplePeak = 20.0 * std::log10 (sample);
        if (truePeak > 0.0)
            figures.truePeak = 20.0 * std::log10 (truePeak);
        return figures;
    }

    Spread spreadOf (const std::vector<double>& values)
    {
        Spread s;
        if (values.empty())
            return s;
        s.lowest = s.highest = values.front();
        for (auto v : values)
        {
            s.mean += v;
            s.lowest = std::min (s.lowest, v);
            s.highest = std::max (s.highest, v);
        }
        s.mean /= (double) values.size();
        // Needs the finished mean, hence a second pass: -20, -18 and -16 have mean -18 and
        // deviation sqrt (8 / 3), about 1.63.
        for (auto v : values)
            s.deviation += (v - s.mean) * (v - s.mean);
        s.deviation = std::sqrt (s.deviation / (double) values.size());
        return s;
    }
}
