#include "support/BundleSession.h"
#include "support/Spectra.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis::test;

// Where the microphone stands changes the tone as a recording engineer
// expects: close in, a directional microphone's proximity effect lifts the
// bass (an omni's does not), and moving along the guitar trades the body's
// boom for string and attack towards the neck.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 1 << 15;
    constexpr double octaves[] = { 63, 125, 250, 500, 1000, 2000, 4000, 8000 };
    constexpr int numOctaves = (int) std::size (octaves);

    struct Levels
    {
        double db[numOctaves];
    };

    // Octave levels of the single microphone's impulse response, no room.
    Levels octaveLevels (BundleSession& session, float technique, float mic, float position, float distance)
    {
        session.set ("technique", technique);
        session.set ("mic", mic);
        session.set ("pos1", position);
        session.set ("dist1", distance);
        session.prepare (true);
        session.playImpulse (length);
        const auto s = complexSpectrum (session.output.getReadPointer (0), length, false);
        Levels levels;
        for (int b = 0; b < numOctaves; ++b)
            levels.db[b] = 10.0 * std::log10 (pairBand (s, s, octaves[b] / std::sqrt (2.0), octaves[b] * std::sqrt (2.0), rate).left);
        return levels;
    }

    juce::String row (const Levels& a, const Levels& reference)
    {
        juce::String text;
        for (int b = 0; b < numOctaves; ++b)
            text << juce::String (a.db[b] - reference.db[b], 1).paddedLeft (' ', 6);
        return text;
    }
}

TEST (MicrophonePlacement, PositionAndDistanceShapeTheTone)
{
    BundleSession session (rate, 512);
    ASSERT_TRUE (session.loaded()) << session.loadError();

    // An octave's change against the 1 kHz octave's, from the reference placement.
    auto relative = [] (const Levels& at, const Levels& reference, int octave)
    {
        return (at.db[octave] - reference.db[octave]) - (at.db[4] - reference.db[4]);
    };
    constexpr int low = 0, string = 6, top = 7;   // 63 Hz, 4 kHz, 8 kHz

    struct Microphone
    {
        const char* name;
        float technique, mic;
    };
    // The spaced pair's C414 plays its omnidirectional capsule (alone here, microphone 2 off).
    const Microphone microphones[] = { { "cardioid U87", 0.0f, 1.0f }, { "figure-of-eight R-121", 0.0f, 3.0f },
                                       { "omni C414", 2.0f, 2.0f } };
    double close[3] {}, far[3] {};

    std::printf ("  octaves                          63   125   250   500    1k    2k    4k    8k\n");
    for (int m = 0; m < 3; ++m)
    {
        const auto& mic = microphones[m];
        const auto reference = octaveLevels (session, mic.technique, mic.mic, 0.0f, 35.0f);
        for (float distance : { 10.0f, 100.0f })
        {
            const auto at = octaveLevels (session, mic.technique, mic.mic, 0.0f, distance);
            std::printf ("  %-22s %3.0f cm  %s\n", mic.name, distance, row (at, reference).toRawUTF8());
            (distance < 35.0f ? close : far)[m] = relative (at, reference, low);
            if (distance > 35.0f)
            {
                // Far off, the top a little duller than the mids, not by the bass's measure.
                EXPECT_LT (relative (at, reference, top), -1.0) << mic.name;
                EXPECT_GT (relative (at, reference, top), -5.0) << mic.name;
            }
        }
    }

    // The proximity effect: a cardioid's bass rises close and falls away far,
    // a figure-of-eight's more, an omni's not (what is left of a tilt is the
    // geometry: close in, the top's radiating point is further off the axis).
    EXPECT_GT (close[0], 5.0);
    EXPECT_LT (far[0], -1.0);
    EXPECT_GT (far[0], -5.0);
    EXPECT_GT (close[1], close[0] + 0.5);
    EXPECT_LT (far[1], far[0] - 1.0);
    EXPECT_LT (std::abs (close[2]), 2.0);
    EXPECT_LT (std::abs (far[2]), 2.0);
    EXPECT_LT (close[2], close[0] - 4.0);

    // Along the guitar: over the neck the boom goes and the strings come
    // forward; towards the bridge a little of the boom goes, the mids fill.
    const auto reference = octaveLevels (session, 0.0f, 1.0f, 0.0f, 35.0f);
    const auto neck = octaveLevels (session, 0.0f, 1.0f, 100.0f, 35.0f);
    const auto bridge = octaveLevels (session, 0.0f, 1.0f, -100.0f, 35.0f);
    std::printf ("  %-22s neck    %s\n  %-22s bridge  %s\n", microphones[0].name, row (neck, reference).toRawUTF8(),
                 microphones[0].name, row (bridge, reference).toRawUTF8());
    EXPECT_LT (relative (neck, reference, low), -3.0);
    EXPECT_GT (relative (neck, reference, string), 3.0);
    EXPECT_LT (relative (bridge, reference, low), 0.0);
    EXPECT_GT (relative (bridge, reference, low), -3.0);
}
