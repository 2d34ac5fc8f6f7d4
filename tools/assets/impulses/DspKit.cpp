/*
 * Supplies the numeric groundwork for rendering impulses: repeatable seeds, FFT helpers, filter
 * magnitude curves, a loudness measure, in-place shaping of a signal and WAV encoding. The
 * magnitude functions are pure and take frequencies in Hz, so they can be multiplied together bin
 * by bin or sampled at any frequency, as the loudness code does. Time-domain signals stay in
 * double precision until writeWav narrows them to float. Nothing here keeps state between calls,
 * so equal inputs follow the same path each time.
 */
#include "DspKit.h"

#include "dsp/MinimumPhase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace corvantis
{

namespace DspKit
{
    std::uint64_t seedFor (const juce::String& name, std::uint64_t salt)
    {
        // FNV-1a over the UTF-8 bytes, then mixed with the salt.
        std::uint64_t h = 1469598103934665603ull;
        for (auto* p = name.toRawUTF8(); *p != 0; ++p)
        {
            // The cast keeps bytes above 127 from sign-extending where char is signed, which would
            // flip the upper bits of the hash and change the seeds of non-ASCII names.
            h ^= (std::uint8_t) *p;
            h *= 1099511628211ull;
        }
        Random mix (h ^ (salt * 0x9e3779b97f4a7c15ull));
        return mix.next();
    }

    // Returns n itself when it is already a power of two (8 gives 8, 5 gives 8) and 1 for n of 1
    // or less. n must not exceed 2^30, or the shift overflows int.
    int nextPowerOfTwo (int n)
    {
        int p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }

    void fft (std::vector<Complex>& a, bool inverse)
    {
        MinimumPhase::transform (a, inverse);
    }

    // Samples of x beyond n are dropped, so a caller that needs the whole signal must pass n no
    // smaller than its length.
    std::vector<Complex> spectrum (const Signal& x, int n)
    {
        std::vector<Complex> s ((size_t) n);
        for (size_t i = 0; i < x.size() && i < (size_t) n; ++i)
            s[i] = x[i];
        fft (s, false);
        return s;
    }

    Signal realPart (const std::vector<Complex>& x, int length)
    {
        Signal r ((size_t) length);
        for (int i = 0; i < length && i < (int) x.size(); ++i)
            r[(size_t) i] = x[(size_t) i].real();
        return r;
    }

    Signal minimumPhase (const std::vector<double>& magnitude, double floor)
    {
        return MinimumPhase::impulse (magnitude, floor, (int) magnitude.size());
    }

    Signal convolve (const Signal& a, const Signal& b)
    {
        if (a.empty() || b.empty())
            return {};
        const auto length = (int) (a.size() + b.size() - 1);
        // The FFT product is a circular convolution; with n at least the full length, the tail
        // cannot wrap onto the start. Signals of 3 and 4 samples give length 6 and n = 8, and the
        // two spare samples are cut off at the end.
        const auto n = nextPowerOfTwo (length);
        auto fa = spectrum (a, n);
        const auto fb = spectrum (b, n);
        for (int k = 0; k < n; ++k)
            fa[(size_t) k] *= fb[(size_t) k];
        fft (fa, true);
        return realPart (fa, length);
    }

    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
    // The lower limit turns a gain of zero into -600 dB instead of minus infinity.
    double gainToDb (double g) { return 20.0 * std::log10 (std::max (g, 1.0e-30)); }

    // At f = f0 the real part vanishes and the ratio becomes a squared, the full gain: 6 dB gives
    // a = 1.413 and a result of 1.995. Far from f0 it tends to 1. Negating gainDb swaps numerator
    // and denominator, so a cut exactly mirrors a boost.
    double peakingGain (double f, double f0, double gainDb, double q)
    {
        const double a = std::pow (10.0, gainDb / 40.0);
        const double w = f / f0, re = 1.0 - w * w;
        const double num = re * re + (w * a / q) * (w * a / q);
        const double den = re * re + (w / (a * q)) * (w / (a * q));
        return std::sqrt (num / den);
    }

    namespace
    {
        // Analogue shelf |H(jw)| for the cookbook prototype.
        double shelf (double w, double gainDb, double slope, bool high)
        {
            const double a = std::pow (10.0, gainDb / 40.0);
            // A slope of 1 gives the square root of 2. Steeper slopes can push the sum below zero,
            // hence the clamp before the root.
            const double invQ = std::sqrt (std::max (0.0, (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0));
            const double sa = std::sqrt (a) * invQ;
            const double w2 = w * w;
            Complex num, den;
            if (high)
            {
                num = a * Complex (1.0 - a * w2, sa * w);
                den = Complex (a - w2, sa * w);
            }
            else
            {
                num = a * Complex (a - w2, sa * w);
                den = Complex (1.0 - a * w2, sa * w);
            }
            return std::abs (num / den);
        }
    }

    double lowShelfGain (double f, double f0, double gainDb, double slope)
    {
        return shelf (f / f0, gainDb, slope, false);
    }

    double highShelfGain (double f, double f0, double gainDb, double slope)
    {
        return shelf (f / f0, gainDb, slope, true);
    }

    double lowPassGain (double f, double f0, double order)
    {
        return 1.0 / std::sqrt (1.0 + std::pow (f / f0, 2.0 * order));
    }

    double highPassGain (double f, double f0, double order)
    {
        // Handles the DC bin before f0 / f would divide by zero.
        if (f <= 0.0)
            return 0.0;
        return 1.0 / std::sqrt (1.0 + std::pow (f0 / f, 2.0 * order));
    }

    double guitarLoudnessWeight (double f)
    {
        // Third-octave band levels in dB, then as power.
        double db = 0.0;
        // The segments meet at their edges: -15 dB at 100 Hz, 0 dB at 700 Hz and at 5 kHz.
        if (f < 100.0)
            db = -15.0 - 12.0 * std::log2 (100.0 / f);
        else if (f < 700.0)
            db = -15.0 * std::log2 (700.0 / f) / std::log2 (7.0);
        else if (f > 5000.0)
            db = -4.0 * std::log2 (f / 5000.0);
        const double k = highShelfGain (f, 1500.0, 4.0, 1.0) * highPassGain (f, 38.0, 2.0);
        // db is a power level, hence the division by 10, while k is an amplitude and has to be
        // squared to match.
        return std::pow (10.0, db / 10.0) * k * k;
    }

    double guitarLoudnessGain (const std::function<double (double)>& magnitude)
    {
        double weighted = 0.0, total = 0.0;
        for (double f = 20.0; f <= 20000.0; f *= 1.01)   // even steps of log frequency
        {
            const double w = guitarLoudnessWeight (f), m = magnitude (f);
            weighted += w * m * m;
            total += w;
        }
        // Dividing by the summed weights makes a flat response of gain g return g, whatever the
        // step size.
        return std::sqrt (weighted / total);
    }

    void highPassInPlace (Signal& x, double f0)
    {
        const double w0 = 2.0 * pi * f0 / sampleRate;
        const double alpha = std::sin (w0) / (2.0 * 0.7071067811865476);
        const double cw = std::cos (w0);
        const double a0 = 1.0 + alpha;
        // The three b coefficients sum to zero, so a constant offset decays to nothing.
        const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, b2 = b0;
        const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            // The input must be saved before v is overwritten with the output, since the next
            // samples need the unfiltered value.
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }

    void fadeOut (Signal& x, int fadeSamples)
    {
        const auto n = (int) x.size();
        fadeSamples = juce::jlimit (0, n, fadeSamples);
        for (int i = 0; i < fadeSamples; ++i)
        {
            // t ends at exactly 1, so the last sample becomes zero. A fade of 4 samples scales by
            // about 0.854, 0.5, 0.146 and 0.
            const double t = (double) (i + 1) / (double) fadeSamples;
            x[(size_t) (n - fadeSamples + i)] *= 0.5 * (1.0 + std::cos (pi * t));
        }
    }

    bool writeWav (const std::vector<Signal>& channels, juce::MemoryBlock& out, juce::String& error)
    {
        if (channels.empty() || channels[0].empty())
        {
            error = "empty impulse";
            return false;
        }
        const auto numChannels = (int) channels.size();
        // The first channel sets the length for all; the others must be at least as long, because
        // the loop below indexes them without a check.
        const auto length = (int) channels[0].size();

        juce::AudioBuffer<float> buffer (numChannels, length);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto v = channels[(size_t) c][(size_t) i];
                if (! std::isfinite (v))
                {
                    error = "non-finite sample";
                    return false;
                }
                buffer.setSample (c, i, (float) v);
            }

        // Cleared only after each sample has passed the finite check, so a rejected signal leaves
        // the caller's block as it was.
        out.reset();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (out, false);
        // The writer owns the stream once it exists; on failure the stream stays ours.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));
        if (writer != nullptr)
            stream.release();
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, length))
        {
            error = "cannot write the WAV data";
            return false;
        }
        writer.reset(); // flushes the header into the block
        return out.getSize() > 0;
    }
}

} // namespace corvantis
