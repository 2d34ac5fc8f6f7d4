/*
 * Runs the built render tool as a user would and checks its exit code, its messages and the WAV
 * files it leaves. Most tests write small inputs into a TempFolder, call runTool() and read the
 * result back with readWav(). Renders in the tool's own process are compared with renders through
 * the VST3 bundle, and batch renders with single ones. The latency test instead calls RenderJob
 * directly with a small delay processor. Several tests end by counting the files in the folder, so
 * a new fixture there changes the expected number.
 */
#include "RenderJob.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include "support/ParameterHost.h"
#include "support/ToolRuns.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    ToolRun runTool (const juce::String& arguments, const TempFolder& folder)
    {
        return runProgram (CORVANTIS_RENDER_TOOL, arguments, folder);
    }

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, hence release(); the true argument has the stream
        // deleted if it cannot be read as WAV. The result is null in that case, so callers check
        // it before use.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::AudioBuffer<float> readWav (const juce::File& file) { return readWavFile (file); }

    juce::String q (const juce::File& f) { return f.getFullPathName().quoted(); }

    // The channel is ignored, so a stereo input made from this carries the same signal on both
    // sides.
    float pluckedTone (int, int i) { return 0.4f * std::sin (0.02f * (float) i) * std::exp (-(float) i / 20000.0f); }
}

TEST (RenderTool, DemoRendersAStereo24BitWav)
{
    TempFolder folder;
    const auto output = folder.file ("demo.wav");
    const auto r = runTool ("--demo -q -o " + q (output), folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains (output.getFullPathName()));
    // The demo plays through a stereo factory program and says which.
    EXPECT_TRUE (r.out.contains ("through program 22, \"Studio A 7  TLR 414+MRT OM28\"")) << r.out;

    auto reader = openWav (output);
    // Stops the test on a null reader, which the lines below would otherwise dereference.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);
    EXPECT_GT (reader->lengthInSamples, 10 * 48000);

    const auto audio = readWav (output);
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.01f);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0f);

    // Really stereo: the side signal carries a good part of the energy (the mono
    // defaults give none; a near-mono pair about -21 dB).
    double mid = 0.0, side = 0.0;
    // Sums the energy of left plus right and of left minus right. The usual factor of one half is
    // left out because it cancels in the ratio.
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double l = audio.getSample (0, i), rr = audio.getSample (1, i);
        mid += (l + rr) * (l + rr);
        side += (l - rr) * (l - rr);
    }
    // If the right channel were the left at half level, the ratio would be 0.25 / 2.25, or -9.5
    // dB, and pass; at 0.7 of the level it would be 0.09 / 2.89, or -15 dB, and fail.
    EXPECT_GT (10.0 * std::log10 (side / mid), -12.0);
}

TEST (RenderTool, ListsProgramsAndParameters)
{
    TempFolder folder;
    const auto programs = runTool ("--list-programs", folder);
    ASSERT_EQ (programs.exitCode, 0);
    juce::StringArray lines;
    // The trailing line break is trimmed first, so the number of lines is the number of entries.
    lines.addLines (programs.out.trim());
    ASSERT_EQ (lines.size(), 64);
    EXPECT_EQ (lines[0].trim(), "0  Bedroom 1  MRT 000");

    const auto parameters = runTool ("--list-parameters", folder);
    ASSERT_EQ (parameters.exitCode, 0);
    lines.clear();
    lines.addLines (parameters.out.trim());
    EXPECT_EQ (lines.size(), 73);
    EXPECT_TRUE (lines[2].startsWith ("input"));
}

