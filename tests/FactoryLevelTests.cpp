// Levels as a mixing engineer checks them, through the built bundle: the 64
// factory programs' loudness on three different takes (and their peaks from a
// take peaking at -6 dBFS), how far one note of a chromatic run can boom over
// the others, the -20 dB point of the top end, and what switching an effect
// section on at its defaults does to the loudness. The tables are printed for
// the record; the targets are asserted.

#include "processor/Choices.h"
#include "processor/FactoryPrograms.h"
#include "support/GuitarPhrases.h"
#include "support/Loudness.h"
#include "support/ProgramRenderer.h"
#include "support/TransferAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr double tailSeconds = 1.0;

   #ifdef CORVANTIS_SANITIZER_BUILD
    constexpr bool reducedTable = true;   // one program of each bank: the same paths, an eighth of the work
   #else
    constexpr bool reducedTable = false;
   #endif

    std::vector<int> programsToMeasure()
    {
        std::vector<int> list;
        for (int p = 0; p < FactoryPrograms::numPrograms; ++p)
            if (! reducedTable || p % 9 == 0)
                list.push_back (p);
        return list;
    }

    struct Take
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };

    const std::vector<Take>& takes()
    {
        static const std::vector<Take> list = [] {
            std::vector<Take> t;
            t.push_back ({ "demo", GuitarPhrases::demoExcerpt (rate) });
            t.push_back ({ "steel", GuitarPhrases::steelStrummed (rate) });
            t.push_back ({ "nylon", GuitarPhrases::nylonFingerpicked (rate) });
            return t;
        }();
        return list;
    }

    // The takes a comparison of settings is measured on: all three, or the
    // steel take alone in the sanitizer build.
    std::vector<const Take*> takesToCompare()
    {
        std::vector<const Take*> list;
        for (const auto& take : takes())
            if (! reducedTable || juce::String (take.name) == "steel")
                list.push_back (&take);
        return list;
    }

    std::map<juce::String, float> programValues (int program)
    {
        std::map<juce::String, float> v;
        for (const auto& t : FactoryPrograms::targets (program))
            v[t.id] = t.value;
        return v;
    }

    // The microphone models a program is heard through.
    std::vector<int> microphonesOf (int program)
    {
        auto v = programValues (program);
        std::vector<int> mics { (int) v["mic"] };
        if (v["mic2On"] > 0.5f)
            mics.push_back ((int) v["mic2"]);
        return mics;
    }

    bool isCondenserOrOriginal (int mic)
    {
        // "Original IR", "NMN U87 Ai", "AK C414 XLS", "NMN KM184", "SCH CMC6/MK4", "SNY C800G"
        return mic == 0 || mic == 1 || mic == 2 || mic == 5 || mic == 6 || mic == 8;
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        const auto n = v.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
    }

    struct FactoryLevels : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

