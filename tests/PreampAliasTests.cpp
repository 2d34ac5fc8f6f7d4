#include "support/BundleSession.h"
#include "support/Spectra.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis::test;

// The preamp's drive at 44.1 kHz: a tone high in the range makes harmonics far
// above the Nyquist frequency, which must not fold back into the audible band.
// The worst component of the output that is neither the tone nor one of its
// harmonics, against the tone, for tones from 5 to 18 kHz.
namespace
{
    constexpr double rate = 44100.0;
    constexpr int analysed = 16384;

    double worstAliasDbc (BundleSession& session, double frequency, double levelDb)
    {
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        session.prepare (true);
        const int settle = (int) (0.3 * rate);
        session.play (settle + analysed, [&] (int i)
                      { return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate)); });

        const double bin = rate / analysed;
        double worst = -400.0;
        for (int c = 0; c < 2; ++c)
        {
            const auto spectrum = magnitudeSpectrum (session.output.getReadPointer (c, settle), analysed);
            const int fundamental = juce::roundToInt (frequency / bin);
            double tonePeak = 0.0;
            for (int k = fundamental - 2; k <= fundamental + 2; ++k)
                tonePeak = std::max (tonePeak, spectrum[(size_t) k]);

            for (int k = juce::roundToInt (20.0 / bin); k < (int) spectrum.size(); ++k)
            {
                // Skip the tone, its harmonics below Nyquist and the window's main lobes around them.
                bool harmonic = false;
                for (int h = 1; h * fundamental < (int) spectrum.size() + 8; ++h)
                    harmonic = harmonic || std::abs (k - h * fundamental) <= 8;
                if (! harmonic)
                    worst = std::max (worst, 20.0 * std::log10 (spectrum[(size_t) k] / tonePeak + 1e-30));
            }
        }
        return worst;
    }
}

TEST (PreampAlias, DriveFoldsNothingBackIntoTheBand)
{
    BundleSession session (rate, 512);
    ASSERT_TRUE (session.loaded()) << session.loadError();
    // Fully dry: the input reaches the effect block as it is; only the preamp runs there.
    session.set ("blend", 0.0f);
    session.set ("alignDry", 0.0f);
    session.set ("preampOn", 1.0f);

    struct Setting
    {
        float drive;
        double levelDb;
    };
    const double bin = rate / analysed;
    for (const auto setting : { Setting { 6.0f, -6.0 }, Setting { 18.0f, -18.0 } })
    {
        session.set ("drive", setting.drive);
        double worst = -400.0, worstAt = 0.0;
        for (double khz = 5.0; khz <= 18.0; khz += 1.0)
        {
            // On a bin, so the harmonics are on bins too.
            const double frequency = juce::roundToInt (khz * 1000.0 / bin) * bin;
            const double alias = worstAliasDbc (session, frequency, setting.levelDb);
            if (alias > worst)
            {
                worst = alias;
                worstAt = frequency;
            }
        }
        std::printf ("  drive %.0f dB at %.0f dBFS: worst non-harmonic component %.1f dBc (tone %.0f Hz)\n",
                     setting.drive, setting.levelDb, worst, worstAt);
        EXPECT_LE (worst, -70.0) << "drive " << setting.drive;
    }
}