TEST (RenderTool, InProcessAndHostedBundleRenderTheSameSamples)
{
    TempFolder folder;
    const auto input = folder.write ("take.wav", makeWav (1, 44100, 44100, pluckedTone));
    const auto a = folder.file ("in-process.wav"), b = folder.file ("hosted.wav");
    // Both runs get this same text, so the route through the bundle is the one thing that differs
    // between them.
    const juce::String settings = " -q --float --program 12 --set reverbOn=1 --set input=-3 --set drive=9 --set preampOn=1";

    const auto first = runTool (q (input) + " -o " + q (a) + settings, folder);
    ASSERT_EQ (first.exitCode, 0) << first.err;
    const auto second = runTool (q (input) + " -o " + q (b) + settings + " --vst3 " + juce::String (CORVANTIS_VST3_BUNDLE).quoted(), folder);
    ASSERT_EQ (second.exitCode, 0) << second.err;

    const auto x = readWav (a), y = readWav (b);
    ASSERT_EQ (x.getNumChannels(), 2);
    // The lengths must agree before the samples are compared, because the loop below runs to the
    // length of x and indexes y with it.
    ASSERT_EQ (x.getNumSamples(), y.getNumSamples());
    EXPECT_GT (x.getNumSamples(), 44100);   // the reverb tail follows the input
    EXPECT_GT (x.getRMSLevel (0, 0, 44100), 0.001f);
    // ASSERT stops at the first sample that differs; EXPECT could print a failure for each of tens
    // of thousands.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < x.getNumSamples(); ++i)
            ASSERT_NEAR (x.getSample (c, i), y.getSample (c, i), 1e-6f) << c << ":" << i;
}

namespace
{
    // A processor that reports 100 samples of latency and delays by exactly that.
    struct LatentDelay : BareProcessor
    {
        LatentDelay() : BareProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                  .withOutput ("Out", juce::AudioChannelSet::stereo())) {}
        // Announces the latency and empties the delay line, so that a run starts from silence.
        void prepareToPlay (double, int) override { setLatencySamples (100); line.assign (100 * 2, 0.0f); index = 0; }
        void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
        {
            // The swap hands out the sample stored 100 frames ago and puts the new one in its
            // place. A sample at frame 250 goes into slot 50 and comes out at frame 350, when the
            // index is back at 50. The index lives on between calls, so the delay does not depend
            // on the block size.
            for (int i = 0; i < b.getNumSamples(); ++i, index = (index + 1) % 100)
                for (int c = 0; c < 2; ++c)
                    std::swap (line[(size_t) (index * 2 + c)], *b.getWritePointer (c, i));
        }
        // Accepts whatever layout is asked for, but processBlock() touches two channels, so the
        // buffer must have at least two.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

        // 100 frames of two channels, interleaved: channel c of frame n is at n * 2 + c.
        std::vector<float> line;
        int index = 0;
    };
}

TEST (RenderTool, LatencyIsCompensatedLikeAnExport)
{
    LatentDelay delay;
    juce::AudioBuffer<float> input (2, 1000);
    input.clear();
    input.setSample (0, 250, 1.0f);
    input.setSample (1, 250, 1.0f);

    RenderJob job;
    // The 100 samples of latency are no multiple of 64, so the compensation has to begin in the
    // middle of a block.
    job.blockSize = 64;
    juce::AudioBuffer<float> output;
    juce::String error;
    ASSERT_TRUE (job.run (delay, input, 48000.0, output, error)) << error;
    // To return as many samples as went in, the job has to feed the delay 100 more and drop the
    // first 100 it gives.
    ASSERT_EQ (output.getNumSamples(), 1000);
    for (int c = 0; c < 2; ++c)
    {
        // The pulse leaves the processor at 350 and must be back at 250 in the output. The two
        // silent ranges, 0 to 249 and 251 to 999, cover all the other samples, so a smeared or
        // doubled pulse fails too.
        EXPECT_FLOAT_EQ (output.getSample (c, 250), 1.0f);
        EXPECT_FLOAT_EQ (output.getMagnitude (c, 0, 250), 0.0f);
        EXPECT_FLOAT_EQ (output.getMagnitude (c, 251, 749), 0.0f);
    }
}

