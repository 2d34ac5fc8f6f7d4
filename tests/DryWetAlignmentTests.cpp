#include "processor/Processor.h"
#include "support/BundleSession.h"
#include "support/Spectra.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;
using namespace corvantis::test;

// A 50 % dry/wet blend sums the pickup with the miked guitar. Where the wet
// lags the dry the sum combs; with the dry aligned to the wet (delay and
// polarity) no sixth-octave band of the blend falls more than 3 dB below the
// power sum of its two halves.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 1 << 17;

    // The program's impulse response at a blend, with the effect block off (so the chain is linear).
    juce::AudioBuffer<float> response (BundleSession& session, int program, float blend, bool aligned)
    {
        session.program (program);   // a program sets every parameter
        for (const char* id : { "eqOn", "compOn", "reverbOn", "preampOn", "doublerOn", "notchOn" })
            session.set (id, 0.0f);
        session.set ("alignDry", aligned ? 1.0f : 0.0f);
        session.set ("blend", blend);
        session.prepare (true);
        session.playImpulse (length);
        return session.output;
    }

    struct Combs
    {
        double deepestDb = 0.0, atHz = 0.0, wetLagMs = 0.0;
    };

    Combs measure (BundleSession& session, int program, bool aligned = true)
    {
        const auto dry = response (session, program, 0.0f, aligned);
        const auto wet = response (session, program, 100.0f, aligned);
        const auto half = response (session, program, 50.0f, aligned);

        Combs combs;
        int lag = 0;
        for (int i = 0; i < (int) (0.02 * rate); ++i)
            if (std::abs (wet.getSample (0, i)) > std::abs (wet.getSample (0, lag)))
                lag = i;
        combs.wetLagMs = lag * 1000.0 / rate;


        for (int c = 0; c < 2; ++c)
        {
            const auto d = complexSpectrum (dry.getReadPointer (c), length, false);
            const auto w = complexSpectrum (wet.getReadPointer (c), length, false);
            const auto h = complexSpectrum (half.getReadPointer (c), length, false);
            for (double f = 40.0; f < 16000.0; f *= std::pow (2.0, 1.0 / 6.0))
            {
                const double lo = f / std::pow (2.0, 1.0 / 12.0), hi = f * std::pow (2.0, 1.0 / 12.0);
                const double dryPower = pairBand (d, d, lo, hi, rate).left;
                const double wetPower = pairBand (w, w, lo, hi, rate).left;
                const double blendPower = pairBand (h, h, lo, hi, rate).left;
                const double db = 10.0 * std::log10 (blendPower / (0.25 * (dryPower + wetPower)));
                if (db < combs.deepestDb)
                {
                    combs.deepestDb = db;
                    combs.atHz = f;
                }
            }
        }
        return combs;
    }
}

TEST (DryWetAlignment, HalfBlendCombsNoDeeperThanThreeDecibels)
{
    BundleSession session (rate, 512);
    ASSERT_TRUE (session.loaded()) << session.loadError();

    juce::ScopedJuceInitialiser_GUI juceInit;
    BrakmoorProcessor reference;
   #if CORVANTIS_SANITIZER_BUILD
    const int programs[] = { 0, 22, 48 };   // "Bedroom 1", "Studio A 7", "Concert Hall 1"
   #else
    std::vector<int> programs;
    for (int p = 0; p < BrakmoorProcessor::numPrograms; ++p)
        programs.push_back (p);
   #endif

    for (int p : programs)
    {
        const auto combs = measure (session, p);
        std::printf ("  %2d %-34s wet peak %.2f ms: deepest %.1f dB at %.0f Hz\n", p,
                     reference.getProgramName (p).toRawUTF8(), combs.wetLagMs, combs.deepestDb, combs.atHz);
        EXPECT_GE (combs.deepestDb, -3.0) << reference.getProgramName (p);
    }

    // Switched off, the dry is the input as it comes, and the blend combs again.
    const auto unaligned = measure (session, 0, false);
    std::printf ("  alignment off, program 0: deepest %.1f dB at %.0f Hz\n", unaligned.deepestDb, unaligned.atHz);
    EXPECT_LT (unaligned.deepestDb, -6.0);
}
