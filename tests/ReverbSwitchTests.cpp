#include "support/BundleSession.h"
#include "support/Measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvantis::test;

// The reverb switched on, and its space changed, while the guitar plays: no
// splash or swoosh above 4 kHz on a sustained note, and no dip in level while
// one space hands over to the other. In real time, as a user hears it.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    float tone (int i) { return sustainedTone (i, rate); }

    // Deterministic white noise at -20 dBFS.
    float noise (int i)
    {
        auto h = (juce::uint32) i * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return 0.1f * (float) ((double) h / 4294967295.0 * 2.0 - 1.0) * 1.7320508f;
    }

    // Plays `before` samples, applies the change and plays `after` more.
    juce::AudioBuffer<float> render (std::initializer_list<std::pair<const char*, float>> setUp,
                                     const std::function<void (BundleSession&)>& change,
                                     const std::function<float (int)>& signal, int before, int after)
    {
        BundleSession session (rate, block);
        EXPECT_TRUE (session.loaded()) << session.loadError();
        if (! session.loaded())
            return {};
        for (const auto& [id, value] : setUp)
            session.set (id, value);
        session.prepare (false);
        session.play (before, signal);
        if (change)
            change (session);
        session.play (after, signal);
        return session.output;
    }

    double burstAfter (const juce::AudioBuffer<float>& out, int at)
    {
        double worst = -400.0;
        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> x (out.getReadPointer (c), out.getReadPointer (c) + out.getNumSamples());
            double peak = 0.0;
            for (float v : x)
                peak = std::max (peak, (double) std::abs (v));
            worst = std::max (worst, peakDb (highPass4k (x, rate), at, (int) x.size(), peak));
        }
        return worst;
    }

    double windowPower (const juce::AudioBuffer<float>& out, int from, int length)
    {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < from + length; ++i)
                sum += (double) out.getSample (c, i) * out.getSample (c, i);
        return sum / length;
    }
}

TEST (ReverbSwitch, SwitchingOnLeavesNoSplash)
{
    const int at = (int) (1.0 * rate) / block * block;
    const auto out = render ({}, [] (BundleSession& s) { s.set ("reverbOn", 1.0f); }, tone, at, (int) (1.5 * rate));
    ASSERT_GT (out.getNumSamples(), 0);
    const double burst = burstAfter (out, at);
    std::printf ("  reverb on: burst %.1f dB\n", burst);
    EXPECT_LE (burst, -80.0);
}

// The new space starts as if it had been hearing the send all along and the
// two cross over without a dip: each 50 ms window of the switched render
// carries at least the power of the quieter space playing that window alone
// (the same noise through each space, so the comparison needs no averaging).
TEST (ReverbSwitch, ChangingTheSpaceLeavesNoSwooshAndNoDip)
{
    const int at = (int) (1.5 * rate) / block * block;
    const int after = (int) (2.0 * rate);
    auto toSpace1 = [] (BundleSession& s) { s.set ("reverbType", 1.0f); };

    const auto toneOut = render ({ { "reverbOn", 1.0f } }, toSpace1, tone, at, after);
    ASSERT_GT (toneOut.getNumSamples(), 0);
    const double burst = burstAfter (toneOut, at);

    const std::initializer_list<std::pair<const char*, float>> wet = { { "reverbOn", 1.0f }, { "reverbMix", 100.0f } };
    const auto space0 = render (wet, {}, noise, at, after);
    const auto space1 = render ({ { "reverbOn", 1.0f }, { "reverbMix", 100.0f }, { "reverbType", 1.0f } }, {}, noise, at, after);
    const auto switched = render (wet, toSpace1, noise, at, after);

    const int window = (int) (0.05 * rate);
    double dip = 0.0;
    for (int from = at; from + window <= switched.getNumSamples(); from += window / 2)
    {
        const double quieter = std::min (windowPower (space0, from, window), windowPower (space1, from, window));
        dip = std::min (dip, 10.0 * std::log10 (windowPower (switched, from, window) / quieter));
    }
    std::printf ("  reverb space change: burst %.1f dB, deepest dip %.2f dB\n", burst, dip);
    EXPECT_LE (burst, -80.0);
    EXPECT_GE (dip, -1.0);
}