TEST (RenderTool, BadInputGivesOneLineAndNoFile)
{
    TempFolder folder;
    const auto good = folder.write ("good.wav", makeWav (2, 48000, 4800, pluckedTone));
    const auto garbage = folder.write ("garbage.wav", juce::MemoryBlock ("not a wav file at all", 21));
    // An ordinary file whose name is used as a folder in the "output below a file" case.
    folder.write ("file", juce::MemoryBlock ("x", 1));
    const auto out = folder.file ("out.wav");

    // The label is printed when a case fails; the expected text is a part of the message on
    // standard error.
    struct Case { const char* what; juce::String args; const char* expect; };
    const Case cases[] = {
        { "missing input", q (folder.file ("nope.wav")) + " -o " + q (out), "input file not found" },
        { "unreadable input", q (garbage) + " -o " + q (out), "cannot read" },
        { "unknown option", q (good) + " --loud -o " + q (out), "unknown option --loud" },
        { "unknown program", q (good) + " --program 64 -o " + q (out), "no factory program 64" },
        { "unknown program name", q (good) + " --program Attic -o " + q (out), "no factory program named" },
        { "unknown parameter", q (good) + " --set volume=3 -o " + q (out), "unknown parameter ID \"volume\"" },
        { "not a number", q (good) + " --set input=loud -o " + q (out), "not a number" },
        { "value out of range", q (good) + " --set input=40 -o " + q (out), "must lie from -24 to 24" },
        { "output folder missing", q (good) + " -o " + q (folder.file ("no/such/dir/out.wav")), "does not exist" },
        { "output below a file", q (good) + " -o " + q (folder.file ("file/out.wav")), "does not exist" },
        { "missing preset", q (good) + " --preset " + q (folder.file ("none.brakmoor")) + " -o " + q (out), "preset file not found" },
    };

    for (const auto& c : cases)
    {
        const auto r = runTool (c.args, folder);
        EXPECT_NE (r.exitCode, 0) << c.what;
        EXPECT_TRUE (r.err.contains (c.expect)) << c.what << ": " << r.err;
        // Once the final line break is trimmed, no other may be left: the message has to fit on
        // one line.
        EXPECT_EQ (r.err.trim().indexOfChar ('\n'), -1) << c.what << ": " << r.err;
        EXPECT_FALSE (out.exists()) << c.what;
    }

    // Nothing but the fixtures is left behind: no partial or temporary output.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 3);
}

namespace
{
    // Energy of the difference relative to the reference's, in dB.
    double residualDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
    {
        // Equal buffers give -300 instead of the logarithm of zero. The other buffer must be at
        // least as large as the reference, and the reference must not be silent, since its energy
        // is the divisor; the caller checks both first.
        double energy = 0.0, difference = 0.0;
        for (int c = 0; c < reference.getNumChannels(); ++c)
            for (int i = 0; i < reference.getNumSamples(); ++i)
            {
                const double r = reference.getSample (c, i);
                const double d = r - other.getSample (c, i);
                energy += r * r;
                difference += d * d;
            }
        return difference > 0.0 ? 10.0 * std::log10 (difference / energy) : -300.0;
    }
}

// Programs, presets and settings in any mix reach the bundle in the order given
// and stay: a host sets its parameters after the program it chose.
TEST (RenderTool, ProgramPresetAndSettingsNullAgainstTheBundle)
{
    TempFolder folder;
    const auto input = folder.write ("take.wav", makeWav (1, 48000, 24000, pluckedTone));
    const auto preset = folder.file ("Warm Room.brakmoor");
    {
        // The preset differs from its program in three parameters, so a render that restored the
        // program alone would not pass for the preset.
        BrakmoorProcessor p;
        p.setCurrentProgram (20);
        setParameter (p, "compOn", 1.0f);
        setParameter (p, "threshold", -30.0f);
        setParameter (p, "output", -3.0f);
        juce::String error;
        ASSERT_TRUE (p.savePreset (preset, error)) << error;
    }

    // The order within a case matters: where a program follows the preset it replaces what the
    // preset set, and the settings come on top of both.
    const juce::String cases[] = {
        "-p 16 --set extraIR=6",
        "-p 0",
        "--program 12 --set extraIR=6 --set mic=2 --set early=50",
        "--preset " + q (preset) + " --set input=-4",
        "--preset " + q (preset) + " -p 45 --set dual=0 --set irMix=20",
        "-p \"Chapel 3  MRT OM28\" --set space=2 --set pos1=-40",
    };

    const auto a = folder.file ("in-process.wav"), b = folder.file ("hosted.wav");
    for (const auto& settings : cases)
    {
        SCOPED_TRACE (settings.toStdString());
        const auto common = q (input) + " -q --float --no-tail " + settings;
        const auto first = runTool (common + " -o " + q (a), folder);
        ASSERT_EQ (first.exitCode, 0) << first.err;
        const auto second = runTool (common + " -o " + q (b) + " --vst3 " + juce::String (CORVANTIS_VST3_BUNDLE).quoted(), folder);
        ASSERT_EQ (second.exitCode, 0) << second.err;

        const auto x = readWav (a), y = readWav (b);
        // Checked before residualDb(), which reads the second buffer at the positions of the
        // first.
        ASSERT_EQ (x.getNumSamples(), y.getNumSamples());
        ASSERT_GT (x.getRMSLevel (0, 0, x.getNumSamples()), 0.001f);
        // At -90 dB the difference holds a billionth of the energy of the render, about 1/31600 in
        // amplitude.
        EXPECT_LT (residualDb (x, y), -90.0);
    }
}

