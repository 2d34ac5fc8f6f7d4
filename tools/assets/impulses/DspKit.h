#pragma once

#include <juce_core/juce_core.h>

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvantis
{

// Small, self-contained signal tools for the impulse generators. Everything is
// double precision and uses no library whose output could change between
// versions or machines (own PRNG, own FFT), so a recipe always renders to the
// same samples.
namespace DspKit
{
    constexpr double sampleRate = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    using Complex = std::complex<double>;
    using Signal = std::vector<double>;

    // splitmix64: a tiny, well-mixed generator; one seed gives one fixed stream.
    class Random
    {
    public:
        explicit Random (std::uint64_t seed) : state (seed) {}

        std::uint64_t next() noexcept
        {
            auto z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }

        // Uniform in [0, 1).
        double uniform() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }
        double uniform (double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }
        double sign() noexcept { return (next() >> 63) != 0 ? 1.0 : -1.0; }
        // Approximately normal (sum of four uniforms, unit variance): smooth
        // enough for noise and needs nothing but the stream above.
        double gauss() noexcept
        {
            return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772;
        }

    private:
        std::uint64_t state;
    };

    // Seed for a named stream, so that every resource and every part of it has
    // its own independent, reproducible noise.
    std::uint64_t seedFor (const juce::String& name, std::uint64_t salt);

    // In-place radix-2 complex FFT (size a power of two); inverse is scaled by 1/N.
    void fft (std::vector<Complex>& data, bool inverse);
    int nextPowerOfTwo (int n);

    // Real signal to its spectrum of size n (zero-padded) and back.
    std::vector<Complex> spectrum (const Signal& x, int n);
    Signal realPart (const std::vector<Complex>& x, int length);

    // Minimum-phase impulse of a magnitude response given on the n bins of an FFT
    // of size n (bins k and n - k equal), through the folded real cepstrum.
    Signal minimumPhase (const std::vector<double>& magnitude, double floor);

    // Linear convolution through the FFT.
    Signal convolve (const Signal& a, const Signal& b);

    // Magnitude of the usual second-order sections at frequency f (Hz).
    double peakingGain (double f, double f0, double gainDb, double q);
    double lowShelfGain (double f, double f0, double gainDb, double slope);
    double highShelfGain (double f, double f0, double gainDb, double slope);
    // Butterworth magnitudes of any order.
    double lowPassGain (double f, double f0, double order);
    double highPassGain (double f, double f0, double order);

    // Second-order high-pass (Butterworth) run in place; the causal low end of a body.
    void highPassInPlace (Signal& x, double f0);

    // How much a frequency counts towards the loudness of the guitar sound the
    // plug-in makes, per unit of log frequency: the long-term third-octave
    // spectrum of a pickup take through a body (flat from 700 Hz to 5 kHz,
    // 15 dB lower at 100 Hz and 12 dB per octave below, 4 dB per octave down
    // above 5 kHz) under the K-weighting of BS.1770 (a 4 dB lift above about
    // 1.5 kHz, a low cut at 38 Hz), as power.
    double guitarLoudnessWeight (double f);

    // The loudness gain of a magnitude response on that spectrum: the
    // weighted power mean of |H|^2 over 20 Hz ... 20 kHz, as an amplitude.
    double guitarLoudnessGain (const std::function<double (double)>& magnitude);

    double dbToGain (double db);
    double gainToDb (double g);

    // Raised-cosine fade over the last fadeSamples samples.
    void fadeOut (Signal& x, int fadeSamples);

    // The frequency of FFT bin k of an n-point transform at sampleRate.
    inline double binFrequency (int k, int n) { return (k <= n / 2 ? k : n - k) * sampleRate / n; }

    // 32-bit float WAV at 48 kHz, one or two channels of equal length.
    bool writeWav (const std::vector<Signal>& channels, juce::MemoryBlock& out, juce::String& error);
}

} // namespace corvantis