// The meter itself against signals whose loudness is known (the cases of the
// EBU's loudness meter tests, shortened where the gate allows).
TEST (LoudnessMeter, ReadsSinesGatesAndTruePeaks)
{
    auto sine = [] (int channels, double seconds, double db, double hz, double phase = 0.0)
    {
        juce::AudioBuffer<float> b (channels, (int) (seconds * rate));
        const double a = std::pow (10.0, db / 20.0);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + phase)));
        return b;
    };

    // A 1 kHz stereo sine at -23 dBFS reads -23 LUFS; at -33 dBFS, -33.
    EXPECT_NEAR (integratedLoudness (sine (2, 5.0, -23.0, 1000.0), rate), -23.0, 0.1);
    EXPECT_NEAR (integratedLoudness (sine (2, 5.0, -33.0, 1000.0), rate), -33.0, 0.1);
    // One channel of the same sine reads 3 LU lower (the channels' powers add).
    EXPECT_NEAR (integratedLoudness (sine (1, 5.0, -23.0, 1000.0), rate), -26.0, 0.1);

    // The relative gate: -36, -23, -36 dBFS reads -23 (the quiet parts lie more
    // than 10 LU under); -26, -20, -26 reads -23 (all of it counts).
    auto joined = [&] (std::initializer_list<std::pair<double, double>> parts)
    {
        juce::AudioBuffer<float> all (2, 0);
        for (const auto& [seconds, db] : parts)
        {
            const auto part = sine (2, seconds, db, 1000.0);
            const int at = all.getNumSamples();
            all.setSize (2, at + part.getNumSamples(), true, true);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, at, part, c, 0, part.getNumSamples());
        }
        return all;
    };
    EXPECT_NEAR (integratedLoudness (joined ({ { 2.0, -36.0 }, { 20.0, -23.0 }, { 2.0, -36.0 } }), rate), -23.0, 0.1);
    EXPECT_NEAR (integratedLoudness (joined ({ { 4.0, -26.0 }, { 4.02, -20.0 }, { 4.0, -26.0 } }), rate), -23.0, 0.1);
    // The absolute gate: below -70 LUFS nothing counts.
    EXPECT_FALSE (std::isfinite (integratedLoudness (sine (2, 3.0, -80.0, 1000.0), rate)));

    // A sine at a quarter of the rate, sampled 45 degrees off its crests: the
    // samples peak 3 dB under the wave, which the oversampled peak finds.
    const auto quarter = measureLoudness (sine (1, 1.0, 0.0, rate / 4.0, juce::MathConstants<double>::pi / 4.0), rate);
    EXPECT_NEAR (quarter.samplePeak, -3.01, 0.02);
    EXPECT_NEAR (quarter.truePeak, 0.0, 0.3);

    EXPECT_NEAR (spreadOf ({ 1.0, 3.0 }).deviation, 1.0, 1e-12);
    EXPECT_NEAR (spreadOf ({ -2.0, 5.0, 1.0 }).range(), 7.0, 1e-12);
}

TEST (TransferAnalysis, FindsTheBandsAndTheDropOfAKnownFilter)
{
    // White noise through a fourth-order Butterworth low-pass at 8 kHz (two
    // cookbook sections, bilinear): |H|^2 = 1 / (1 + (tan (pi f / fs) / tan (pi 8000 / fs))^8),
    // so the response lies 20 dB under its level below 5 kHz where that ratio is 99^(1/8).
    const auto warped = [] (double f) { return std::tan (juce::MathConstants<double>::pi * f / rate); };
    const auto responseDb = [&] (double f) { return -10.0 * std::log10 (1.0 + std::pow (warped (f) / warped (8000.0), 8.0)); };
    const double expectedDrop = std::atan (warped (8000.0) * std::pow (99.0, 0.125)) * rate / juce::MathConstants<double>::pi;
    juce::AudioBuffer<float> noise (1, (int) (4.0 * rate)), filtered (2, (int) (4.0 * rate));
    juce::Random random (7);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);

    std::vector<double> y (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
    for (double q : { 0.5411961, 1.3065630 })
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * 8000.0 / rate, a = std::sin (w) / (2.0 * q);
        const double c = std::cos (w), a0 = 1.0 + a;
        const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - a) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = out;
            v = out;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < filtered.getNumSamples(); ++i)
            filtered.setSample (c, i, (float) y[(size_t) i]);

    const auto t = thirdOctaveTransfer (noise, filtered, rate);
    ASSERT_EQ (t.centres.size(), 31u);   // 20 Hz ... 20 kHz
    EXPECT_NEAR (t.atDb (1000.0), 0.0, 0.3);
    EXPECT_NEAR (t.atDb (10000.0), responseDb (10000.0), 1.0);
    EXPECT_NEAR (t.atDb (12500.0), responseDb (12500.0), 1.5);   // a band's mean over a steep slope
    EXPECT_NEAR (dropFrequency (t), expectedDrop, 400.0);         // 12.2 kHz
    EXPECT_FALSE (std::isfinite (dropFrequency (thirdOctaveTransfer (noise, noise, rate))));

    // A tone's level: a -12 dBFS sine reads -12 dB at its frequency, and far less an octave away.
    std::vector<float> tone ((size_t) rate / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) (0.25119 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (double) i / rate));
    EXPECT_NEAR (toneLevelDb (tone.data(), (int) tone.size(), 110.0, rate), -12.0, 0.05);
    EXPECT_LT (toneLevelDb (tone.data(), (int) tone.size(), 220.0, rate), -60.0);
}