// A 24-bit render that goes beyond full scale is still written, with the count
// of clipped samples, the true peak and a way out; the suggestion works.
TEST (RenderTool, ClippingIntegerRenderIsReported)
{
    TempFolder folder;
    // -3 dB is a factor of about 0.71. With the 6 dB of input gain the signal can pass full scale
    // by some 3 dB, if the rest of the chain leaves the level alone.
    const float peak = juce::Decibels::decibelsToGain (-3.0f);
    const auto input = folder.write ("hot.wav", makeWav (1, 48000, 24000, [peak] (int, int i)
    {
        return peak * std::sin (0.03f * (float) i) * std::exp (-(float) i / 12000.0f);
    }));
    const auto out = folder.file ("out.wav"), reference = folder.file ("float.wav");
    const auto common = q (input) + " -q --no-tail --set input=6";

    // The float render comes first because it keeps values beyond 1.0. It gives the number of
    // samples the 24-bit file has to clip, and its peak.
    const auto floatRun = runTool (common + " --float -o " + q (reference), folder);
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.err;
    EXPECT_FALSE (floatRun.err.contains ("clipped")) << floatRun.err;
    const auto unclipped = readWav (reference);
    int beyond = 0;
    // Both channels are counted, so the number in the warning is one of samples and not of frames.
    for (int c = 0; c < unclipped.getNumChannels(); ++c)
        for (int i = 0; i < unclipped.getNumSamples(); ++i)
            beyond += std::abs (unclipped.getSample (c, i)) > 1.0f ? 1 : 0;
    // If a change in the processing made the render quieter, the checks below would have nothing
    // to test.
    ASSERT_GT (beyond, 0) << "the fixture must clip";

    const auto clipped = runTool (common + " -o " + q (out), folder);
    ASSERT_EQ (clipped.exitCode, 0) << clipped.err;
    EXPECT_TRUE (out.existsAsFile());
    EXPECT_TRUE (clipped.err.contains ("warning: " + juce::String (beyond) + " samples clipped in the 24-bit file")) << clipped.err;
    EXPECT_TRUE (clipped.out.contains (juce::String (beyond) + " samples clipped")) << clipped.out;
    EXPECT_TRUE (clipped.err.contains ("--float")) << clipped.err;

    // getFloatValue() reads the number after the label and ignores the text behind it.
    const auto samplePeak = clipped.err.fromFirstOccurrenceOf ("sample peak ", false, false).getFloatValue();
    const auto truePeak = clipped.err.fromFirstOccurrenceOf ("true peak ", false, false).getFloatValue();
    const float measured = juce::Decibels::gainToDecibels (unclipped.getMagnitude (0, unclipped.getNumSamples()));
    EXPECT_NEAR (samplePeak, measured, 0.01f) << clipped.err;
    // The true peak also looks between the samples, so it cannot lie below the sample peak. The 3
    // dB above it leave room for the signal without accepting a wild value.
    EXPECT_GE (truePeak, samplePeak) << clipped.err;
    EXPECT_LT (truePeak, samplePeak + 3.0f) << clipped.err;

    // Takes everything after "--set output=", so the suggested value has to be the last thing in
    // the message. It goes into the next command as it stands.
    const auto suggested = clipped.err.fromFirstOccurrenceOf ("--set output=", false, false).trim();
    ASSERT_TRUE (suggested.isNotEmpty()) << clipped.err;
    // The same render with the suggested output level, written over the clipped file, must come
    // out without the warning.
    const auto fixed = runTool (common + " --set output=" + suggested + " -o " + q (out), folder);
    ASSERT_EQ (fixed.exitCode, 0) << fixed.err;
    EXPECT_FALSE (fixed.err.contains ("clipped")) << fixed.err;
    EXPECT_LE (readWav (out).getMagnitude (0, readWav (out).getNumSamples()), 1.0f);
}

