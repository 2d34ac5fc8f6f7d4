#include "support/BuildKind.h"
#include "support/BundleSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis::test;

// The tail the plug-in reports is what a host renders after the input stops:
// never shorter than the real one (measured to -90 dB below the output's peak
// after a noise burst), and not so much longer that every export drags
// seconds of silence.
TEST (TailLength, ReportedTailCoversTheMeasuredOneWithoutPadding)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        juce::String name;
        std::vector<std::pair<const char*, float>> settings;
    };
    std::vector<Case> cases = { { "defaults", {} },
                                { "M7 Small Wooden Room", { { "reverbOn", 1.0f }, { "reverbType", 0.0f } } },
                                { "M7 London Plate", { { "reverbOn", 1.0f }, { "reverbType", 1.0f } } } };
    for (int space = 0; space < 8; ++space)
        cases.push_back ({ "studio space " + juce::String (space), { { "early", 40.0f }, { "space", (float) space } } });
    // Where the long parts are loudest, the real tail comes closest to the reported one.
    cases.push_back ({ "plate, all wet", { { "reverbOn", 1.0f }, { "reverbType", 1.0f }, { "reverbMix", 100.0f },
                                           { "preDelay", 100.0f } } });
    cases.push_back ({ "chapel, all room", { { "early", 100.0f }, { "space", 5.0f }, { "mic", 3.0f } } });

    cases.resize ((size_t) rowsToRun ((int) cases.size(), 3));   // the measurement is the plain build's

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BundleSession session (rate, 512);
        ASSERT_TRUE (session.loaded()) << session.loadError();
        for (const auto& [id, value] : c.settings)
            session.set (id, value);
        session.prepare (true);
        const double reported = session.instance().getTailLengthSeconds();

        // Half a second of noise, then silence well past what is reported.
        const int burst = (int) (0.5 * rate);
        juce::Random random (3);
        session.play (burst, [&random] (int) { return 0.5f * (random.nextFloat() * 2.0f - 1.0f); });
        session.play ((int) ((std::min (reported, 30.0) * 1.5 + 1.0) * rate), [] (int) { return 0.0f; });

        const auto& out = session.output;
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            peak = std::max (peak, out.getMagnitude (ch, 0, out.getNumSamples()));
        const float floor = peak * std::pow (10.0f, -90.0f / 20.0f);
        int last = burst;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = out.getNumSamples() - 1; i > last; --i)
                if (std::abs (out.getSample (ch, i)) > floor)
                {
                    last = i;
                    break;
                }
        const double measured = (last - burst) / rate;

        std::printf ("  %-22s reported %6.2f s, measured to -90 dB %5.2f s (%.2f x)\n", c.name.toRawUTF8(), reported,
                     measured, reported / measured);
        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 2.0 * measured);
    }
}