TEST (GuitarPhrases, TakesDifferInSpectrumAndDynamicsAndPeakAtMinus6)
{
    // The three takes must not be one take three times: their long-term
    // balance of lows to highs and their crest factors differ.
    std::vector<double> tilt, crest;
    for (const auto& take : takes())
    {
        const auto figures = measureLoudness (take.audio, rate);
        EXPECT_NEAR (figures.samplePeak, -6.0, 0.01) << take.name;
        juce::AudioBuffer<float> flat (1, take.audio.getNumSamples());
        juce::Random random (3);
        for (int i = 0; i < flat.getNumSamples(); ++i)
            flat.setSample (0, i, random.nextFloat() - 0.5f);
        // The take's spectrum against white noise: 125-250 Hz over 2-4 kHz.
        const auto s = thirdOctaveTransfer (flat, take.audio, rate);
        tilt.push_back (s.meanDb (125.0, 250.0) - s.meanDb (2000.0, 4000.0));
        crest.push_back (figures.samplePeak - figures.integrated);
        std::printf ("take %-6s %5.2f s  %6.1f LUFS  low-high tilt %5.1f dB  peak-to-loudness %5.1f dB\n", take.name,
                     take.audio.getNumSamples() / rate, figures.integrated, tilt.back(), crest.back());
    }
    EXPECT_GT (spreadOf (tilt).range(), 5.0);
    EXPECT_GT (spreadOf (crest).range(), 2.0);

    const auto run = GuitarPhrases::chromatic (rate);
    ASSERT_EQ (run.notes.size(), 37u);
    // Each note of the run sounds at its own fundamental.
    for (const auto& n : run.notes)
    {
        const float* x = run.audio.getReadPointer (0, n.start);
        const double at = toneLevelDb (x, n.length, n.frequency, rate);
        EXPECT_GT (at, toneLevelDb (x, n.length, n.frequency * 1.06, rate) + 10.0) << n.midi;
    }
}

namespace
{
    juce::String noteName (int midi)
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return juce::String (names[midi % 12]) + juce::String (midi / 12 - 1);
    }

    // Power mean of a tone's level over the channels of a render.
    double toneLevelOverChannels (const juce::AudioBuffer<float>& audio, int start, int length, double frequency)
    {
        double power = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            power += std::pow (10.0, toneLevelDb (audio.getReadPointer (c, start), length, frequency, rate) / 10.0);
        return 10.0 * std::log10 (power / audio.getNumChannels() + 1e-30);
    }
}

// The programs' output trims level them on noise with a pickup's long-term
// spectrum: each sits at the dry signal's loudness there. When content changes,
// the test prints the table that levels them again.
TEST_F (FactoryLevels, OutputTrimsLevelEveryProgramOnAPickupSpectrum)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    const auto noise = GuitarPhrases::pickupNoise (rate);
    const double dry = integratedLoudness (renderer.renderBypassed (noise), rate);

    juce::String table, off;
    int column = 0;
    for (const int p : programsToMeasure())
    {
        const double gain = integratedLoudness (renderer.render (p, {}, noise, tailSeconds), rate) - dry;
        if (std::abs (gain) > 0.3)
            off << FactoryPrograms::name (p) << " " << juce::String (gain, 2) << " LU; ";
        const double trim = std::round ((FactoryPrograms::outputTrim[p] - gain) * 10.0) / 10.0;
        table << (column == 0 ? "    " : " ") << juce::String (trim, 1) << "f,";
        if (++column == 8)
        {
            table << "\n";
            column = 0;
        }
    }
    EXPECT_TRUE (off.isEmpty()) << "programs away from the dry loudness: " << off
                                << "\nFactoryPrograms::outputTrim that levels them:\n" << table;
}

