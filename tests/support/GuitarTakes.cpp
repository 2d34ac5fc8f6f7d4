/*
 * Builds a plucked-string performance from seeded random numbers, and runs a signal through a
 * delayed response in the frequency domain. A take is planned first as onset and damping times;
 * each note is then a decaying noise loop added into the shared buffer, so ringing notes overlap.
 * The convolution filters separate blocks and sums their overlapping tails.
 */
#include "support/GuitarTakes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace corvantis::test
{

std::vector<float> pluckedTake (double seconds, unsigned seed, bool rests, double rate)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::normal_distribution<float> gaussian (0.0f, 1.0f);
    const int n = (int) (seconds * rate);
    std::vector<float> take ((size_t) n, 0.0f);

    // Onsets, and rests where the player damps the strings.
    std::vector<double> onsets, damped;
    for (double t = 0.05; t < seconds - 0.2; t += 0.25 + 0.45 * uniform (random))
    {
        // With rests off the draw itself is skipped, so one seed gives a different sequence of
        // draws with and without rests.
        if (rests && uniform (random) < 0.1f)
        {
            damped.push_back (t);
            t += 0.5;
        }
        else
            onsets.push_back (t);
    }
    // The end of the take counts as a damping, so the search below finds a time after every onset.
    damped.push_back (seconds);

    for (const double t : onsets)
    {
        const double f0 = 82.41 * std::pow (2.0, (double) (int) (uniform (random) * 30.0f) / 12.0);
        // The loop length sets the pitch, rounded to whole samples: 82.41 Hz at 48 kHz gives 582.
        const int period = std::max (2, (int) std::lround (rate / f0));
        const float velocity = 0.3f + 0.7f * uniform (random);
        const float brightness = 0.3f + 0.6f * uniform (random);
        std::vector<float> loop ((size_t) period);
        float lp = 0;
        for (auto& v : loop)
            v = lp += brightness * (gaussian (random) - lp);
        const int start = (int) (t * rate);
        const double end = *std::upper_bound (damped.begin(), damped.end(), t);
        const int length = std::min ({ n - start, (int) (1.6 * rate), (int) ((end - t) * rate) });
        for (int i = 0, j = 0; i < length; ++i)
        {
            const int next = (j + 1) % period;
            const float out = loop[(size_t) j];
            // Averaging neighbours dulls the string with each pass, and 0.998 makes its low
            // partials decay too.
            loop[(size_t) j] = 0.998f * 0.5f * (loop[(size_t) j] + loop[(size_t) next]);
            j = next;
            const float fadeOut = i > length - 2000 ? (float) (length - i) / 2000.0f : 1.0f;
            take[(size_t) (start + i)] += velocity * out * fadeOut;
        }
    }

    float peak = 0;
    for (auto v : take)
        peak = std::max (peak, std::abs (v));
    for (auto& v : take)
        v = 0.5f * v / peak + 1.0e-4f * gaussian (random);
    return take;
}

std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h, double delay)
{
    constexpr int order = 17, size = 1 << order;
    // Block, response and delay must fit in one transform, or the tail wraps onto the start: 48000
    // taps delayed by 10.5 samples leave blocks of 82997.
    const int block = size - (int) h.size() - (int) std::ceil (delay) - 64;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> hs ((size_t) size), xs ((size_t) size), ys ((size_t) size);
    {
        std::vector<std::complex<float>> in ((size_t) size);
        for (size_t i = 0; i < h.size(); ++i)
            in[i] = h[i];
        fft.perform (in.data(), hs.data(), false);
        for (int k = 0; k < size; ++k)
        {
            // The upper half of the bins are negative frequencies; their opposite phase keeps the
            // output real.
            const double f = (k <= size / 2 ? k : k - size) / (double) size;
            hs[(size_t) k] *= std::polar (1.0f, (float) (-juce::MathConstants<double>::twoPi * f * delay));
        }
        // A fractional delay has no real value at the Nyquist bin, so it is dropped.
        hs[size / 2] = 0.0f;
    }
    std::vector<float> y (x.size(), 0.0f);
    for (size_t start = 0; start < x.size(); start += (size_t) block)
    {
        std::fill (xs.begin(), xs.end(), 0.0f);
        for (size_t i = 0; i < (size_t) block && start + i < x.size(); ++i)
            xs[i] = x[start + i];
        fft.perform (xs.data(), ys.data(), false);
        for (int k = 0; k < size; ++k)
            ys[(size_t) k] *= hs[(size_t) k];
        fft.perform (ys.data(), xs.data(), true);
        for (size_t i = 0; i < (size_t) size && start + i < y.size(); ++i)
            y[start + i] += xs[i].real();
    }
    return y;
}

} // namespace corvantis::test
