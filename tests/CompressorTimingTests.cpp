#include "dsp/Effects.h"
#include "support/BundleSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvantis;
using namespace corvantis::test;

// The compressor does what its labels say: after a step in level its gain
// reduction covers 63 % of the way to the new value in the attack time (going
// up) or the release time (going down), and a steady sine whose peak sits
// above the threshold is reduced by what the static curve gives for that peak.
namespace
{
    constexpr double rate = 48000.0;
    constexpr double thresholdDb = -24.0, ratio = 4.0;

    // Gain reduction in dB over time of a sine whose peak steps between two
    // levels: output against input at every sample where the input is near a
    // peak of its sine (within 3 dB), the others holding the last value.
    struct Reduction
    {
        std::vector<double> db;   // per sample

        // Time from `fromMs` until the reduction first covers 63 % of its way from `start` to `end`.
        double time63 (double fromMs, double start, double end) const
        {
            const double mark = start + 0.632 * (end - start);
            for (size_t i = (size_t) (fromMs * 0.001 * rate); i < db.size(); ++i)
                if ((end > start && db[i] >= mark) || (end < start && db[i] <= mark))
                    return i * 1000.0 / rate - fromMs;
            return 1e9;
        }

        double meanOver (double fromMs, double toMs) const
        {
            double sum = 0.0;
            int n = 0;
            for (size_t i = (size_t) (fromMs * 0.001 * rate); i < db.size() && i < toMs * 0.001 * rate; ++i, ++n)
                sum += db[i];
            return n > 0 ? sum / n : 0.0;
        }
    };

    Reduction run (float attackMs, float releaseMs, double frequency, const std::vector<std::pair<double, double>>& levels)
    {
        BundleSession session (rate, 256);
        EXPECT_TRUE (session.loaded()) << session.loadError();
        session.set ("blend", 0.0f);   // the input reaches the effect block as it is
        session.set ("alignDry", 0.0f);
        session.set ("compOn", 1.0f);
        session.set ("threshold", (float) thresholdDb);
        session.set ("ratio", (float) ratio);
        session.set ("makeup", 0.0f);
        session.set ("attack", attackMs);
        session.set ("release", releaseMs);
        session.prepare (true);

        // levels: (seconds, peak dBFS) pieces; whole cycles of a cosine, so each step lands on a peak.
        std::vector<float> input;
        for (const auto& [seconds, db] : levels)
        {
            const double a = std::pow (10.0, db / 20.0);
            for (int i = 0, n = (int) (seconds * rate); i < n; ++i)
                input.push_back ((float) (a * std::cos (2.0 * juce::MathConstants<double>::pi * frequency
                                                        * (double) input.size() / rate)));
        }
        session.play ((int) input.size(), [&input] (int i) { return input[(size_t) i]; });

        Reduction r;
        double last = 0.0;
        size_t at = 0;
        for (const auto& [seconds, db] : levels)
        {
            const double a = std::pow (10.0, db / 20.0);
            for (int i = 0, n = (int) (seconds * rate); i < n; ++i, ++at)
            {
                const double in = input[at];
                // What the compressor takes away before its automatic makeup gives it back.
                if (std::abs (in) > 0.7 * a)
                    last = -20.0 * std::log10 (session.output.getSample (0, (int) at) / in)
                           + BrakmoorEffects::automaticMakeupDb (thresholdDb, ratio);
                r.db.push_back (last);
            }
        }
        return r;
    }
}

TEST (CompressorTiming, AttackAndReleaseTakeTheirLabelledTimes)
{
    const double quiet = thresholdDb - 16.0, loud = thresholdDb + 12.0;
    const double full = BrakmoorEffects::reductionDb (loud, thresholdDb, ratio);

    for (float attack : { 0.5f, 1.0f, 2.0f, 15.0f, 50.0f })
    {
        // A high tone, whose peaks come often enough to time the shortest attacks.
        const auto r = run (attack, 150.0f, 4000.0, { { 0.3, quiet }, { 0.6, loud } });
        const double t = r.time63 (300.0, 0.0, full);
        std::printf ("  attack %5.1f ms: 63 %% after %6.1f ms (%.2f x)\n", attack, t, t / attack);
        EXPECT_NEAR (t / attack, 1.0, 0.2) << "attack " << attack;
    }
    for (float release : { 20.0f, 150.0f, 1000.0f })
    {
        const auto r = run (5.0f, release, 1000.0, { { 0.5, loud }, { 0.2 + 4.0 * release * 0.001, quiet } });
        const double start = r.meanOver (400.0, 500.0);
        const double t = r.time63 (500.0, start, 0.0);
        std::printf ("  release %6.1f ms: 63 %% after %6.1f ms (%.2f x)\n", release, t, t / release);
        EXPECT_NEAR (t / release, 1.0, 0.2) << "release " << release;
    }
}

TEST (CompressorTiming, ASineReadsItsPeakAgainstTheThreshold)
{
    for (double frequency : { 110.0, 440.0, 2000.0 })
        for (double over : { 3.0, 9.0 })
        {
            const auto r = run (15.0f, 150.0f, frequency, { { 1.5, thresholdDb + over } });
            const double reduction = r.meanOver (1000.0, 1500.0);
            // The level the compressor acted on, from the reduction it gave (above the knee).
            const double heard = thresholdDb + reduction / (1.0 - 1.0 / ratio);
            std::printf ("  %5.0f Hz, peak %+.0f dB over the threshold: reduction %.2f dB, reads %+.2f dB\n",
                         frequency, over, reduction, heard - (thresholdDb + over));
            EXPECT_NEAR (heard, thresholdDb + over, 0.3) << frequency << " Hz";
        }
}
