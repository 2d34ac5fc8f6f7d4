// The equalizer display draws what the audio path applies: its summed curve
// against the effect block's measured response (an impulse through the block,
// transformed) over a table of band settings and rates.

#include "support/BuildKind.h"
#include "support/ParameterHost.h"
#include "support/ViewFixtures.h"

#include "dsp/Effects.h"
#include "views/BrakmoorEQDisplay.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // The 65536 samples split into exactly 128 blocks of 512, so the processing loop below never
    // meets a partial block. Bins lie rate / length apart: 0.73 Hz at 48 kHz.
    constexpr int order = 16, length = 1 << order;   // 1.4 s at 48 kHz: the narrowest band has died away

    // The block's response to a unit impulse in dB at every bin up to half the rate.
    std::vector<double> measuredResponse (const BrakmoorEffects::Settings& settings, double rate)
    {
        constexpr int block = 512;
        BrakmoorEffects effects;
        // The settings go in before the impulse so that the switches start at their final
        // positions. An equalizer switched on only afterwards would fade in over 50 ms and blend
        // the dry impulse into the response.
        effects.prepare (rate, block, 1, settings);
        // The in-place transform needs twice its length as working space; the audio fills only the
        // first half.
        std::vector<float> response ((size_t) 2 * length, 0.0f);
        response[0] = 1.0f;
        juce::ScopedNoDenormals noDenormals;
        std::atomic<float> reduction { 0.0f };
        for (int start = 0; start < length; start += block)
        {
            float* channel = response.data() + start;
            // This buffer refers to the response's own memory, so each block is processed in place
            // and nothing has to be copied back.
            juce::AudioBuffer<float> chunk (&channel, 1, block);
            effects.update (settings);
            effects.process (chunk, block, reduction);
        }

        juce::dsp::FFT fft (order);
        // With a unit impulse and no scaling, the magnitudes are the gain itself: a block that
        // passes its input unchanged gives 1, or 0 dB, in every bin.
        fft.performFrequencyOnlyForwardTransform (response.data(), true);
        std::vector<double> db ((size_t) length / 2 + 1);
        // The floor of 1e-12 (-240 dB) keeps the logarithm finite where a bin is zero.
        for (size_t k = 0; k < db.size(); ++k)
            db[k] = 20.0 * std::log10 (std::max ((double) response[k], 1e-12));
        return db;
    }

    struct Case
    {
        const char* what;
        double rate;
        // Parameter ids with plain values, applied in this order; an id that is not listed keeps
        // the processor's default.
        std::vector<std::pair<const char*, float>> values;
    };

    // The last row leaves a 9 dB mid gain set with the switches off, so a curve that ignored the
    // switches would show up as an error.
    const std::vector<Case> cases {
        { "flat with the equalizer on", 48000.0, { { "eqOn", 1 } } },
        { "every band moved", 48000.0,
          { { "eqOn", 1 }, { "lowCut", 90 }, { "bassFreq", 160 }, { "lowGain", 4.5f }, { "midFreq", 450 }, { "midGain", -5 },
            { "midQ", 2.2f }, { "airFreq", 9000 }, { "highGain", -3 }, { "presenceFreq", 2800 }, { "presenceGain", 6 },
            { "presenceQ", 0.7f } } },
        { "steep low cut, wide boosts", 48000.0,
          { { "eqOn", 1 }, { "lowCut", 250 }, { "lowGain", 12 }, { "bassFreq", 40 }, { "midGain", 12 }, { "midQ", 0.3f },
            { "midFreq", 200 } } },
        { "narrow mid 2 and a high shelf cut", 44100.0,
          { { "eqOn", 1 }, { "presenceFreq", 12000 }, { "presenceQ", 10 }, { "presenceGain", -12 }, { "airFreq", 2000 },
            { "highGain", -12 } } },
        { "high shelf above the design limit", 32000.0,
          { { "eqOn", 1 }, { "airFreq", 16000 }, { "highGain", 8 }, { "midFreq", 5000 }, { "midGain", 7 } } },
        { "legacy cut alone", 48000.0, { { "notchOn", 1 }, { "notchFreq", 180 }, { "notchQ", 10 }, { "notchDepth", 12 } } },
        { "deep narrow legacy cut with the equalizer", 96000.0,
          { { "eqOn", 1 }, { "notchOn", 1 }, { "notchFreq", 3000 }, { "notchQ", 30 }, { "notchDepth", 24 }, { "lowCut", 20 },
            { "lowGain", -12 }, { "bassFreq", 500 }, { "midQ", 4 }, { "midGain", -12 }, { "midFreq", 1000 } } },
        { "both off", 48000.0, { { "eqOn", 0 }, { "notchOn", 0 }, { "midGain", 9 } } },
    };
}

TEST (EqualizerCurve, DisplayCurveIsTheMeasuredResponseWithin005Db)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // The arithmetic is what the plain build checks; under the sanitizers only that it runs clean.
    const size_t runs = (size_t) rowsToRun ((int) cases.size(), 2);
    double worstOfAll = 0.0;
    for (size_t c = 0; c < runs; ++c)
    {
        const auto& test = cases[c];
        BrakmoorProcessor processor;
        // The display receives no rate of its own, only the processor, so the rate is set there
        // before the display is built.
        processor.setRateAndBufferSizeDetails (test.rate, 512);
        for (auto& [id, value] : test.values)
            setParameter (processor, id, value);
        BrakmoorEQDisplay display (processor);
        display.refresh();

        // Both sides read the same processor's parameters, so any rounding of a value affects them
        // alike.
        const auto measured = measuredResponse (processor.typedParameters().effectSettings(), test.rate);
        double worst = 0.0, worstAt = 0.0;
        int compared = 0;
        // Log-spaced bins from 20 Hz to 20 kHz (or just under half the rate).
        for (double f = 20.0; f < std::min (20000.0, 0.49 * test.rate); f *= 1.02)
        {
            // The curve is asked at the bin's exact frequency, not at f, or a steep slope would
            // count as error: at 48 kHz, 20 Hz falls on bin 27, which is 19.78 Hz.
            const int bin = (int) std::lround (f * length / test.rate);
            const double binFrequency = bin * test.rate / length;
            const double error = std::abs (display.responseDB (binFrequency) - measured[(size_t) bin]);
            if (error > worst)
            {
                worst = error;
                worstAt = binFrequency;
            }
            ++compared;
        }
        worstOfAll = std::max (worstOfAll, worst);
        // Guards against a sweep that compares too little, as no points at all would leave the
        // worst error at zero. The full range gives 349 points, and 32 kHz, which stops at 15680
        // Hz, gives 337.
        EXPECT_GT (compared, 300) << test.what;
        EXPECT_LT (worst, 0.05) << test.what << ": " << worst << " dB at " << worstAt << " Hz";
    }
    std::printf ("[ figures  ] display curve against the measured response: at most %.2g dB apart\n", worstOfAll);
}
