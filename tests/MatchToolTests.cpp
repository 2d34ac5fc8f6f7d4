#include "DemoPerformance.h"
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"
#include "processor/ReferenceMatch.h"

#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sys/wait.h>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // Each match renders the DI through all 64 programs: a few seconds of it.
   #if defined (CORVANTIS_SANITIZER_BUILD)
    constexpr double sameDiSeconds = 2.0;
   #else
    constexpr double sameDiSeconds = 5.0;
   #endif
    constexpr double otherDiSeconds = 8.0;   // two performances' spectra differ less over more of them

    struct Run
    {
        int exitCode;
        juce::String out, err;
    };

    Run runTool (const char* tool, const juce::String& arguments, const TempFolder& folder)
    {
        const auto out = folder.get().getSiblingFile (folder.get().getFileName() + "-stdout.txt");
        const auto err = folder.get().getSiblingFile (folder.get().getFileName() + "-stderr.txt");
        const auto command = juce::String (tool).quoted() + " " + arguments + " >" + out.getFullPathName().quoted() + " 2>"
                             + err.getFullPathName().quoted() + " </dev/null";
        const int status = std::system (command.toRawUTF8());
        Run r { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
        out.deleteFile();
        err.deleteFile();
        return r;
    }

    juce::String q (const juce::File& f) { return f.getFullPathName().quoted(); }

    juce::File writeAudio (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        return folder.write (name, makeWav (audio.getNumChannels(), rate, audio.getNumSamples(),
                                            [&audio] (int c, int i) { return audio.getSample (c, i); }));
    }

    // The first seconds of a performance of the demo's synthesized guitar.
    juce::AudioBuffer<float> performance (int variation, double rate, double seconds)
    {
        auto full = DemoPerformance::render (rate, variation);
        full.setSize (1, (int) (seconds * rate), true);
        return full;
    }

    struct Recording
    {
        juce::AudioBuffer<float> audio;
        double rate = 0;
    };

    Recording readAudio (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        Recording r;
        if (reader != nullptr)
        {
            r.rate = reader->sampleRate;
            r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&r.audio, 0, r.audio.getNumSamples(), 0, true, true);
        }
        return r;
    }

    // Third-octave band levels from 100 Hz to 10 kHz (centres 1 kHz * 2^(k/3)) of the
    // long-term spectrum, channels' power averaged: the test's own measure.
    std::vector<double> thirdOctaves (const Recording& r)
    {
        constexpr int order = 14, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2);
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        for (int c = 0; c < r.audio.getNumChannels(); ++c)
            for (int start = 0; start + size <= r.audio.getNumSamples(); start += size / 2)
            {
                for (int i = 0; i < size; ++i)
                    data[(size_t) i] = r.audio.getSample (c, start + i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
                std::fill (data.begin() + size, data.end(), 0.0f);
                fft.performRealOnlyForwardTransform (data.data(), true);
                for (size_t k = 0; k < power.size(); ++k)
                    power[k] += (double) data[2 * k] * data[2 * k] + (double) data[2 * k + 1] * data[2 * k + 1];
            }
        const double binHz = r.rate / size;
        std::vector<double> levels;
        for (int k = -10; k <= 10; ++k)
        {
            const double centre = 1000.0 * std::pow (2.0, k / 3.0);
            const int k0 = (int) std::ceil (centre / std::pow (2.0, 1.0 / 6.0) / binHz);
            const int k1 = (int) std::floor (centre * std::pow (2.0, 1.0 / 6.0) / binHz);
            double sum = 0;
            for (int b = k0; b <= k1; ++b)
                sum += power[(size_t) b];
            levels.push_back (10.0 * std::log10 (sum / (k1 - k0 + 1) / r.rate + 1.0e-30));
        }
        return levels;
    }

    // The largest third-octave band difference, the mean difference taken out.
    double largestBandDifference (const Recording& a, const Recording& b)
    {
        const auto x = thirdOctaves (a), y = thirdOctaves (b);
        double mean = 0;
        for (size_t i = 0; i < x.size(); ++i)
            mean += (x[i] - y[i]) / (double) x.size();
        double largest = 0;
        for (size_t i = 0; i < x.size(); ++i)
            largest = std::max (largest, std::abs (x[i] - y[i] - mean));
        return largest;
    }

    float target (int program, const char* id, float otherwise)
    {
        for (const auto& t : FactoryPrograms::targets (program))
            if (juce::String (t.id) == id)
                return t.value;
        return otherwise;
    }

    // Two programs that blend the same guitars and colour them with the same microphone.
    bool sameGuitarsAndMicrophone (int a, int b)
    {
        const bool dual = target (a, "dual", 0) > 0.5f;
        return dual == (target (b, "dual", 0) > 0.5f) && target (a, "extraIR", 0) == target (b, "extraIR", 0)
               && (! dual || target (a, "extraIRB", 1) == target (b, "extraIRB", 1)) && target (a, "mic", 0) == target (b, "mic", 0);
    }

    struct Matched
    {
        juce::var json;
        int rankOfProgram = -1;   // of the reference's program, or of one with its guitars and microphone
        double largestBandDb = 1.0e9;
        Run run;
    };

    // Makes the reference from a DI through a program and settings with the render tool,
    // matches the DI to it, renders the DI with the preset written and compares.
    Matched match (const TempFolder& folder, const juce::File& di, const juce::File& referenceDi, int program,
                   const juce::String& settings)
    {
        Matched m;
        const auto reference = folder.file ("reference.wav"), preset = folder.file ("matched.brakmoor"), rendered = folder.file ("matched.wav");
        const auto made = runTool (CORVANTIS_RENDER_TOOL, q (referenceDi) + " -q --float --no-tail -p " + juce::String (program) + " "
                                                              + settings + " -o " + q (reference), folder);
        EXPECT_EQ (made.exitCode, 0) << made.err;
        m.run = runTool (CORVANTIS_MATCH_TOOL, q (di) + " " + q (reference) + " -o " + q (preset) + " --json", folder);
        EXPECT_EQ (m.run.exitCode, 0) << m.run.err;
        m.json = juce::JSON::parse (m.run.out);
        if (auto* programs = m.json["programs"].getArray())
            for (int i = 0; i < programs->size(); ++i)
                if (m.rankOfProgram < 0 && sameGuitarsAndMicrophone ((int) (*programs)[i]["index"], program))
                    m.rankOfProgram = i;
        const auto again = runTool (CORVANTIS_RENDER_TOOL, q (di) + " -q --float --no-tail --preset " + q (preset) + " -o " + q (rendered), folder);
        EXPECT_EQ (again.exitCode, 0) << again.err;
        m.largestBandDb = largestBandDifference (readAudio (rendered), readAudio (reference));
        return m;
    }

    struct Case
    {
        int program;
        const char* settings;
    };

    void printFigure (const char* what, const Case& c, const Matched& m)
    {
        std::cout << "[ figure   ] " << what << ", program " << c.program << " " << c.settings << ": rank "
                  << m.rankOfProgram + 1 << ", best " << m.json["programs"][0]["index"].toString() << ", residual "
                  << m.json["residual_db"].toString() << " dB RMS, largest third-octave band " << juce::String (m.largestBandDb, 2)
                  << " dB" << std::endl;
    }
}

