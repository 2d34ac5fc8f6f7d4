/*
 * Converts an impulse from one sample rate to another, channel by channel, and scales the result
 * to keep its level. Linear phase goes straight through soxr. Minimum phase pads the channel with
 * silence, interpolates it whole, then rebuilds an impulse from the magnitude spectrum alone. Both
 * ways deliver the same output length, and no state is kept between calls.
 */
#include "dsp/ImpulseResampler.h"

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

    // The minimum-phase impulse with the magnitude response of `response`
    // (folded real cepstrum), its first `length` samples.
    std::vector<float> minimumPhase (const std::vector<float>& response, int length)
    {
        // At least eight times the longer length, so that the cepstrum has room to decay before it
        // wraps around: 1000 samples need 8000, which gives order 13 and n = 8192.
        int order = 1;
        while ((1 << order) < 8 * juce::jmax ((int) response.size(), length))
            ++order;
        const int n = 1 << order;

        using Complex = std::complex<float>;
        juce::dsp::FFT fft (order);
        std::vector<Complex> a ((size_t) n), b ((size_t) n);
        std::copy (response.begin(), response.end(), a.begin());

        fft.perform (a.data(), b.data(), false);
        // For a silent response the peak stays 0 and the smallest normal float becomes the floor,
        // which keeps the logarithm finite.
        float peak = 0.0f;
        for (const auto& v : b)
            peak = juce::jmax (peak, std::abs (v));
        // The stop band of an upsampled impulse is empty: floor it at -120 dB.
        const float floor = juce::jmax (peak * 1.0e-6f, std::numeric_limits<float>::min());
        // Keeping the log magnitude drops the phase, and with it the delay of the silent lead-in.
        for (auto& v : b)
            v = Complex (std::log (juce::jmax (std::abs (v), floor)), 0.0f);

        fft.perform (b.data(), a.data(), true);
        // Folds the negative-time half onto the positive one. With n = 8, entries 1 to 3 double, 5
        // to 7 become zero, and 0 and 4 stay as they are, having no mirror partner.
        for (int i = 1; i < n / 2; ++i)
        {
            a[(size_t) i] *= 2.0f;
            a[(size_t) (n - i)] = 0.0f;
        }

        // The folded cepstrum's transform has the log magnitude as its real part and the minimum
        // phase as its imaginary part, so the complex exponential yields the new spectrum.
        fft.perform (a.data(), b.data(), false);
        for (auto& v : b)
            v = std::exp (v);
        fft.perform (b.data(), a.data(), true);

        std::vector<float> result ((size_t) length);
        for (int i = 0; i < length; ++i)
            result[(size_t) i] = a[(size_t) i].real();
        return result;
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
