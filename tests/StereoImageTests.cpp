/*
 * Renders the demo performance through the factory programs and measures how the left and right
 * outputs relate, in the broad band, in nine octaves and from 4 to 8 kHz. A reference processor
 * supplies each program's name and settings, while a separate session plays the sound. The first
 * loop stores one Image per program; the second prints the table, checks the limits for each
 * program and gathers the single-microphone figures. Their medians are checked last, because they
 * describe the set and not one program.
 */
#include "DemoPerformance.h"
#include "processor/Processor.h"
#include "support/BundleSession.h"
#include "support/ParameterHost.h"
#include "support/Spectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corvantis;
using namespace corvantis::test;

// The stereo image of every factory program playing the demo performance:
// how alike the two channels are overall and per octave, and what the mono
// fold-down loses. A room is a decorrelated field, and spaced microphones
// hear the guitar more differently the higher the frequency; but no octave
// may lose much in mono.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int analysed = 1 << 17;   // 2.7 s of the performance, from its second second
    // Centre frequencies; each band reaches a factor of sqrt 2 to either side. The 63 Hz band runs
    // from about 44.5 to 89 Hz, and the 16 kHz band ends near 22.6 kHz, still below the 24 kHz
    // Nyquist limit.
    constexpr double octaves[] = { 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };

    struct Image
    {
        int program;
        juce::String name;
        int technique;
        bool twoMics;
        // Holds the value of the "early" parameter, on the percent scale that the threshold of 20
        // below is written in.
        float room;
        PairBand broadband;
        PairBand bands[std::size (octaves)];
        PairBand highBand;   // 4 to 8 kHz
    };

    // Takes its argument by value, so sorting leaves the caller's list in order. {3, 1, 2} gives
    // 2, {1, 2, 3, 4} gives 2.5, and an empty list gives 0.
    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : (v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
    }
}

TEST (StereoImage, ProgramsBreatheAndFoldToMono)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto performance = DemoPerformance::render (rate);
    const int from = (int) rate;
    // One mono channel of 48000 + 131072 = 179072 samples; the rendered performance must be at
    // least that long for the copy below.
    juce::AudioBuffer<float> input (1, from + analysed);
    input.copyFrom (0, 0, performance, 0, 0, from + analysed);

    BrakmoorProcessor reference;
    BundleSession session (rate, 512);
    ASSERT_TRUE (session.loaded()) << session.loadError();

   #if CORVANTIS_SANITIZER_BUILD
    const int step = 8;   // every eighth program: the measurement is the plain build's
   #else
    const int step = 1;
   #endif

    std::vector<Image> images;
    for (int p = 0; p < BrakmoorProcessor::numPrograms; p += step)
    {
        reference.setCurrentProgram (p);
        Image image { p, reference.getProgramName (p), (int) parameterValue (reference, "technique"),
                      parameterValue (reference, "mic2On") > 0.5f, parameterValue (reference, "early"), {}, {}, {} };

        session.program (p);
        session.prepare (true);
        session.play (input);
        // Reading starts one second in, so the beginning of the output is played but not measured.
        const auto l = complexSpectrum (session.output.getReadPointer (0, from), analysed);
        const auto r = complexSpectrum (session.output.getReadPointer (1, from), analysed);
        image.broadband = pairBand (l, r, 20.0, 20000.0, rate);
        for (size_t b = 0; b < std::size (octaves); ++b)
            image.bands[b] = pairBand (l, r, octaves[b] / std::sqrt (2.0), octaves[b] * std::sqrt (2.0), rate);
        image.highBand = pairBand (l, r, 4000.0, 8000.0, rate);
        images.push_back (image);
    }

    std::vector<double> singleRoomCorrelation, singleRoomSide;
    double worstMonoLoss = 0.0;
    juce::String worstMonoAt;
    for (const auto& image : images)
    {
        juce::String octaveText;
        for (const auto& band : image.bands)
            octaveText << juce::String (band.correlation(), 2) << " ";
        // Starting from zero means that an octave which gains level in mono counts as no loss.
        double monoLoss = 0.0;
        for (size_t b = 0; b < std::size (octaves); ++b)
            monoLoss = std::max (monoLoss, image.bands[b].monoLossDb());
        std::printf ("  %2d %-34s t%d %s room %3.0f: r %.3f (4-8 kHz %.2f)  S/M %6.1f dB  mono loss %.2f dB  "
                     "octaves %s\n",
                     image.program, image.name.toRawUTF8(), image.technique, image.twoMics ? "2 mics" : "1 mic ",
                     image.room, image.broadband.correlation(), image.highBand.correlation(),
                     image.broadband.sideToMidDb(), monoLoss, octaveText.toRawUTF8());

        EXPECT_LE (monoLoss, 2.0) << image.name;
        if (monoLoss > worstMonoLoss)
        {
            worstMonoLoss = monoLoss;
            worstMonoAt = image.name;
        }

        // With one microphone the width has no second microphone to come from, so these programs
        // show what the room alone contributes.
        if (! image.twoMics && image.room >= 20.0f)
        {
            singleRoomCorrelation.push_back (image.broadband.correlation());
            singleRoomSide.push_back (image.broadband.sideToMidDb());
        }
        // Technique 5 is Neck + Body, whose microphones stand far apart, so it is held to a
        // broadband limit. Technique 2 is the A/B pair, checked only from 4 to 8 kHz, where the
        // spacing matters more.
        if (image.twoMics && image.technique == 5)
        {
            EXPECT_LE (image.broadband.correlation(), 0.85) << image.name;
        }
        if (image.twoMics && image.technique == 2)
        {
            EXPECT_LE (image.highBand.correlation(), 0.75) << image.name;
        }
    }

    std::printf ("  single microphone with room >= 20 %%: %d programs, median r %.3f, median S/M %.1f dB; "
                 "worst mono loss %.2f dB (%s)\n",
                 (int) singleRoomCorrelation.size(), median (singleRoomCorrelation), median (singleRoomSide),
                 worstMonoLoss, worstMonoAt.toRawUTF8());
    // The medians are the whole table's: a sanitizer build's every eighth program holds one such.
    if (step == 1)
    {
        EXPECT_LE (median (singleRoomCorrelation), 0.95);
        EXPECT_GE (median (singleRoomSide), -16.0);
    }
}
