/*
 * Checks that a preset can be found which makes a DI recording sound like a given reference, by
 * running the render and match tools as child programs and the ReferenceMatch engine in process.
 * The accuracy tests go through match: a reference is rendered from a known program, the match
 * tool writes a preset, the DI is rendered with it, and thirdOctaves measures what difference
 * remains. Those steps hand WAV and preset files to each other in a TempFolder, so their order is
 * fixed. Other tests cover the printed report, refused input, progress and cancelling.
 */
#include "DemoPerformance.h"
#include "RenderJob.h"
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"
#include "processor/ReferenceMatch.h"

#include "support/BuildKind.h"
#include "support/ParameterHost.h"
#include "support/ToolRuns.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // Each match renders the DI through all 64 programs: a few seconds of it, and
    // little more than the second of sound it needs under the sanitizers.
   #if defined (CORVANTIS_SANITIZER_BUILD)
    constexpr double sameDiSeconds = 1.2, shortDiSeconds = 1.2;
   #else
    // Both lengths must leave more than a second of sound after the 0.1 s before the performance
    // starts: 2.0 s leaves about 1.9 s.
    constexpr double sameDiSeconds = 5.0, shortDiSeconds = 2.0;
   #endif
    constexpr double otherDiSeconds = 8.0;   // two performances' spectra differ less over more of them

    ToolRun runTool (const char* tool, const juce::String& arguments, const TempFolder& folder)
    {
        return runProgram (tool, arguments, folder);
    }

    juce::String q (const juce::File& f) { return quoted (f); }

    juce::File writeAudio (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        return folder.write (name, makeWav (audio.getNumChannels(), rate, audio.getNumSamples(),
                                            [&audio] (int c, int i) { return audio.getSample (c, i); }));
    }

    // The first seconds of a performance of the demo's synthesized guitar.
    juce::AudioBuffer<float> performance (int variation, double rate, double seconds)
    {
        auto full = DemoPerformance::render (rate, variation);
        // Keeps the first channel and the leading samples, 240000 of them for 5 s at 48 kHz. The
        // render has to be at least as long as asked for, because setSize called this way does not
        // clear samples it adds.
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
        Recording r;
        r.audio = readWavFile (file, &r.rate);
        return r;
    }

    // Third-octave band levels from 100 Hz to 10 kHz (centres 1 kHz * 2^(k/3)) of the
    // long-term spectrum, channels' power averaged: the test's own measure.
    std::vector<double> thirdOctaves (const Recording& r)
    {
        // 16384 samples give bins of 48000 / 16384 = 2.93 Hz at 48 kHz, narrow enough for the
        // lowest band, about 23 Hz wide, to hold several of them.
        constexpr int order = 14, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2);
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        // Windows overlap by half, and samples at the end that do not fill a window are left out.
        // A recording shorter than 16384 samples yields no window and therefore no power in any
        // band.
        for (int c = 0; c < r.audio.getNumChannels(); ++c)
            for (int start = 0; start + size <= r.audio.getNumSamples(); start += size / 2)
            {
                for (int i = 0; i < size; ++i)
                    data[(size_t) i] = r.audio.getSample (c, start + i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
                // The transform works in place over 2 * size floats, so the second half still
                // holds the end of the previous window's spectrum and is cleared before the next
                // one.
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
            // A band reaches a sixth of an octave either way, rounded inwards to whole bins. At 48
            // kHz the lowest, centred on 99.2 Hz, runs from 88.4 to 111.4 Hz, which is bins 31 to
            // 38. The highest ends near 11.3 kHz, so the rate must be above twice that to stay
            // inside the power array.
            const int k0 = (int) std::ceil (centre / std::pow (2.0, 1.0 / 6.0) / binHz);
            const int k1 = (int) std::floor (centre * std::pow (2.0, 1.0 / 6.0) / binHz);
            double sum = 0;
            for (int b = k0; b <= k1; ++b)
                sum += power[(size_t) b];
            // Averages over the band's bins, so wide bands do not read higher for their width. The
            // tiny added term keeps the logarithm finite for silence, at -300 dB.
            levels.push_back (10.0 * std::log10 (sum / (k1 - k0 + 1) / r.rate + 1.0e-30));
        }
        return levels;
    }

    // The largest third-octave band difference, the mean difference taken out.
    double largestBandDifference (const Recording& a, const Recording& b)
    {
        const auto x = thirdOctaves (a), y = thirdOctaves (b);
        // The power was summed over windows and channels without dividing by their number, so a
        // longer recording reads higher by the same amount in each band. Taking out the mean
        // removes that and any plain gain: differences of 3, 3 and 6 dB have a mean of 4 and give
        // 2.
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
        // A program's list need not name the parameter; the caller then decides what its absence
        // counts as.
        for (const auto& t : FactoryPrograms::targets (program))
            if (juce::String (t.id) == id)
                return t.value;
        return otherwise;
    }

    // Two programs that blend the same guitars and colour them with the same microphone.
    bool sameGuitarsAndMicrophone (int a, int b)
    {
        const bool dual = target (a, "dual", 0) > 0.5f;
        // With a single guitar on both sides, extraIRB is not compared, so two programs that
        // differ just there still count as the same.
        return dual == (target (b, "dual", 0) > 0.5f) && target (a, "extraIR", 0) == target (b, "extraIR", 0)
               && (! dual || target (a, "extraIRB", 1) == target (b, "extraIRB", 1)) && target (a, "mic", 0) == target (b, "mic", 0);
    }

    // The starting values fail the tests' limits, so a step that did not deliver cannot pass as a
    // good match. The rank counts from 0.
    struct Matched
    {
        juce::var json;
        int rankOfProgram = -1;   // of the reference's program, or of one with its guitars and microphone
        double largestBandDb = 1.0e9;
        ToolRun run;
    };

    // Makes the reference from a DI through a program and settings with the render tool,
    // matches the DI to it, renders the DI with the preset written and compares.
    Matched match (const TempFolder& folder, const juce::File& di, const juce::File& referenceDi, int program,
                   const juce::String& settings)
    {
        // The file names are fixed, so a second call in the same folder works on the same paths
        // and the folder ends up with the last case's preset. Failures are recorded and the
        // function carries on, because it has to return a result.
        Matched m;
        const auto reference = folder.file ("reference.wav"), preset = folder.file ("matched.brakmoor"), rendered = folder.file ("matched.wav");
        const auto made = runTool (CORVANTIS_RENDER_TOOL, q (referenceDi) + " -q --float --no-tail -p " + juce::String (program) + " "
                                                              + settings + " -o " + q (reference), folder);
        EXPECT_EQ (made.exitCode, 0) << made.err;
        m.run = runTool (CORVANTIS_MATCH_TOOL, q (di) + " " + q (reference) + " -o " + q (preset) + " --json", folder);
        EXPECT_EQ (m.run.exitCode, 0) << m.run.err;
        m.json = juce::JSON::parse (m.run.out);
        // The position in the tool's list is taken as the rank, and the first fitting program
        // wins. If the output was not valid JSON there is no array, and the rank stays at -1.
        if (auto* programs = m.json["programs"].getArray())
            for (int i = 0; i < programs->size(); ++i)
                if (m.rankOfProgram < 0 && sameGuitarsAndMicrophone ((int) (*programs)[i]["index"], program))
                    m.rankOfProgram = i;
        // This renders the DI that was matched, not the one behind the reference, because the
        // preset was fitted to it.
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
        // A program that was not found has rank -1, which would slip through the upper limit
        // alone.
        EXPECT_GE (m.rankOfProgram, 0);
        EXPECT_LT (m.rankOfProgram, 3) << m.run.out;
        EXPECT_LE (m.largestBandDb, 1.5);
        EXPECT_EQ (m.json["preset"].toString(), folder.file ("matched.brakmoor").getFullPathName());
        EXPECT_EQ (m.json["programs"].size(), FactoryPrograms::numPrograms);
    }

    // The editor loads the preset as any other, with the equalizer on.
    BrakmoorProcessor processor;
    juce::String error;
    // The folder now holds the last case's preset: program 60 in the plain build, program 22 under
    // the sanitizers. Program 60's reference was made without equalizer settings, so eqOn being 1
    // there comes from the match itself.
    ASSERT_TRUE (processor.loadPreset (folder.file ("matched.brakmoor"), error)) << error;
    EXPECT_EQ (parameterValue (processor, "eqOn"), 1.0f);
    EXPECT_EQ (processor.getPresetName(), "matched");
}