// Every program on three takes: the loudness it adds over the dry take (the
// plug-in bypassed), and the peaks from takes that peak at -6 dBFS.
TEST_F (FactoryLevels, ProgramsPlayAtOneLoudnessOnThreeTakesAndNeverClip)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    const auto& list = takes();

    std::vector<double> dry;
    for (const auto& take : list)
        dry.push_back (integratedLoudness (renderer.renderBypassed (take.audio), rate));

    const auto programs = programsToMeasure();
    std::vector<std::vector<double>> gains (list.size());
    std::vector<int> clipped;
    double worstPeak = -1000.0;

    std::printf ("\nLoudness over the dry take (LU) and sample / true peak (dBFS) from takes peaking at -6 dBFS\n");
    std::printf ("%-3s %-34s", "#", "program");
    for (const auto& take : list)
        std::printf ("  %6s %6s %6s", take.name, "peak", "true");
    std::printf ("\n");
    for (const int p : programs)
    {
        std::printf ("%-3d %-34s", p, FactoryPrograms::name (p).toRawUTF8());
        bool clips = false;
        for (size_t t = 0; t < list.size(); ++t)
        {
            const auto out = renderer.render (p, {}, list[t].audio, tailSeconds);
            const auto f = measureLoudness (out, rate);
            gains[t].push_back (f.integrated - dry[t]);
            worstPeak = std::max (worstPeak, f.samplePeak);
            clips = clips || f.samplePeak >= 0.0;
            std::printf ("  %+6.1f %6.1f %6.1f", gains[t].back(), f.samplePeak, f.truePeak);
        }
        std::printf ("%s\n", clips ? "  CLIPS" : "");
        if (clips)
            clipped.push_back (p);
    }

    std::printf ("\n%-6s %8s %8s %8s %8s %8s   %s\n", "take", "dry LUFS", "mean", "std dev", "range", "lowest",
                 "loudest / quietest program");
    for (size_t t = 0; t < list.size(); ++t)
    {
        const auto s = spreadOf (gains[t]);
        const auto loudest = std::max_element (gains[t].begin(), gains[t].end()) - gains[t].begin();
        const auto quietest = std::min_element (gains[t].begin(), gains[t].end()) - gains[t].begin();
        std::printf ("%-6s %8.1f %+8.2f %8.2f %8.2f %+8.2f   %s / %s\n", list[t].name, dry[t], s.mean, s.deviation,
                     s.range(), s.lowest, FactoryPrograms::name (programs[(size_t) loudest]).toRawUTF8(),
                     FactoryPrograms::name (programs[(size_t) quietest]).toRawUTF8());
        if (! reducedTable)
        {
            EXPECT_LE (s.deviation, 1.0) << list[t].name;
            EXPECT_LE (s.range(), 4.0) << list[t].name;
            EXPECT_LE (std::abs (s.mean), 2.0) << list[t].name;
        }
    }
    std::printf ("programs reaching full scale: %d, highest sample peak %+.2f dBFS\n", (int) clipped.size(), worstPeak);
    EXPECT_TRUE (clipped.empty()) << clipped.size() << " programs reach full scale, the first "
                                  << (clipped.empty() ? juce::String() : FactoryPrograms::name (clipped.front()));
}

