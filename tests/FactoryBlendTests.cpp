// How the factory guitars blend at low frequencies through the processor: two
// guitars of a dual program with the automatic polarity, and the wet sound
// against the dry signal.

#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int fftOrder = 16;
    constexpr int fftSize = 1 << fftOrder;
    constexpr int noiseLength = 36000; // 0.75 s

    const std::vector<float>& noise()
    {
        static const std::vector<float> n = []
        {
            std::mt19937 rng (17);
            std::normal_distribution<float> gauss (0.0f, 0.1f);
            std::vector<float> v ((size_t) noiseLength);
            for (auto& x : v)
                x = gauss (rng);
            return v;
        }();
        return n;
    }

    using Spectrum = std::vector<std::complex<double>>; // one per channel, concatenated

    Spectrum spectrumOf (const std::vector<float>& x)
    {
        juce::dsp::FFT fft (fftOrder);
        std::vector<std::complex<float>> in ((size_t) fftSize), out ((size_t) fftSize);
        for (size_t i = 0; i < std::min (x.size(), (size_t) fftSize); ++i)
            in[i] = x[i];
        fft.perform (in.data(), out.data(), false);
        return Spectrum (out.begin(), out.begin() + fftSize / 2);
    }

    // The input through the processor as it is set now (prepared afresh, so no
    // history of a previous setting): both output channels' spectra.
    std::vector<Spectrum> render (BrakmoorProcessor& p, const std::vector<float>& x = noise())
    {
        p.prepareToPlay (rate, block);
        EXPECT_TRUE (p.waitForImpulses (30000));
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<std::vector<float>> out (2);
        const auto length = (int) x.size();
        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, x.data() + start, n);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        }
        return { spectrumOf (out[0]), spectrumOf (out[1]) };
    }

    int bin (double hz) { return (int) std::lround (hz * fftSize / rate); }

    // Power of both channels between lo and hi, of a * x + b * y.
    double bandPower (const std::vector<Spectrum>& x, double a, const std::vector<Spectrum>* y, double b,
                      double lo, double hi)
    {
        double sum = 0.0;
        for (size_t c = 0; c < x.size(); ++c)
            for (int k = bin (lo); k <= bin (hi); ++k)
                sum += std::norm (a * x[c][(size_t) k] + (y != nullptr ? b * (*y)[c][(size_t) k] : 0.0));
        return sum;
    }

    double db (double powerRatio) { return 10.0 * std::log10 (powerRatio); }

    float value (BrakmoorProcessor& p, const char* id) { return parameterValue (p, id); }
}

TEST (FactoryBlend, DualProgramsSumTheirGuitarsAtLowFrequencies)
{
    // The blend of a dual program in 50-80 Hz against the louder of its two
    // guitars alone at full level: neither the automatic polarity nor a guitar
    // with little bass of its own may thin the blend by more than 3 dB. Guitar A
    // alone is the program with irMix at 0; B alone (with its polarity) follows
    // from the blend and A, since the chain is linear with the effects off, as
    // every factory program leaves them (blend = (1 - m) A + m B).
    BrakmoorProcessor p;
    double worst = 1.0e9;
    juce::String worstName;
    int dualPrograms = 0;
    for (int program = 0; program < BrakmoorProcessor::numPrograms; ++program)
    {
        p.setCurrentProgram (program);
        if (value (p, "dual") < 0.5f)
            continue;
        ++dualPrograms;
        const auto name = p.getProgramName (program);
        const double m = value (p, "irMix") * 0.01;
        ASSERT_GT (m, 0.0) << name;

        const auto blend = render (p);
        setParameter (p, "irMix", 0.0f);
        const auto alone = render (p);

        const double a = bandPower (alone, 1.0, nullptr, 0.0, 50.0, 80.0);
        const double b = bandPower (blend, 1.0 / m, &alone, -(1.0 - m) / m, 50.0, 80.0);
        const double both = bandPower (blend, 1.0, nullptr, 0.0, 50.0, 80.0);
        const double loss = db (both / std::max (a, b));
        EXPECT_GT (loss, -3.0) << name << ": A alone " << db (a) << " dB, B alone " << db (b) << " dB, blend "
                               << db (both) << " dB";
        if (loss < worst)
        {
            worst = loss;
            worstName = name;
        }
    }
    EXPECT_EQ (dualPrograms, 32);
    std::cout << "worst dual blend in 50-80 Hz against the louder guitar alone: " << worstName << " " << worst
              << " dB\n";
}

namespace
{
    // A unit impulse and its silent run-out: the wet and the dry response exactly.
    const std::vector<float>& impulse()
    {
        static const std::vector<float> x = []
        {
            std::vector<float> v ((size_t) noiseLength, 0.0f);
            v[0] = 1.0f;
            return v;
        }();
        return x;
    }

    // Correlation of the wet and the dry response between lo and hi Hz.
    double dryWetCorrelation (BrakmoorProcessor& p, double lo, double hi)
    {
        setParameter (p, "blend", 100.0f);
        const auto wet = render (p, impulse());
        setParameter (p, "blend", 0.0f);
        const auto dry = render (p, impulse());
        double wd = 0.0;
        for (size_t c = 0; c < wet.size(); ++c)
            for (int k = bin (lo); k <= bin (hi); ++k)
                wd += (wet[c][(size_t) k] * std::conj (dry[c][(size_t) k])).real();
        return wd / std::sqrt (bandPower (wet, 1.0, nullptr, 0.0, lo, hi) * bandPower (dry, 1.0, nullptr, 0.0, lo, hi));
    }
}

TEST (FactoryBlend, EveryGuitarKeepsTheDryPolarityInTheBass)
{
    // Each factory guitar alone, no room, with the body as it is ("Original IR")
    // and through a flat microphone colour: below 100 Hz the wet sound must not
    // be inverted against the dry signal, or a dry / wet blend thins the bass:
    // neither against the pickup as it comes (the guitar's own polarity) nor
    // against the dry as it is aligned to the wet.
    for (const int mic : { 0, 2 })
        for (int g = 0; g < BrakmoorLibrary::numGuitars; ++g)
            for (const float aligned : { 0.0f, 1.0f })
            {
                BrakmoorProcessor p;
                setParameter (p, "extraIR", (float) g);
                setParameter (p, "mic", (float) mic);
                setParameter (p, "alignDry", aligned);
                const double r = dryWetCorrelation (p, 40.0, 100.0);
                EXPECT_GT (r, 0.05) << BrakmoorLibrary::guitars[g].name << ", microphone " << mic
                                    << (aligned > 0.0f ? ", dry aligned" : ", dry as it comes");
            }
}
