/*
 * Measures how a render changed the spectrum of its input, and how strong a single frequency is.
 * thirdOctaveTransfer averages windowed frames of both signals into power spectra and turns their
 * ratio per band into dB; meanDb, atDb and dropFrequency work from that result alone. toneLevelDb
 * stands apart and correlates the samples directly with one frequency. A level of -300 dB stands
 * for zero power.
 */
#include "support/TransferAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <limits>

namespace corvantis::test
{
    namespace
    {
        constexpr int frameOrder = 13;
        constexpr int frameSize = 1 << frameOrder;

        // Welch power spectrum (bins 0 ... N/2) of samples [start, start + length) of
        // the given channels, averaged over frames and channels.
        std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int channels, int start, int length)
        {
            juce::dsp::FFT fft (frameOrder);
            std::vector<float> window ((size_t) frameSize), frame ((size_t) (2 * frameSize));
            for (int i = 0; i < frameSize; ++i)
                window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frameSize));

            std::vector<double> power ((size_t) (frameSize / 2 + 1), 0.0);
            int frames = 0;
            // Only frames that fit entirely count: 12288 samples give two per channel, from 0 and
            // 4096, and a shorter remainder at the end is left out.
            for (int c = 0; c < channels; ++c)
                for (int from = start; from + frameSize <= start + length; from += frameSize / 2)
                {
                    const float* x = audio.getReadPointer (c, from);
                    std::fill (frame.begin(), frame.end(), 0.0f);
                    for (int i = 0; i < frameSize; ++i)
                        frame[(size_t) i] = x[i] * window[(size_t) i];
                    // Works in place and leaves real and imaginary parts interleaved, which is why
                    // frame holds twice frameSize.
                    fft.performRealOnlyForwardTransform (frame.data(), true);
                    for (int k = 0; k <= frameSize / 2; ++k)
                        power[(size_t) k] += (double) frame[(size_t) (2 * k)] * frame[(size_t) (2 * k)]
                                             + (double) frame[(size_t) (2 * k + 1)] * frame[(size_t) (2 * k + 1)];
                    ++frames;
                }
            // The gain of the window and of the transform stays in the result; it cancels when the
            // caller divides two of these spectra.
            if (frames > 0)
                for (auto& p : power)
                    p /= frames;
            return power;
        }
    }

    // The 1 % margins let nominal limits match the exact centres: a high of 5000 includes the band
    // at 5011.9 Hz. It averages dB values, not powers, and gives 0 when no band matches.
    double ThirdOctaveTransfer::meanDb (double low, double high) const
    {
        double sum = 0.0;
        int count = 0;
        for (size_t i = 0; i < centres.size(); ++i)
            if (centres[i] >= low * 0.99 && centres[i] <= high * 1.01)
            {
                sum += db[i];
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    }

    // Nearness is a frequency ratio, so between 1000 and 1258.9 Hz the switch comes near 1122 Hz;
    // frequency must be above 0.
    double ThirdOctaveTransfer::atDb (double frequency) const
    {
        size_t best = 0;
        for (size_t i = 1; i < centres.size(); ++i)
            if (std::abs (std::log (centres[i] / frequency)) < std::abs (std::log (centres[best] / frequency)))
                best = i;
        return centres.empty() ? 0.0 : db[best];
    }

    ThirdOctaveTransfer thirdOctaveTransfer (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                             double sampleRate, int start, int length)
    {
        ThirdOctaveTransfer t;
        const int available = juce::jmin (input.getNumSamples(), output.getNumSamples()) - start;
        // A start past the end makes available negative, so the length check below returns an
        // empty transfer.
        length = length < 0 ? available : juce::jmin (length, available);
        if (length < frameSize || input.getNumChannels() < 1 || output.getNumChannels() < 1)
            return t;

        const auto in = powerSpectrum (input, 1, start, length);
        const auto out = powerSpectrum (output, juce::jmin (2, output.getNumChannels()), start, length);
        const double binHz = sampleRate / frameSize;

        // k = 30 is 1000 Hz; 13 gives 19.95 Hz and 43 gives 19953 Hz.
        for (int k = 13; k <= 43; ++k)
        {
            const double centre = 1000.0 * std::pow (10.0, (k - 30) / 10.0);
            const double lo = centre * std::pow (10.0, -0.05), hi = centre * std::pow (10.0, 0.05);
            if (hi >= 0.5 * sampleRate)
                break;
            // Bins whose centre lies in the band; the lowest bands get at least one.
            double pin = 0.0, pout = 0.0;
            // Bin 0 (DC) is kept out. At 48 kHz a bin is 5.86 Hz wide, so the 19.95 Hz band (17.8
            // to 22.4 Hz) yields first 4 and floor 3; raising last to first makes it use bin 4.
            const int first = juce::jmax (1, (int) std::ceil (lo / binHz));
            const int last = juce::jmax (first, (int) std::floor (hi / binHz));
            for (int b = first; b <= last && b <= frameSize / 2; ++b)
            {
                pin += in[(size_t) b];
                pout += out[(size_t) b];
            }
            t.centres.push_back (centre);
            t.db.push_back (pin > 0.0 && pout > 0.0 ? 10.0 * std::log10 (pout / pin) : -300.0);
        }
        return t;
    }

    double dropFrequency (const ThirdOctaveTransfer& transfer, double dropDb, double referenceLow, double referenceHigh)
    {
        const double limit = transfer.meanDb (referenceLow, referenceHigh) - dropDb;
        for (size_t i = 1; i < transfer.centres.size(); ++i)
        {
            if (transfer.centres[i] <= referenceHigh * 1.01 || transfer.db[i] > limit)
                continue;
            // The previous band is above the limit (or the reference range's top).
            const double f0 = transfer.centres[i - 1], f1 = transfer.centres[i];
            const double d0 = transfer.db[i - 1], d1 = transfer.db[i];
            // Happens when the last reference band is itself at or below the limit. Past this
            // point d0 > limit >= d1, so the division below cannot be by zero.
            if (d0 <= limit)
                return f0;
            // With a limit of -20 dB and bands of -15 and -25 dB at 10000 and 12589 Hz, t is 0.5
            // and the result 11220 Hz.
            const double t = (d0 - limit) / (d0 - d1);
            return f0 * std::pow (f1 / f0, t);
        }
        return std::numeric_limits<double>::infinity();
    }

    double toneLevelDb (const float* samples, int length, double frequency, double sampleRate)
    {
        // A single sample would make the window below divide by zero.
        if (length <= 1)
            return -300.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
        std::complex<double> sum;
        double windowSum = 0.0;
        for (int n = 0; n < length; ++n)
        {
            const double h = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1));
            sum += (double) samples[n] * h * std::polar (1.0, -w * n);
            windowSum += h;
        }
        // A real sine puts half its amplitude at the positive frequency, hence the 2; dividing by
        // windowSum removes the window's gain, so amplitude 1 reads about 0 dB and 0.5 about -6
        // dB.
        const double amplitude = 2.0 * std::abs (sum) / windowSum;
        return amplitude > 0.0 ? 20.0 * std::log10 (amplitude) : -300.0;
    }
}
