#pragma once

// Spectral measurements shared by the sound tests: windowed magnitude spectra
// and band statistics of stereo renders.

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

namespace corvantis::test
{
    // Magnitudes of bins 0 ... n/2 of n samples from `from` (n a power of two)
    // under a four-term Blackman-Harris window (side lobes near -92 dB).
    inline std::vector<double> magnitudeSpectrum (const float* x, int n)
    {
        const int order = juce::roundToInt (std::log2 ((double) n));
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) (2 * n), 0.0f);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * juce::MathConstants<double>::pi * i / n;
            const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
            data[(size_t) i] = (float) (x[i] * w);
        }
        fft.performFrequencyOnlyForwardTransform (data.data());
        return std::vector<double> (data.begin(), data.begin() + n / 2 + 1);
    }

    // Complex spectrum of n samples, n a power of two: under a Hann window for
    // a stretch of a signal, without one for an impulse response.
    inline std::vector<std::complex<double>> complexSpectrum (const float* x, int n, bool windowed = true)
    {
        const int order = juce::roundToInt (std::log2 ((double) n));
        juce::dsp::FFT fft (order);
        std::vector<std::complex<float>> in ((size_t) n), out ((size_t) n);
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = windowed ? x[i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n))
                                      : x[i];
        fft.perform (in.data(), out.data(), false);
        return std::vector<std::complex<double>> (out.begin(), out.begin() + n / 2 + 1);
    }

    // A stereo pair's statistics over the bins of a band.
    struct PairBand
    {
        double left = 0.0, right = 0.0, cross = 0.0;   // powers and the real cross-power

        double correlation() const { return cross / std::sqrt (left * right + 1e-300); }
        // The mono sum (L + R) / 2 against the mean power of the two channels, in dB (0 for L = R).
        double monoLossDb() const { return -10.0 * std::log10 ((left + right + 2.0 * cross) / (2.0 * (left + right)) + 1e-300); }
        // Side (L - R) / 2 against mid (L + R) / 2, in dB.
        double sideToMidDb() const { return 10.0 * std::log10 ((left + right - 2.0 * cross) / (left + right + 2.0 * cross + 1e-300) + 1e-300); }
    };

    inline PairBand pairBand (const std::vector<std::complex<double>>& l, const std::vector<std::complex<double>>& r,
                              double lowHz, double highHz, double sampleRate)
    {
        const int n = 2 * ((int) l.size() - 1);
        PairBand band;
        for (int k = juce::jmax (1, (int) std::ceil (lowHz * n / sampleRate));
             k < (int) l.size() && k < highHz * n / sampleRate; ++k)
        {
            band.left += std::norm (l[(size_t) k]);
            band.right += std::norm (r[(size_t) k]);
            band.cross += (l[(size_t) k] * std::conj (r[(size_t) k])).real();
        }
        return band;
    }
}
