/*
 * Runs a command line through the shell and hands back its exit code and both output streams, and
 * loads a WAV file into a float buffer so that a test can check what a tool wrote.
 */
#include "support/ToolRuns.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <sys/wait.h>

namespace corvantis::test
{
    ToolRun runProgram (const juce::String& program, const juce::String& arguments, const TempFolder& folder)
    {
        const auto out = folder.get().getSiblingFile (folder.get().getFileName() + "-stdout.txt");
        const auto err = folder.get().getSiblingFile (folder.get().getFileName() + "-stderr.txt");
        const auto command = program.quoted() + " " + arguments + " >" + quoted (out) + " 2>" + quoted (err) + " </dev/null";
        const int status = std::system (command.toRawUTF8());
        // The exit status is only meaningful after a normal exit, so a shell ended by a signal, or
        // never started, gives -1.
        ToolRun run { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
        out.deleteFile();
        err.deleteFile();
        return run;
    }

    juce::AudioBuffer<float> readWavFile (const juce::File& file, double* rate)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream; the true has the stream deleted even when no
        // reader can be made from it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> audio;
        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            if (rate != nullptr)
                *rate = reader->sampleRate;
        }
        return audio;
    }
}
