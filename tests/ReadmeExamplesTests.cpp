/*
 * Takes command lines out of the README and runs them through the shell, so an example that stops
 * working fails here. commandExamples() picks the lines, writeTheExamplesFiles() fills a temporary
 * folder with the recordings they name, and the test links the scripts and tools into it before
 * running the commands. writtenBy() then works out from a command's own words which file or folder
 * to look for. The commands share one folder and run in README order, so a later one can use what
 * an earlier one wrote.
 */
#include "DemoPerformance.h"
#include "RenderJob.h"
#include "processor/Processor.h"

#include "support/BuildKind.h"
#include "support/GuitarTakes.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // The command examples (indented lines that call a script or a built tool) of
    // the README sections whose titles begin so, in the order written.
    juce::StringArray commandExamples (const juce::StringArray& sectionTitles)
    {
        const auto readme = juce::StringArray::fromLines (juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("README.md").loadFileAsString());
        juce::StringArray commands;
        bool inSection = false;
        for (const auto& line : readme)
        {
            if (line.startsWith ("## "))
            {
                // A new level-two heading ends the section before it, then opens the next if one
                // of the titles is its beginning. A "### " heading does not start with "## ", so
                // subsections stay inside their section.
                inSection = false;
                for (const auto& title : sectionTitles)
                    inSection = inSection || line.startsWith ("## " + title);
            }
            else if (inSection && (line.startsWith ("    scripts/") || line.startsWith ("    build/tools/")))
                commands.add (line.trim());
        }
        return commands;
    }

    juce::File writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
    {
        file.getParentDirectory().createDirectory();
        const auto bytes = makeWav (audio.getNumChannels(), rate, audio.getNumSamples(), [&audio] (int c, int i) { return audio.getSample (c, i); });
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::AudioBuffer<float> demoGuitar (int variation, double rate, double seconds)
    {
        auto audio = DemoPerformance::render (rate, variation);
        // Keeps the first channel and cuts it to length. The length must not exceed the demo's,
        // since setSize as called here leaves added space uncleared.
        audio.setSize (1, (int) (seconds * rate), true);
        return audio;
    }

    juce::AudioBuffer<float> channels (const std::vector<std::vector<float>>& data)
    {
        // The first vector sets the length, so the list must not be empty and the others must be
        // at least as long.
        juce::AudioBuffer<float> audio ((int) data.size(), (int) data.front().size());
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.copyFrom (c, 0, data[(size_t) c].data(), audio.getNumSamples());
        return audio;
    }

    // The files the examples name, as a user would have them: a DI take, a few
    // takes to re-amp, a pickup and microphone take of a body, and a reference (another
    // take of the DI's song, through a program, at 44.1 kHz).
    void writeTheExamplesFiles (const TempFolder& folder)
    {
        writeAudio (folder.file ("my-di-take.wav"), demoGuitar (0, 48000.0, 3.0), 48000.0);
        writeAudio (folder.file ("takes/first.wav"), demoGuitar (0, 48000.0, 1.0), 48000.0);
        writeAudio (folder.file ("takes/second.wav"), demoGuitar (1, 44100.0, 1.0), 44100.0);

        juce::MemoryBlock bytes;
        juce::File (CORVANTIS_PLAIN_ASSET_DIR).getChildFile ("extra_1.wav").loadFileAsData (bytes);
        BrakmoorProcessor::Decoded body;
        juce::String error;
        ASSERT_TRUE (BrakmoorProcessor::decode (bytes, body, error, true)) << error;
        const auto pickup = pluckedTake (12.0, 5);
        auto mic = convolve (pickup, std::vector<float> (body.buffer.getReadPointer (0), body.buffer.getReadPointer (0) + body.buffer.getNumSamples()), 67.2);
        float peak = 0;
        for (auto v : mic)
            peak = std::max (peak, std::abs (v));
        // Brings the convolved take to a peak of 0.5 whatever gain the impulse added: a peak of 4
        // gives the factor 0.125. The take must not be silent, as the peak is the divisor.
        for (auto& v : mic)
            v *= 0.5f / peak;
        writeAudio (folder.file ("take.wav"), channels ({ pickup, mic }), 48000.0);
        writeAudio (folder.file ("pickup.wav"), channels ({ pickup }), 48000.0);
        writeAudio (folder.file ("mic.wav"), channels ({ mic }), 48000.0);

        // The reference is rendered in this process through RenderJob, so the match example does
        // not depend on an earlier command.
        BrakmoorProcessor processor;
        RenderJob job;
        job.program = 22;
        job.renderTail = false;
        juce::AudioBuffer<float> reference;
        ASSERT_TRUE (job.run (processor, demoGuitar (1, 44100.0, 4.0), 44100.0, reference, error)) << error;
        writeAudio (folder.file ("reference.wav"), reference, 44100.0);
    }

    // What a command writes: the file after -o, or the folder after --output-dir;
    // for the script, its second file or its default in out/.
    juce::String writtenBy (const juce::String& command)
    {
        // fromTokens keeps the quotation marks in the words, hence the unquoted() calls below. The
        // loop starts at 1 to pass over the command itself.
        const auto words = juce::StringArray::fromTokens (command, " ", "\"");
        juce::StringArray files;
        for (int i = 1; i < words.size(); ++i)
        {
            if (words[i] == "-o" || words[i] == "--output-dir")
                return words[i + 1].unquoted();
            // These options take a value, which has to be skipped: otherwise the 12 of "--program
            // 12" would count as the script's input file.
            if (juce::StringArray { "-p", "--program", "--preset", "-s", "--set", "--block", "--vst3", "--guitar-a", "--guitar-b" }.contains (words[i]))
                ++i;
            else if (! words[i].startsWith ("-"))
                files.add (words[i].unquoted());
        }
        // Another tool without -o or --output-dir gives an empty answer, and the test then skips
        // its check for a written file.
        if (! command.startsWith ("scripts/render-demo.sh"))
            return {};
        if (files.size() > 1)
            return files[1];
        // With takes/first.wav as the one file, this gives out/first-corvantis.wav.
        return files.isEmpty() ? "out/corvantis-demo.wav" : "out/" + juce::File (files[0]).getFileNameWithoutExtension() + "-corvantis.wav";
    }
}