// A reference of another performance, of another length and at another sample
// rate: the program (or one with its guitars and microphone) ranks in the top
// five, and the matched render lies within 3 dB in every third-octave band.
TEST (MatchTool, MatchesAReferenceOfAnotherPerformanceLengthAndRate)
{
    if (sanitizerBuild)
        GTEST_SKIP() << "a measurement of the match's accuracy on 8 s takes; the plain build makes it, this build checks the code";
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
        // The reference comes from the other take, 10 s at 44.1 kHz, while the DI being matched
        // stays the 8 s one at 48 kHz.
        const auto m = match (folder, di, other, c.program, c.settings);
        printFigure (variation == 1 ? "another take, 2 s longer, at 44.1 kHz" : "another phrase, 2 s longer, at 44.1 kHz", c, m);
        EXPECT_GE (m.rankOfProgram, 0);
        EXPECT_LT (m.rankOfProgram, 5) << m.run.out;
        EXPECT_LE (m.largestBandDb, 3.0);
    }
}

TEST (MatchTool, ReportsTheClosestProgramsAndTheResidual)
{
    TempFolder folder;
    const auto di = writeAudio (folder, "di.wav", performance (0, 48000.0, shortDiSeconds), 48000.0);
    const auto reference = folder.file ("reference.wav"), preset = folder.file ("matched.brakmoor");
    ASSERT_EQ (runTool (CORVANTIS_RENDER_TOOL, q (di) + " -q --float --no-tail -p 22 -o " + q (reference), folder).exitCode, 0);

    const auto r = runTool (CORVANTIS_MATCH_TOOL, q (di) + " " + q (reference) + " -o " + q (preset), folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    const auto lines = juce::StringArray::fromLines (r.out.trim());
    const int closest = lines.indexOf ("Closest programs (RMS difference of the spectra, loudness aligned):");
    ASSERT_GE (closest, 0) << r.out;
    // The report is read at fixed offsets from the heading: five programs, the equalizer, the
    // residual, then the file written, eight lines in all.
    ASSERT_GT (lines.size(), closest + 8) << r.out;
    EXPECT_TRUE (lines[closest + 1].trim().startsWith ("22  Studio A 7  TLR 414+MRT OM28")) << r.out;
    double previous = 0;
    for (int i = closest + 1; i <= closest + 5; ++i)
    {
        // Dropping the last three characters removes the unit, and what follows the last remaining
        // space is the number: a line ending in "7 1.25 dB" gives 1.25.
        const double distance = lines[i].trimEnd().dropLastCharacters (3).fromLastOccurrenceOf (" ", false, false).getDoubleValue();
        EXPECT_GE (distance, previous) << lines[i];
        EXPECT_TRUE (lines[i].endsWith (" dB")) << lines[i];
        previous = distance;
    }
    EXPECT_TRUE (lines[closest + 6].startsWith ("Equalizer fitted to program 22: low cut ")) << r.out;
    EXPECT_TRUE (lines[closest + 7].startsWith ("Residual after the fit: ")) << r.out;
    EXPECT_EQ (lines[closest + 8], "Wrote " + preset.getFullPathName());
    EXPECT_TRUE (preset.existsAsFile());
}

TEST (MatchTool, RefusesWhatItCannotMatchAndWritesNothing)
{
    const double rate = 48000.0;
    const auto guitar = performance (0, rate, 3.0);
    // Builds a mono buffer as long as the guitar take, 3 s, from a function of the sample index
    // and the guitar's sample there.
    const auto shaped = [&guitar] (const std::function<float (int, float)>& f) {
        juce::AudioBuffer<float> out (1, guitar.getNumSamples());
        for (int i = 0; i < out.getNumSamples(); ++i)
            out.setSample (0, i, f (i, guitar.getSample (0, i)));
        return out;
    };
    std::mt19937 random (4);
    std::normal_distribution<float> gaussian;
    const auto silence = shaped ([] (int, float) { return 0.0f; });
    // With a gain of 6, samples beyond 1/6 of full scale, about 0.167, are flattened at the limit.
    const auto clipped = shaped ([] (int, float x) { return juce::jlimit (-1.0f, 1.0f, 6.0f * x); });
    const auto sine = shaped ([rate] (int i, float) { return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate); });
    // Full scale lies ten standard deviations away, so the noise is neither silent nor clipping
    // and has to be refused for its spectrum.
    const auto noise = shaped ([&] (int, float) { return 0.1f * gaussian (random); });
    auto blip = guitar;   // the performance starts after 0.1 s
    // Half a second less the 0.1 s before the playing leaves the 0.4 s that the expected message
    // names.
    blip.setSize (1, (int) (0.5 * rate), true);

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>* di;
        const juce::AudioBuffer<float>* reference;
        const char* message;
    };
    const Case cases[] = {
        { "silent reference", &guitar, &silence, "The reference is silent." },
        { "clipping reference", &guitar, &clipped, "The reference clips at " },
        { "a sine", &guitar, &sine, "The reference has too little guitar-like energy" },
        { "white noise", &guitar, &noise, "The reference has too little guitar-like energy" },
        { "half a second", &guitar, &blip, "The reference holds only 0.4 s of sound; give at least 1 s." },
        { "silent DI", &silence, &guitar, "The DI is silent." },
        { "clipping DI", &clipped, &guitar, "The DI clips at " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new folder for each case makes the count at the end exact: the DI and the reference
        // are the two entries, and a third would be a preset left behind by a refused match.
        TempFolder folder;
        const auto di = writeAudio (folder, "di.wav", *c.di, rate);
        const auto reference = writeAudio (folder, "reference.wav", *c.reference, rate);
        const auto r = runTool (CORVANTIS_MATCH_TOOL, q (di) + " " + q (reference) + " -o " + q (folder.file ("m.brakmoor")), folder);
        EXPECT_EQ (r.exitCode, 1);
        EXPECT_TRUE (r.err.contains (c.message)) << r.err;
        EXPECT_EQ (r.err.trim().indexOfChar ('\n'), -1) << r.err;
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "a file was written";
    }

    // Arguments it refuses before reading anything.
    TempFolder folder;
    // The guitar take serves as DI and reference, so in these rows it is the arguments that are
    // wrong and not the sound.
    const auto di = writeAudio (folder, "di.wav", guitar, rate);
    const struct { juce::String arguments; const char* message; } wrong[] = {
        { q (di) + " " + q (di) + " -o " + q (folder.file ("m.wav")), "the output must be a .brakmoor preset file" },
        { q (di) + " -o " + q (folder.file ("m.brakmoor")), "give the DI recording and the reference recording" },
        { q (di) + " " + q (folder.file ("none.wav")) + " -o " + q (folder.file ("m.brakmoor")), "input file not found" },
        { q (di) + " " + q (di) + " -o " + q (folder.file ("no/such/m.brakmoor")), "the output folder does not exist" },
        { q (di) + " " + q (di), "give the preset to write with -o MATCHED.brakmoor" },
        { q (di) + " " + q (di) + " --fast -o " + q (folder.file ("m.brakmoor")), "unknown option --fast" },
    };
    for (const auto& w : wrong)
    {
        const auto r = runTool (CORVANTIS_MATCH_TOOL, w.arguments, folder);
        EXPECT_EQ (r.exitCode, 1) << w.arguments;
        EXPECT_TRUE (r.err.contains (w.message)) << r.err;
    }
    // The DI is the one entry. This also shows that the missing output folder "no" was not created
    // on the way to the refusal.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The engine as a window would run it: progress that only grows and ends at 1, and
// a cancel that stops it early, leaving the result as it was.
TEST (ReferenceMatch, ReportsProgressAndStopsWhenCancelled)
{
    ReferenceMatch::Recording di { performance (0, 48000.0, shortDiSeconds), 48000.0 }, reference;
    {
        BrakmoorProcessor processor;
        RenderJob job;
        job.program = 22;
        juce::String error;
        ASSERT_TRUE (job.run (processor, di.audio, di.sampleRate, reference.audio, error)) << error;
    }

    std::vector<double> seen;
    ReferenceMatch::Settings settings;
    // The callback appends to seen by reference, so seen must outlive the run. The sorted check
    // further down allows equal neighbours but no step back.
    settings.progress = [&seen] (double f) { seen.push_back (f); };
    ReferenceMatch::Result result;
    juce::String error;
    ASSERT_TRUE (ReferenceMatch::run (di, reference, settings, result, error)) << error;
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_EQ (seen.back(), 1.0);
    EXPECT_EQ (result.programs.size(), (size_t) FactoryPrograms::numPrograms);
    EXPECT_EQ (result.program, result.programs.front().program);

    // The values are the whole state: applied to a processor they give it the
    // program and the equalizer, and the program's output with the equalizer's
    // level made up on top.
    BrakmoorProcessor processor;
    ReferenceMatch::apply (result, processor);
    for (const auto& t : FactoryPrograms::targets (result.program))
    {
        if (juce::String (t.id) != "output")
        {
            EXPECT_NEAR (parameterValue (processor, t.id), t.value, 1.0e-3) << t.id;
        }
    }
    EXPECT_NEAR (parameterValue (processor, "output"), FactoryPrograms::outputTrim[result.program], 6.0);
    EXPECT_EQ (parameterValue (processor, "eqOn"), 1.0f);

    // The flag is handed over by pointer and must outlive the run. It is raised from inside the
    // progress callback at the first report above 0.1, so the run is cancelled once it is under
    // way, not before it starts.
    std::atomic<bool> cancel { false };
    settings.cancel = &cancel;
    settings.progress = [&cancel] (double f) { if (f > 0.1) cancel = true; };
    ReferenceMatch::Result untouched;
    // A marker set by hand: if the cancelled run wrote its residual into the result, the -1.0
    // would be gone.
    untouched.residualDb = -1.0;
    EXPECT_FALSE (ReferenceMatch::run (di, reference, settings, untouched, error));
    EXPECT_EQ (error, "Cancelled.");
    EXPECT_EQ (untouched.residualDb, -1.0);
    EXPECT_TRUE (untouched.programs.empty());
}