// A chromatic run of single notes, E2 to E5, with the room off: the gain at
// each note's fundamental (output against the take), the loudest against the
// median note.
TEST_F (FactoryLevels, NoNoteBoomsOverTheOthersWithTheRoomOff)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    const auto run = GuitarPhrases::chromatic (rate);

    std::vector<double> input;
    for (const auto& n : run.notes)
        input.push_back (toneLevelDb (run.audio.getReadPointer (0, n.start), n.length, n.frequency, rate));

    std::printf ("\nLoudest note's fundamental over the median note, room off (dB)\n");
    std::vector<double> booms;
    for (const int p : programsToMeasure())
    {
        const auto out = renderer.render (p, { { "early", 0.0f } }, run.audio, 0.0);
        std::vector<double> gain;
        for (size_t k = 0; k < run.notes.size(); ++k)
        {
            const auto& n = run.notes[k];
            gain.push_back (toneLevelOverChannels (out, n.start, n.length, n.frequency) - input[k]);
        }
        const auto top = std::max_element (gain.begin(), gain.end()) - gain.begin();
        const double boom = gain[(size_t) top] - median (gain);
        booms.push_back (boom);
        std::printf ("%-3d %-34s %+5.1f  at %s\n", p, FactoryPrograms::name (p).toRawUTF8(), boom,
                     noteName (run.notes[(size_t) top].midi).toRawUTF8());
        EXPECT_LE (boom, 8.0) << FactoryPrograms::name (p) << " booms at " << noteName (run.notes[(size_t) top].midi);
    }
    const auto s = spreadOf (booms);
    std::printf ("boom: median %+.1f dB, lowest %+.1f, highest %+.1f\n", median (booms), s.lowest, s.highest);
}

// White noise through every program: where the third-octave transfer falls
// 20 dB under its 1-5 kHz mean. Condenser microphones (and no microphone
// model) keep the air up to 17 kHz outside the lo-fi room.
TEST_F (FactoryLevels, CondenserProgramsKeepTheirAirAbove17kHz)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();

    juce::AudioBuffer<float> noise (1, (int) (3.0 * rate));
    juce::Random random (11);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, 0.2f * (random.nextFloat() - 0.5f));

    const auto microphones = BrakmoorChoices::microphones();
    const int loFiBank = BrakmoorChoices::spaces().indexOf ("Lo-Fi Room");
    std::printf ("\n-20 dB point of the transfer against its 1-5 kHz mean\n");
    std::vector<double> points;
    for (const int p : programsToMeasure())
    {
        const auto out = renderer.render (p, {}, noise, 0.0);
        const auto t = thirdOctaveTransfer (noise, out, rate, (int) (0.5 * rate));
        const double at = dropFrequency (t);
        const auto mics = microphonesOf (p);
        const bool airy = p / FactoryPrograms::bankSize != loFiBank
                          && std::all_of (mics.begin(), mics.end(), isCondenserOrOriginal);
        juce::String heard;
        for (auto m : mics)
            heard << (heard.isEmpty() ? "" : " + ") << microphones[m];
        points.push_back (std::isfinite (at) ? at : 20000.0);
        std::printf ("%-3d %-34s %8s Hz  16k %+6.1f  20k %+6.1f dB  %s%s\n", p, FactoryPrograms::name (p).toRawUTF8(),
                     std::isfinite (at) ? juce::String (at, 0).toRawUTF8() : ">20000",
                     t.atDb (16000.0) - t.meanDb (1000.0, 5000.0), t.atDb (20000.0) - t.meanDb (1000.0, 5000.0),
                     heard.toRawUTF8(), airy ? "" : "  (not held to 17 kHz)");
        if (airy)
        {
            EXPECT_GE (at, 17000.0) << FactoryPrograms::name (p) << " through " << heard;
        }
    }
    std::printf ("-20 dB point: median %.0f Hz, lowest %.0f Hz\n", median (points), spreadOf (points).lowest);
}

