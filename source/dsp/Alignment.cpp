/*
 * Finds the delay and polarity that best line up impulse B with impulse A. Both channels'
 * cross-spectra are summed before one inverse FFT, so a stereo pair gets a single common shift.
 * The strongest lag within the window is then refined between samples and scaled by the impulses'
 * energies to give the similarity.
 */
#include "dsp/Alignment.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace corvantis
{

AlignmentResult analyseIRAlignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                    double fs)
{
    AlignmentResult result;
    const int lenA = a.getNumSamples();
    const int lenB = b.getNumSamples();
    if (lenA < 1 || lenB < 1 || a.getNumChannels() < 1 || b.getNumChannels() < 1)
        return result;

    int order = 0;
    // N must exceed lenA + lenB - 1, the number of distinct lags, or the circular correlation
    // would wrap onto itself. Two impulses of 512 samples have 1023 lags and get N = 1024.
    while ((1 << order) <= lenA + lenB - 1)
        ++order;
    const int N = 1 << order;

    using Complex = std::complex<float>;
    juce::dsp::FFT fft (order);
    std::vector<Complex> spectrum ((size_t) N), timeA ((size_t) N), timeB ((size_t) N), freqA ((size_t) N),
        freqB ((size_t) N);
    double eA = 0.0, eB = 0.0;

    // Both passes: channel 0 then channel 1 (a mono buffer contributes its channel twice).
    for (int pass = 0; pass < 2; ++pass)
    {
        const float* ca = a.getReadPointer (juce::jmin (pass, a.getNumChannels() - 1));
        const float* cb = b.getReadPointer (juce::jmin (pass, b.getNumChannels() - 1));
        std::fill (timeA.begin(), timeA.end(), Complex());
        std::fill (timeB.begin(), timeB.end(), Complex());

        for (int i = 0; i < lenA; ++i)
        {
            timeA[(size_t) i] = Complex (ca[i], 0.0f);
            eA += (double) ca[i] * ca[i];
        }
        for (int i = 0; i < lenB; ++i)
        {
            timeB[(size_t) i] = Complex (cb[i], 0.0f);
            eB += (double) cb[i] * cb[i];
        }

        fft.perform (timeA.data(), freqA.data(), false);
        fft.perform (timeB.data(), freqB.data(), false);
        // Conjugating B makes a positive lag mean that A is later: a spike at sample 10 in A and 4
        // in B peaks at lag 6, so B needs 6 samples of delay.
        for (size_t k = 0; k < (size_t) N; ++k)
            spectrum[k] += freqA[k] * std::conj (freqB[k]);
    }

    // Silence in either impulse ends here with the default, unreliable result, before the division
    // by the energies.
    if (eA * eB < 1e-20)
        return result;

    std::vector<Complex> correlation ((size_t) N);
    fft.perform (spectrum.data(), correlation.data(), true);

    // Negative lags sit at the end of the array: with N = 1024, lag -3 is index 1021.
    auto at = [&correlation, N] (int lag) { return correlation[(size_t) (((lag % N) + N) % N)].real(); };

    const int W = juce::jmin ((int) std::floor (0.02 * fs), N / 2 - 2);
    int best = 0;
    double peak = std::abs (at (0));
    for (int i = -W; i <= W; ++i)
    {
        const double h = std::abs (at (i));
        // Magnitudes are compared so that an inverted match counts too; near-equal peaks go to the
        // lag closest to zero.
        if (h > peak + 1e-7 || (std::abs (h - peak) <= 1e-7 && std::abs (i) < std::abs (best)))
        {
            best = i;
            peak = h;
        }
    }

    const double y1 = std::abs (at (best - 1));
    const double y3 = std::abs (at (best + 1));
    const double k = y1 - 2.0 * peak + y3;
    // Vertex of the parabola through the peak and its neighbours. For 0.8, 1.0, 0.9, k is -0.3 and
    // delta is 0.5 * -0.1 / -0.3, about +0.17 samples towards the higher neighbour. A flat top
    // gives no correction.
    const double delta = std::abs (k) <= 1e-12 ? 0.0 : juce::jlimit (-0.5, 0.5, 0.5 * (y1 - y3) / k);

    result.shiftMs = (float) juce::jlimit (-20.0, 20.0, ((double) best + delta) * 1000.0 / fs);
    result.similarity = (float) juce::jmin (peak / std::sqrt (eA * eB), 1.0);
    result.inverted = at (best) < 0.0;
    // A peak on the window's edge is rejected because the correlation may still be rising beyond
    // it.
    result.reliable = result.similarity >= 0.2f && std::abs (best) < W;
    return result;
}

} // namespace corvantis
