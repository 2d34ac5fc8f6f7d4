#pragma once

#include "support/WavFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Running the project's command-line tools as programs, and reading what they write.
namespace corvantis::test
{
    struct ToolRun
    {
        int exitCode = -1;
        juce::String out, err;
    };

    // Runs program with the arguments (a shell command line) and no standard input;
    // its output is caught beside the folder, so the folder holds only what the
    // program wrote.
    ToolRun runProgram (const juce::String& program, const juce::String& arguments, const TempFolder& folder);

    // A file's full path in double quotes, for a command line.
    inline juce::String quoted (const juce::File& file) { return file.getFullPathName().quoted(); }

    // A WAV file's samples (empty if it cannot be read); its rate into rate if given.
    juce::AudioBuffer<float> readWavFile (const juce::File& file, double* rate = nullptr);
}
