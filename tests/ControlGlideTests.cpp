#include "support/BuildKind.h"
#include "support/BundleSession.h"
#include "support/Measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvantis::test;

// Moving a control while a note sustains must not leave anything above 4 kHz
// that the note itself does not carry: a 220 Hz tone has nothing there, so
// whatever the 4 kHz high-pass finds after a change is the change's own burst,
// measured against the output's peak. Each control jumps (or is swept by the
// host a step per block) three times, at three points of the tone's cycle.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    float tone (int i) { return sustainedTone (i, rate); }

    struct Move
    {
        const char* name;
        std::vector<std::pair<const char*, float>> setUp;
        const char* id;
        float from, to;
        int steps;   // 1: a jump; more: the host sweeps it one step per block
    };

    // The worst burst of the five changes and the steady floor before the first, in dB below the output's peak.
    std::pair<double, double> measure (const Move& move)
    {
        BundleSession session (rate, block);
        EXPECT_TRUE (session.loaded()) << session.loadError();
        if (! session.loaded())
            return { 0.0, 0.0 };
        for (const auto& [id, value] : move.setUp)
            session.set (id, value);
        session.set (move.id, move.from);
        session.prepare (true);

        // 76 blocks apart: each change lands 0.17 of the tone's cycle later than the one before.
        const int settle = (int) (0.6 * rate) / block, apart = 76;
        std::vector<int> at;
        session.play (settle * block, tone);
        float value = move.from;
        for (int k = 0; k < 5; ++k)
        {
            at.push_back (session.played);
            const float target = k % 2 == 0 ? move.to : move.from;
            const float start = value;
            for (int b = 0; b < apart; ++b)
            {
                if (b < move.steps)
                {
                    value = start + (target - start) * (float) (b + 1) / (float) move.steps;
                    session.set (move.id, value);
                }
                session.play (block, tone);
            }
        }

        double worst = -400.0, floor = -400.0;
        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> out (session.output.getReadPointer (c),
                                    session.output.getReadPointer (c) + session.output.getNumSamples());
            double peak = 0.0;
            for (float v : out)
                peak = std::max (peak, (double) std::abs (v));
            EXPECT_GT (peak, 0.01) << move.name;
            const auto hp = highPass4k (out, rate);
            floor = std::max (floor, peakDb (hp, at[0] - (int) (0.3 * rate), at[0], peak));
            for (size_t k = 0; k < at.size(); ++k)
            {
                const int end = k + 1 < at.size() ? at[k + 1] : (int) out.size();
                worst = std::max (worst, peakDb (hp, at[k], end, peak));
            }
        }
        return { worst, floor };
    }
}

TEST (ControlGlide, NoControlLeavesABurstAboveFourKilohertz)
{
    const std::vector<std::pair<const char*, float>> eq = { { "eqOn", 1.0f } };
    auto with = [&eq] (std::initializer_list<std::pair<const char*, float>> more)
    {
        auto all = eq;
        all.insert (all.end(), more);
        return all;
    };
    const std::vector<std::pair<const char*, float>> notch = { { "notchOn", 1.0f }, { "notchFreq", 220.0f } };

    const Move moves[] = {
        { "EQ on", {}, "eqOn", 0.0f, 1.0f, 1 },
        { "low cut", eq, "lowCut", 70.0f, 220.0f, 1 },
        { "low shelf gain", eq, "lowGain", 0.0f, 12.0f, 1 },
        { "low shelf frequency", with ({ { "lowGain", 9.0f } }), "bassFreq", 120.0f, 450.0f, 1 },
        { "mid gain", with ({ { "midFreq", 220.0f } }), "midGain", 0.0f, 12.0f, 1 },
        { "mid frequency", with ({ { "midGain", 9.0f } }), "midFreq", 900.0f, 220.0f, 1 },
        { "mid Q", with ({ { "midGain", 9.0f }, { "midFreq", 220.0f } }), "midQ", 1.0f, 4.0f, 1 },
        { "high shelf gain", eq, "highGain", 0.0f, 12.0f, 1 },
        { "high shelf gain, swept", eq, "highGain", -12.0f, 12.0f, 40 },
        { "high shelf frequency", with ({ { "highGain", 9.0f } }), "airFreq", 6000.0f, 2000.0f, 1 },
        { "mid 2 gain", with ({ { "presenceFreq", 400.0f } }), "presenceGain", 0.0f, 12.0f, 1 },
        { "mid 2 frequency", with ({ { "presenceGain", 9.0f } }), "presenceFreq", 3200.0f, 400.0f, 1 },
        { "mid 2 frequency, swept", with ({ { "presenceGain", 9.0f } }), "presenceFreq", 12000.0f, 400.0f, 40 },
        { "mid 2 Q", with ({ { "presenceGain", 9.0f }, { "presenceFreq", 400.0f } }), "presenceQ", 1.0f, 8.0f, 1 },
        { "notch on", { { "notchFreq", 220.0f } }, "notchOn", 0.0f, 1.0f, 1 },
        { "notch frequency", notch, "notchFreq", 180.0f, 260.0f, 1 },
        { "notch depth", notch, "notchDepth", 12.0f, 24.0f, 1 },
        { "notch Q", notch, "notchQ", 10.0f, 3.0f, 1 },
        { "doubler timing", { { "doublerOn", 1.0f }, { "doubleAmount", 50.0f } }, "doubleTiming", 8.0f, 35.0f, 1 },
        { "pre-delay", { { "reverbOn", 1.0f }, { "reverbMix", 50.0f } }, "preDelay", 0.0f, 100.0f, 1 },
        { "invert microphone 2", { { "mic2On", 1.0f }, { "level2", 0.0f }, { "pan2", 0.0f } }, "micFlip", 0.0f, 1.0f, 1 },
        { "dry / wet", { { "mic", 1.0f } }, "blend", 100.0f, 40.0f, 1 },
        { "align dry to wet", { { "mic", 1.0f }, { "blend", 50.0f } }, "alignDry", 1.0f, 0.0f, 1 },
    };

    const int count = rowsToRun ((int) std::size (moves), 4);   // the measurement is the plain build's

    for (int i = 0; i < count; ++i)
    {
        const auto& move = moves[i];
        SCOPED_TRACE (move.name);
        const auto [burst, floor] = measure (move);
        std::printf ("  %-26s burst %7.1f dB (steady floor %6.1f dB)\n", move.name, burst, floor);
        EXPECT_LT (floor, -110.0);
        EXPECT_LE (burst, -80.0);
    }
}