TEST (RenderTool, NeverOverwritesItsInputWhateverPathNamesIt)
{
    TempFolder folder;
    const auto take = folder.write ("take.wav", makeWav (1, 48000.0, 4800, pluckedTone, 16));
    // The full contents are kept, so a refusal that came after the file had been touched would
    // show up below.
    const auto before = take.loadFileAsString();
    ASSERT_TRUE (take.createSymbolicLink (folder.file ("link.wav"), true));
    // The folder has to exist for the path sub/../take.wav to resolve.
    folder.file ("sub").createDirectory();
    const auto preset = folder.file ("p.brakmoor");

    // The take is named in four ways: by the same path, by a link as the output, by a link as the
    // input, and by a path with ".." in it. Comparing the paths as text would catch the first
    // alone.
    const juce::String sameFile[] = {
        q (take) + " -o " + q (take),
        q (take) + " -o " + q (folder.file ("link.wav")),
        q (folder.file ("link.wav")) + " -o " + q (take),
        "-o " + q (take) + " " + (folder.get().getFullPathName() + "/sub/../take.wav").quoted(),
    };
    for (const auto& arguments : sameFile)
    {
        const auto r = runTool (arguments, folder);
        EXPECT_EQ (r.exitCode, 1) << arguments;
        EXPECT_TRUE (r.err.contains ("is the input file")) << r.err;
        EXPECT_EQ (take.loadFileAsString(), before) << arguments;
    }
    // Only the take, the link and the folder: nothing was written beside them.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
    EXPECT_FALSE (preset.exists());
}

TEST (RenderTool, CutShortInputRendersWhatItHoldsAndSaysSo)
{
    TempFolder folder;
    // A 2 s take whose file ends after 0.5 s, its header still promising 2 s.
    const auto whole = makeWav (1, 48000.0, 96000, pluckedTone, 16);
    // A quarter of 192044 bytes is 48011: the 44 bytes of header and 47967 bytes of audio.
    const auto cut = folder.write ("cut.wav", juce::MemoryBlock (whole.getData(), whole.getSize() / 4));
    const auto output = folder.file ("out.wav");

    const auto r = runTool (q (cut) + " --no-tail -q -o " + q (output), folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.err.contains ("cut.wav is cut short: its header promises 2.00 s, the file holds 0.50 s")) << r.err;
    EXPECT_TRUE (r.out.contains ("(0.50 s,") && r.out.contains ("from a cut-short input")) << r.out;

    const auto rendered = readWav (output);
    // 47967 bytes hold 23983 samples of two bytes, and the odd last byte is dropped. That is
    // 0.4997 s, which the message rounds to 0.50.
    EXPECT_EQ (rendered.getNumSamples(), (int) (whole.getSize() / 4 - 44) / 2);   // every whole frame it holds

    // A header with no audio at all is refused, and nothing is written.
    const auto empty = folder.write ("empty.wav", juce::MemoryBlock (whole.getData(), 44));
    const auto none = runTool (q (empty) + " -q -o " + q (folder.file ("none.wav")), folder);
    EXPECT_EQ (none.exitCode, 1);
    EXPECT_TRUE (none.err.contains ("empty.wav holds no audio, though its header promises 2.00 s")) << none.err;
    EXPECT_FALSE (folder.file ("none.wav").exists());
}

