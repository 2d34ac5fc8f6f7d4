// The factory impulse responses as the generator writes them: what the plug-in
// requires of each file, the polarity table of the guitar pairs, and a few
// acoustic properties that each kind of impulse must have.

#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <complex>
#include <map>

using namespace corvantis;

namespace
{
    juce::File plainDir() { return juce::File (CORVANTIS_PLAIN_ASSET_DIR); }

    using Signal = std::vector<double>;

    // All channels of a plain resource, read with JUCE's WAV reader.
    std::vector<Signal> readChannels (const juce::String& name, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (plainDir().getChildFile (name).createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        const auto length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, length);
        reader->read (&buffer, 0, length, 0, true, true);
        std::vector<Signal> out;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + length);
        return out;
    }

    BrakmoorProcessor::Decoded decodeResource (const juce::String& name, bool normalise, juce::String& error)
    {
        juce::MemoryBlock bytes;
        plainDir().getChildFile (name).loadFileAsData (bytes);
        BrakmoorProcessor::Decoded decoded;
        BrakmoorProcessor::decode (bytes, decoded, error, normalise);
        return decoded;
    }

    Signal firstChannel (const BrakmoorProcessor::Decoded& d)
    {
        const auto* p = d.buffer.getReadPointer (0);
        return Signal (p, p + d.buffer.getNumSamples());
    }

    double energy (const Signal& x, size_t from = 0, size_t to = SIZE_MAX)
    {
        double e = 0.0;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            e += x[i] * x[i];
        return e;
    }

    int peakIndex (const Signal& x)
    {
        int at = 0;
        for (int i = 1; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) at]))
                at = i;
        return at;
    }

    // Reverberation time from the backward-integrated energy, -5 to -35 dB.
    double t30Seconds (const Signal& x, double rate)
    {
        std::vector<double> edc (x.size());
        double sum = 0.0;
        for (size_t i = x.size(); i-- > 0;)
            edc[i] = (sum += x[i] * x[i]);
        int a = -1, b = -1;
        for (size_t i = 0; i < edc.size() && b < 0; ++i)
        {
            const double db = 10.0 * std::log10 (edc[i] / sum + 1.0e-30);
            if (a < 0 && db <= -5.0)
                a = (int) i;
            if (db <= -35.0)
                b = (int) i;
        }
        return b > a && a >= 0 ? 2.0 * (b - a) / rate : 0.0;
    }

    // |H(f)| in dB, by a direct DFT at f.
    double gainDb (const Signal& h, double f, double rate)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double) n / rate);
        return 20.0 * std::log10 (std::abs (sum));
    }

    // Share of the energy below lo and above hi, through the FFT.
    std::pair<double, double> outsideBand (const Signal& x, double rate, double lo, double hi)
    {
        int order = 1;
        while ((1 << order) < (int) x.size())
            ++order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) (2 << order), 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            data[i] = (float) x[i];
        fft.performFrequencyOnlyForwardTransform (data.data());
        double below = 0.0, above = 0.0, total = 0.0;
        const int n = 1 << order;
        for (int k = 1; k < n / 2; ++k)
        {
            const double f = k * rate / n, p = (double) data[(size_t) k] * data[(size_t) k];
            total += p;
            below += f < lo ? p : 0.0;
            above += f > hi ? p : 0.0;
        }
        return { below / total, above / total };
    }

    double correlationCoefficient (const Signal& a, const Signal& b, size_t from)
    {
        double ab = 0.0;
        for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
            ab += a[i] * b[i];
        return ab / std::sqrt (energy (a, from) * energy (b, from));
    }

    const char* const spaceFiles[] = { "space_0.wav", "space_1.wav", "space_2.wav", "space_3.wav",
                                       "space_4.wav", "space_5.wav", "space_6.wav", "space_7.wav" };
    const char* const reverbFiles[] = { "reverb_1_L.wav", "reverb_1_R.wav", "reverb_2_L.wav", "reverb_2_R.wav" };
}

TEST (FactoryImpulses, GuitarAndMicrophoneImpulsesPassTheDecoder)
{
    for (int g = 1; g <= BrakmoorLibrary::numGuitars; ++g)
    {
        const auto name = "extra_" + juce::String (g) + ".wav";
        juce::String error;
        const auto d = decodeResource (name, true, error);
        ASSERT_TRUE (error.isEmpty()) << name << ": " << error;
        EXPECT_EQ (d.buffer.getNumChannels(), 1) << name;
        EXPECT_EQ (d.sampleRate, 48000.0) << name;

        // A short, defined onset, and a body that has died away by the end.
        const auto x = firstChannel (d);
        EXPECT_LT (peakIndex (x), 48 * 6) << name;
        EXPECT_LT (energy (x, x.size() - 960) / energy (x), 1.0e-4) << name;
        EXPECT_GT (energy (x, 0, 48 * 40) / energy (x), 0.6) << name;
    }
    for (int m = 1; m <= 9; ++m)
    {
        const auto name = "mic_" + juce::String (m) + ".wav";
        juce::String error;
        const auto d = decodeResource (name, false, error);
        ASSERT_TRUE (error.isEmpty()) << name << ": " << error;
        EXPECT_EQ (d.buffer.getNumChannels(), 1) << name;
        EXPECT_EQ (d.sampleRate, 48000.0) << name;
    }
}