// A reference made from the same DI through a factory program and an equalizer
// within reach: the program (or one with its guitars and microphone) ranks in the
// top three, and the matched render lies within 1.5 dB of the reference in every
// third-octave band from 100 Hz to 10 kHz.
TEST (MatchTool, FindsTheProgramAndEqualizerOfAReferenceFromTheSameDI)
{
    TempFolder folder;
    const auto di = writeAudio (folder, "di.wav", performance (0, 48000.0, sameDiSeconds), 48000.0);
    const Case cases[] = {
        { 22, "--set eqOn=on --set midGain=4 --set midFreq=1500 --set highGain=-3" },
        { 5, "--set eqOn=on --set lowGain=-4 --set bassFreq=200 --set presenceGain=3 --set presenceFreq=4000 --set presenceQ=2" },
        { 41, "--set notchOn=on --set notchFreq=250 --set notchDepth=10 --set notchQ=6 --set eqOn=on --set highGain=2" },
        { 60, "" },
    };
   #if defined (CORVANTIS_SANITIZER_BUILD)
    const int count = 1;
   #else
    const int count = (int) std::size (cases);
   #endif
    for (int i = 0; i < count; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE ("program " + juce::String (c.program) + " " + c.settings);
        const auto m = match (folder, di, di, c.program, c.settings);
        printFigure ("same DI", c, m);
        EXPECT_GE (m.rankOfProgram, 0);
        EXPECT_LT (m.rankOfProgram, 3) << m.run.out;
        EXPECT_LE (m.largestBandDb, 1.5);
        EXPECT_EQ (m.json["preset"].toString(), folder.file ("matched.brakmoor").getFullPathName());
        EXPECT_EQ (m.json["programs"].size(), FactoryPrograms::numPrograms);
    }

    // The editor loads the preset as any other, with the equalizer on.
    BrakmoorProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.loadPreset (folder.file ("matched.brakmoor"), error)) << error;
    EXPECT_EQ (parameterValue (processor, "eqOn"), 1.0f);
    EXPECT_EQ (processor.getPresetName(), "matched");
}

// A reference of another performance, of another length and at another sample
// rate: the program (or one with its guitars and microphone) ranks in the top
// five, and the matched render lies within 3 dB in every third-octave band.
TEST (MatchTool, MatchesAReferenceOfAnotherPerformanceLengthAndRate)
{
   #if defined (CORVANTIS_SANITIZER_BUILD)
    GTEST_SKIP() << "a measurement of the match's accuracy on 8 s takes; the plain build makes it, this build checks the code";
   #endif
    TempFolder folder;
    const auto di = writeAudio (folder, "di.wav", performance (0, 48000.0, otherDiSeconds), 48000.0);
    struct Other
    {
        int variation;   // 1: another take of the same song, 2: with another phrase too
        Case c;
    };
    const Other cases[] = {
        { 1, { 22, "--set eqOn=on --set midGain=4 --set midFreq=1500 --set highGain=-3" } },
        { 2, { 41, "--set eqOn=on --set lowGain=3 --set presenceGain=-4 --set presenceFreq=2500" } },
    };
    for (const auto& [variation, c] : cases)
    {
        SCOPED_TRACE ("performance " + juce::String (variation) + ", program " + juce::String (c.program) + " " + c.settings);
        const auto other = writeAudio (folder, "other.wav", performance (variation, 44100.0, otherDiSeconds + 2.0), 44100.0);
        const auto m = match (folder, di, other, c.program, c.settings);
        printFigure (variation == 1 ? "another take, 2 s longer, at 44.1 kHz" : "another phrase, 2 s longer, at 44.1 kHz", c, m);
        EXPECT_GE (m.rankOfProgram, 0);
        EXPECT_LT (m.rankOfProgram, 5) << m.run.out;
        EXPECT_LE (m.largestBandDb, 3.0);
    }
}