TEST (RenderTool, BatchRendersEveryGoodInputAndReportsTheBadOnesByName)
{
    TempFolder folder;
    const juce::File inputs[] = {
        folder.write ("one.wav", makeWav (1, 48000.0, 9600, pluckedTone, 16)),
        folder.write ("two.wav", makeWav (2, 44100.0, 8000, pluckedTone)),
        folder.write ("broken.wav", juce::MemoryBlock ("not audio", 9)),
        folder.write ("three.wav", makeWav (1, 96000.0, 12000, pluckedTone)),
    };
    folder.file ("other").createDirectory();
    // The same file name in another folder leads to the same output name, one-corvantis.wav, as
    // the first input.
    const auto sameName = folder.write ("other/one.wav", makeWav (1, 48000.0, 4800, pluckedTone, 16));
    const auto outDir = folder.file ("out");
    outDir.createDirectory();

    juce::String arguments = "--no-tail -q --program 12 --set early=20 --output-dir " + q (outDir);
    for (const auto& f : inputs)
        arguments << " " << q (f);
    // Given last, so it is this file that is refused and the first one.wav that keeps the output
    // name.
    arguments << " " << q (sameName);
    const auto r = runTool (arguments, folder);

    // The exit code reports the two failures although the other three files are rendered.
    EXPECT_EQ (r.exitCode, 1) << "a batch with failures says so";
    EXPECT_TRUE (r.err.contains (inputs[2].getFullPathName() + ": cannot read")) << r.err;
    EXPECT_TRUE (r.err.contains (sameName.getFullPathName() + ": its output would be the same file as that of "
                                 + inputs[0].getFullPathName())) << r.err;
    EXPECT_TRUE (r.out.contains ("Rendered 3 of 5 files")) << r.out;
    EXPECT_EQ (outDir.getNumberOfChildFiles (juce::File::findFiles), 3);

    // Each output is named after its input and is what a single render of it gives.
    for (const auto& name : { "one", "two", "three" })
    {
        // The name is the input's with "-corvantis" added, whatever its folder.
        const auto batchOutput = outDir.getChildFile (juce::String (name) + "-corvantis.wav");
        ASSERT_TRUE (batchOutput.existsAsFile()) << name;
        const auto single = folder.file (juce::String (name) + "-single.wav");
        // Each file is rendered again in a process of its own. If something of one input, such as
        // filter state or its sample rate, stayed behind in the batch, the next output would
        // differ from this one.
        const auto s = runTool ("--no-tail -q --program 12 --set early=20 -o " + q (single) + " "
                                + q (folder.file (juce::String (name) + ".wav")), folder);
        ASSERT_EQ (s.exitCode, 0) << s.err;
        const auto a = readWav (batchOutput), b = readWav (single);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples()) << name;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << name;
    }

    // Options a batch cannot take.
    EXPECT_TRUE (runTool (q (inputs[0]) + " " + q (inputs[1]), folder).err.contains ("give --output-dir DIR"));
    EXPECT_TRUE (runTool (q (inputs[0]) + " -o x.wav --output-dir " + q (outDir), folder).err.contains ("not both"));
    folder.write ("a file", juce::MemoryBlock ("x", 1));
    EXPECT_TRUE (runTool (q (inputs[0]) + " --output-dir " + q (folder.file ("a file")), folder).err.contains ("the output folder is a file"));
}

TEST (RenderTool, AFailedWriteLeavesNoFileBehind)
{
    TempFolder folder;
    // At 24 bits these two seconds make at least 288000 bytes even in one channel, far more than
    // the size limit below lets through.
    const auto take = folder.write ("take.wav", makeWav (2, 48000.0, 96000, pluckedTone));
    const auto output = folder.file ("out.wav");
    const auto before = folder.write ("kept.wav", juce::MemoryBlock ("an older render", 15));

    // A disk that fills up part way: writes beyond the file size limit fail (its
    // signal ignored, so the tool sees a failed write as on a full disk).
    const auto limited = [&] (const juce::String& arguments)
    {
        const auto out = folder.file ("stdout.txt"), err = folder.file ("stderr.txt");
        // An ignored signal stays ignored across exec, so the write returns an error instead of
        // ending the tool. ulimit counts in blocks of 512 or 1024 bytes depending on the shell,
        // which makes 32 or 64 KiB. With exec the tool replaces the shell, and the status is the
        // tool's own.
        const auto command = "trap '' XFSZ; ulimit -f 64; exec " + juce::String (CORVANTIS_RENDER_TOOL).quoted() + " "
                             + arguments + " >" + q (out) + " 2>" + q (err) + " </dev/null";
        const int status = std::system (command.toRawUTF8());
        // A tool ended by a signal gets -1, which the checks for exit code 1 do not accept.
        ToolRun r { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
        // The captured text is already in r. The two files have to go, or they would count in the
        // check at the end.
        out.deleteFile();
        err.deleteFile();
        return r;
    };

    const auto fresh = limited (q (take) + " -q -o " + q (output));
    EXPECT_EQ (fresh.exitCode, 1) << fresh.err;
    // The message must name the output the user asked for, whatever file was being written when
    // the limit was reached.
    EXPECT_TRUE (fresh.err.contains ("cannot write to " + output.getFullPathName())) << fresh.err;
    EXPECT_FALSE (output.exists());

    const auto over = limited (q (take) + " -q -o " + q (before));
    EXPECT_EQ (over.exitCode, 1) << over.err;
    // The older render survives only if it is replaced after a complete write, not opened and cut
    // to zero at the start.
    EXPECT_EQ (before.loadFileAsString(), "an older render");

    // Nothing but the take and the older render: no partial or temporary file.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 2);
}