TEST (FactoryImpulses, GuitarPairsPeakAtLagZeroWithTheTabledPolarity)
{
    // Each guitar at unit energy, as the decoder hands it over.
    std::vector<Signal> g;
    for (int i = 1; i <= BrakmoorLibrary::numGuitars; ++i)
    {
        juce::String error;
        g.push_back (firstChannel (decodeResource ("extra_" + juce::String (i) + ".wav", true, error)));
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    constexpr int window = 960; // 20 ms at 48 kHz
    for (int a = 0; a < BrakmoorLibrary::numGuitars; ++a)
        for (int b = a + 1; b < BrakmoorLibrary::numGuitars; ++b)
        {
            // x[lag] = sum A[n + lag] B[n]; the largest magnitude wins, within 1e-7
            // the lag nearest 0.
            int bestLag = 0;
            double best = 0.0, atZero = 0.0, largestElsewhere = 0.0;
            for (int lag = -window; lag <= window; ++lag)
            {
                double x = 0.0;
                for (int n = std::max (0, -lag); n < (int) g[(size_t) b].size() && n + lag < (int) g[(size_t) a].size(); ++n)
                    x += g[(size_t) a][(size_t) (n + lag)] * g[(size_t) b][(size_t) n];
                if (lag == 0)
                    atZero = x;
                else
                    largestElsewhere = std::max (largestElsewhere, std::abs (x));
                if (std::abs (x) > std::abs (best) + 1.0e-7
                    || (std::abs (std::abs (x) - std::abs (best)) <= 1.0e-7 && std::abs (lag) < std::abs (bestLag)))
                {
                    best = x;
                    bestLag = lag;
                }
            }
            const bool inverted = ((FactoryPairs::inverted[a] >> b) & 1u) != 0;
            EXPECT_EQ (bestLag, 0) << "guitars " << a << " and " << b;
            EXPECT_EQ (atZero < 0.0, inverted) << "guitars " << a << " and " << b;
            // Clear of the next candidate, so that neither float rounding in the
            // plug-in's own analysis nor the decoder's scaling can move it.
            EXPECT_GT (std::abs (atZero) - largestElsewhere, 0.01) << "guitars " << a << " and " << b;
        }
}

TEST (FactoryImpulses, GuitarPairsSumInTheBassWithTheTabledPolarity)
{
    // Below the air modes two bodies answer as a whole: with the tabled polarity
    // no pair may cancel there. Equal shares of two guitars at unit energy in
    // 50-80 Hz, against the louder of the two alone.
    std::vector<std::vector<std::complex<double>>> bass;
    for (int i = 1; i <= BrakmoorLibrary::numGuitars; ++i)
    {
        juce::String error;
        const auto x = firstChannel (decodeResource ("extra_" + juce::String (i) + ".wav", true, error));
        ASSERT_TRUE (error.isEmpty()) << error;
        std::vector<std::complex<double>> h;
        for (double f = 50.0; f <= 80.0; f += 1.0)
        {
            std::complex<double> sum;
            for (size_t n = 0; n < x.size(); ++n)
                sum += x[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double) n / 48000.0);
            h.push_back (sum);
        }
        bass.push_back (std::move (h));
    }

    int summing = 0;
    for (int a = 0; a < BrakmoorLibrary::numGuitars; ++a)
        for (int b = a + 1; b < BrakmoorLibrary::numGuitars; ++b)
        {
            const double sign = ((FactoryPairs::inverted[a] >> b) & 1u) != 0 ? -1.0 : 1.0;
            double both = 0.0, aa = 0.0, bb = 0.0, other = 0.0;
            for (size_t k = 0; k < bass[0].size(); ++k)
            {
                const auto x = bass[(size_t) a][k], y = bass[(size_t) b][k];
                both += std::norm (x + sign * y);
                other += std::norm (x - sign * y);
                aa += std::norm (x);
                bb += std::norm (y);
            }
            EXPECT_GT (10.0 * std::log10 (both / std::max (aa, bb)), -3.0) << "guitars " << a << " and " << b;
            summing += both >= other;
        }
    // The table has odd cycles (no sign per guitar meets it), so a few pairs are
    // left near quadrature; most must sum better with the tabled polarity.
    EXPECT_GE (summing, 50);
}