// One program and three takes: the loudness change of switching each effect
// section on at its defaults.
TEST_F (FactoryLevels, SectionsSwitchOnAtTheSameLoudness)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    const int program = FactoryPrograms::names().indexOf ("Studio A 7  TLR 414+MRT OM28");
    ASSERT_GE (program, 0);

    struct Section
    {
        const char* name;
        std::vector<ProgramRenderer::Setting> settings;
        bool held;   // the defaults are held to 1 LU; other settings are printed
    };
    const Section sections[] = {
        { "doubler", { { "doublerOn", 1.0f } }, true },
        { "notch", { { "notchOn", 1.0f } }, true },
        { "compressor", { { "compOn", 1.0f } }, true },
        { "reverb (room)", { { "reverbOn", 1.0f }, { "reverbType", 0.0f } }, true },
        { "reverb (plate)", { { "reverbOn", 1.0f }, { "reverbType", 1.0f } }, true },
        { "preamp", { { "preampOn", 1.0f } }, true },
        { "preamp drive 18", { { "preampOn", 1.0f }, { "drive", 18.0f } }, false },
        { "doubler 50 %", { { "doublerOn", 1.0f }, { "doubleAmount", 50.0f } }, false },
        { "reverb mix 40 %", { { "reverbOn", 1.0f }, { "reverbMix", 40.0f } }, false },
    };

    std::printf ("\nLoudness change switching a section on, program %s (LU)\n%-18s", FactoryPrograms::name (program).toRawUTF8(), "");
    const auto compared = takesToCompare();
    for (const auto* take : compared)
        std::printf (" %7s", take->name);
    std::printf ("\n");

    std::vector<double> base;
    for (const auto* take : compared)
        base.push_back (integratedLoudness (renderer.render (program, {}, take->audio, tailSeconds), rate));

    std::vector<std::vector<double>> changes;
    for (const auto& section : sections)
    {
        std::printf ("%-18s", section.name);
        changes.emplace_back();
        for (size_t t = 0; t < compared.size(); ++t)
        {
            const auto out = renderer.render (program, section.settings, compared[t]->audio, tailSeconds);
            changes.back().push_back (integratedLoudness (out, rate) - base[t]);
            std::printf (" %+7.2f", changes.back().back());
        }
        std::printf ("\n");
    }

    for (size_t i = 0; i < std::size (sections); ++i)
        for (size_t t = 0; t < compared.size() && sections[i].held; ++t)
            EXPECT_LE (std::abs (changes[i][t]), 1.0) << sections[i].name << " on the " << compared[t]->name << " take";
}

// Changing the microphone model of a one-microphone program keeps its loudness
// (each colour is levelled on a guitar's long-term spectrum).
TEST_F (FactoryLevels, MicrophoneModelsKeepTheLoudness)
{
    ProgramRenderer renderer (rate);
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    const int program = FactoryPrograms::names().indexOf ("Studio A 1  MRT OM28");
    ASSERT_GE (program, 0);
    const auto microphones = BrakmoorChoices::microphones();

    std::printf ("\nLoudness against \"Original IR\", program %s (LU)\n%-14s", FactoryPrograms::name (program).toRawUTF8(), "");
    const auto compared = takesToCompare();
    for (const auto* take : compared)
        std::printf (" %7s", take->name);
    std::printf ("\n");
    std::vector<std::vector<double>> levels (compared.size());
    for (int m = 0; m < microphones.size(); ++m)
    {
        std::printf ("%-14s", microphones[m].toRawUTF8());
        for (size_t t = 0; t < compared.size(); ++t)
        {
            const auto out = renderer.render (program, { { "mic", (float) m } }, compared[t]->audio, tailSeconds);
            levels[t].push_back (integratedLoudness (out, rate));
            std::printf (" %+7.2f", levels[t].back() - levels[t].front());
        }
        std::printf ("\n");
    }
    for (size_t t = 0; t < compared.size(); ++t)
        EXPECT_LE (spreadOf (levels[t]).range(), 2.5) << compared[t]->name;
}
