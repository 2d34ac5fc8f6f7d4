#include "dsp/ImpulseResampler.h"
#include "dsp/MinimumPhase.h"

#include <juce_dsp/juce_dsp.h>
#include <soxr.h>

#include <cmath>
#include <complex>
#include <vector>

namespace corvantis
{

namespace
{
    // Lead-in and tail of silence (input samples) given to the interpolator when the
    // whole interpolated response is wanted: longer than the filter's ringing.
    constexpr int ringingPad = 256;

    // 100 samples from 44100 to 48000 Hz give 108.84, so 109; a very short impulse still keeps one
    // sample.
    int resampledLength (int length, double ratio)
    {
        return juce::jmax (1, juce::roundToInt ((double) length * ratio));
    }

    // One channel through soxr, linear phase: output sample 0 sits at input sample 0.
    std::vector<float> interpolate (const float* input, size_t length, double fromRate, double toRate,
                                    size_t outputLength)
    {
        std::vector<float> output (outputLength, 0.0f);
        size_t written = 0;
        const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
        // No worker threads of soxr's own inside the host's process.
        const auto runtime = soxr_runtime_spec (1);
        const soxr_error_t error = soxr_oneshot (fromRate, toRate, 1, input, length, nullptr, output.data(),
                                                 outputLength, &written, &io, &quality, &runtime);
        if (error != nullptr)
            written = 0;
        // soxr may deliver fewer samples than asked for; the rest is silence. After an error
        // written is 0, so the whole channel is silent.
        std::fill (output.begin() + (std::ptrdiff_t) juce::jmin (written, outputLength), output.end(), 0.0f);
        return output;
    }

    // The minimum-phase impulse with the magnitude response of `response`, its
    // first `length` samples.
    std::vector<float> minimumPhase (const std::vector<float>& response, int length)
    {
        int order = 1;
        while ((1 << order) < 8 * juce::jmax ((int) response.size(), length))
            ++order;
        const auto n = (size_t) 1 << order;

        std::vector<MinimumPhase::Complex> spectrum (n);
        std::copy (response.begin(), response.end(), spectrum.begin());
        MinimumPhase::transform (spectrum, false);
        std::vector<double> magnitude (n);
        double peak = 0.0;
        for (size_t k = 0; k < n; ++k)
            peak = juce::jmax (peak, magnitude[k] = std::abs (spectrum[k]));

        // The stop band of an upsampled impulse is empty: floor it at -120 dB.
        const auto impulse = MinimumPhase::impulse (magnitude, juce::jmax (peak * 1.0e-6, 1.0e-30), length);
        return { impulse.begin(), impulse.end() };
    }
}

bool ImpulseResampler::sameRate (double a, double b) noexcept
{
    return std::abs (a - b) < 1.0e-6;
}

juce::AudioBuffer<float> ImpulseResampler::resample (const juce::AudioBuffer<float>& impulse, double fromRate,
                                                     double toRate, Phase phase)
{
    const int channels = impulse.getNumChannels();
    const int length = impulse.getNumSamples();
    // Rates of zero or below also return the impulse unchanged, before they can reach the ratio.
    if (channels == 0 || length == 0 || sameRate (fromRate, toRate) || fromRate <= 0.0 || toRate <= 0.0)
        return impulse;

    const double ratio = toRate / fromRate;
    const int outLength = resampledLength (length, ratio);
    const float gain = (float) (fromRate / toRate);
    juce::AudioBuffer<float> result (channels, outLength);

    for (int c = 0; c < channels; ++c)
    {
        std::vector<float> samples;
        if (phase == Phase::linear)
        {
            samples = interpolate (impulse.getReadPointer (c), (size_t) length, fromRate, toRate, (size_t) outLength);
        }
        else
        {
            // 1000 samples become 1512; from 48 to 96 kHz they interpolate to 3024, ringing on
            // both sides included, and minimumPhase then returns the first 2000 of the rebuilt
            // impulse.
            std::vector<float> padded ((size_t) (length + 2 * ringingPad), 0.0f);
            std::copy (impulse.getReadPointer (c), impulse.getReadPointer (c) + length, padded.begin() + ringingPad);
            const auto whole = interpolate (padded.data(), padded.size(), fromRate, toRate,
                                            (size_t) resampledLength ((int) padded.size(), ratio));
            samples = minimumPhase (whole, outLength);
        }

        // Both branches must leave at least outLength samples here, since the copy reads that
        // many.
        result.copyFrom (c, 0, samples.data(), outLength, gain);
    }

    return result;
}

} // namespace corvantis