// Every command example of the render, capture and match sections runs as written,
// in a folder that holds the files they name, with the script and the tools where
// the README has them (the script told not to build: this build made them).
TEST (ReadmeExamples, EveryCommandOfTheRenderCaptureAndMatchSectionsRunsAsWritten)
{
    if (sanitizerBuild)
        GTEST_SKIP() << "documentation: the plain build runs the README's commands; this build checks the tools with their own tests";
    const auto commands = commandExamples ({ "Render a guitar recording", "Capture a body impulse", "Match a reference recording" });
    // Keeps the test from passing on an empty list: a renamed README section would leave the loop
    // below with nothing to run.
    ASSERT_GE (commands.size(), 14) << commands.joinIntoString ("\n");
    for (const auto* expected : { "scripts/render-demo.sh --program 12", "build/tools/corvantis-match my-di-take.wav reference.wav -o matched.brakmoor" })
        EXPECT_TRUE (commands.contains (expected)) << expected;

    TempFolder folder;
    ASSERT_TRUE (juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("scripts").createSymbolicLink (folder.file ("scripts"), false));
    folder.file ("build/tools").createDirectory();
    for (const auto* tool : { CORVANTIS_RENDER_TOOL, CORVANTIS_CAPTURE_TOOL, CORVANTIS_MATCH_TOOL })
        ASSERT_TRUE (juce::File (tool).createSymbolicLink (folder.file ("build/tools").getChildFile (juce::File (tool).getFileName()), false));
    writeTheExamplesFiles (folder);

    for (const auto& command : commands)
    {
        SCOPED_TRACE (command.toStdString());
        const auto out = folder.file ("stdout.txt"), err = folder.file ("stderr.txt");
        // The cd makes the README's relative paths resolve in the temporary folder, and the empty
        // standard input keeps a command from waiting for typed input.
        const auto line = "cd " + folder.get().getFullPathName().quoted() + " && CORVANTIS_NO_BUILD=1 " + command + " >"
                          + out.getFullPathName().quoted() + " 2>" + err.getFullPathName().quoted() + " </dev/null";
        const int status = std::system (line.toRawUTF8());
        // system() returns a wait status. WEXITSTATUS has a meaning only after a normal exit, so a
        // command ended by a signal has to be caught first.
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << err.loadFileAsString() << out.loadFileAsString();
        EXPECT_TRUE (out.loadFileAsString().isNotEmpty());
        if (const auto written = writtenBy (command); written.isNotEmpty())
        {
            const auto target = folder.get().getChildFile (written);
            EXPECT_TRUE (target.existsAsFile() || target.getNumberOfChildFiles (juce::File::findFiles) > 0) << written;
        }
    }
    // For a folder the loop is content with one file; here the count must match the two recordings
    // in takes/.
    EXPECT_EQ (folder.file ("miked").getNumberOfChildFiles (juce::File::findFiles, "*-corvantis.wav"), 2);
    EXPECT_TRUE (folder.file ("my-body.png").existsAsFile());
}