TEST (FactoryImpulses, MicrophoneColoursAreShortMinimumPhaseAndVoiced)
{
    std::vector<Signal> mic (10);
    for (int m = 1; m <= 9; ++m)
    {
        juce::String error;
        mic[(size_t) m] = firstChannel (decodeResource ("mic_" + juce::String (m) + ".wav", false, error));
        ASSERT_TRUE (error.isEmpty()) << error;
        const auto& h = mic[(size_t) m];
        EXPECT_LE (peakIndex (h), 3) << "mic " << m;
        EXPECT_GT (energy (h, 0, 96) / energy (h), 0.99) << "mic " << m << ": more than 2 ms of energy";
        // Not normalised by the decoder: the colour is levelled by the loudness it
        // gives a guitar (the programs' loudness tests hold that), which leaves
        // it within a couple of dB of unity in the middle of the range.
        EXPECT_NEAR (gainDb (h, 1000.0, 48000.0), 0.0, 2.0) << "mic " << m;
    }

    struct Voice
    {
        int mic;
        double hz, minDb, maxDb;
    };
    const Voice voices[] = {
        { 4, 100.0, -60.0, -6.0 },  // SM57-class: thin lows
        { 4, 5000.0, 3.0, 8.0 },    // and its presence peak
        { 7, 12000.0, -30.0, -4.0 }, // vintage ribbon: dark
        { 8, 11000.0, 3.0, 8.0 },   // bright tube condenser: airy lift
        { 3, 15000.0, -20.0, -2.0 }, // active ribbon: gentle top roll-off
        { 6, 5000.0, -1.0, 1.0 },   // neutral small diaphragm
    };
    for (const auto& v : voices)
    {
        const auto db = gainDb (mic[(size_t) v.mic], v.hz, 48000.0);
        EXPECT_GE (db, v.minDb) << "mic " << v.mic << " at " << v.hz << " Hz";
        EXPECT_LE (db, v.maxDb) << "mic " << v.mic << " at " << v.hz << " Hz";
    }
    // The omni variant of the 414-class microphone has a little less top.
    EXPECT_LT (gainDb (mic[9], 12000.0, 48000.0), gainDb (mic[2], 12000.0, 48000.0));
}

TEST (FactoryImpulses, SpacesAndReverbsAreStereoAndDecayLikeTheirNames)
{
    std::map<juce::String, std::vector<Signal>> files;
    std::vector<juce::String> names (std::begin (spaceFiles), std::end (spaceFiles));
    names.insert (names.end(), std::begin (reverbFiles), std::end (reverbFiles));
    for (const auto& name : names)
    {
        double rate = 0.0;
        auto ch = readChannels (name, rate);
        ASSERT_EQ (ch.size(), 2u) << name;
        EXPECT_EQ (rate, 48000.0) << name;
        EXPECT_GT (ch[0].size(), 4800u) << name;
        EXPECT_LE (ch[0].size(), (size_t) (3.05 * 48000)) << name;
        for (const auto& c : ch)
            for (auto v : c)
                ASSERT_TRUE (std::isfinite (v)) << name;
        // Decorrelated late fields (after 80 ms).
        EXPECT_LT (std::abs (correlationCoefficient (ch[0], ch[1], 3840)), 0.3) << name;
        files[name] = std::move (ch);
    }

    const auto t30 = [&] (const char* name) { return t30Seconds (files[name][0], 48000.0); };
    EXPECT_LT (t30 ("space_0.wav"), 0.45);                       // bedroom
    EXPECT_LT (t30 ("space_0.wav"), t30 ("space_2.wav"));        // < studio
    EXPECT_LT (t30 ("space_2.wav"), t30 ("space_5.wav"));        // < chapel
    EXPECT_GT (t30 ("space_5.wav"), 1.4);                        // chapel
    EXPECT_GT (t30 ("space_6.wav"), 1.4);                        // concert hall
    EXPECT_LT (t30 ("space_7.wav"), 0.7);                        // lo-fi room
    EXPECT_GT (t30 ("reverb_2_L.wav"), 1.5);                     // plate
    EXPECT_LT (t30 ("reverb_2_L.wav"), 3.0);
    EXPECT_LT (t30 ("reverb_1_L.wav"), t30 ("reverb_2_L.wav")); // small room < plate

    // The lo-fi room is band-limited; a studio room is not.
    const auto [loFiLow, loFiHigh] = outsideBand (files["space_7.wav"][0], 48000.0, 120.0, 8000.0);
    const auto [studioLow, studioHigh] = outsideBand (files["space_2.wav"][0], 48000.0, 120.0, 8000.0);
    EXPECT_LT (loFiHigh, 0.01);
    EXPECT_GT (studioHigh, 3.0 * loFiHigh);
    EXPECT_GT (studioLow, loFiLow);

    // A plate is dense from the start: no gap before the first reflection.
    const auto& plate = files["reverb_2_L.wav"][0];
    EXPECT_GT (energy (plate, 0, 96), 0.3 * energy (plate, 960, 1056));

    // True stereo: the left and the right input reach the outputs differently.
    for (const auto* r : { "reverb_1", "reverb_2" })
    {
        const auto& l = files[juce::String (r) + "_L.wav"];
        const auto& rr = files[juce::String (r) + "_R.wav"];
        EXPECT_LT (std::abs (correlationCoefficient (l[0], rr[0], 0)), 0.5) << r;
    }
}
