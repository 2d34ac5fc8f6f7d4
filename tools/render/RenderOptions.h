#pragma once

#include "RenderJob.h"

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis
{

class BrakmoorProcessor;

// A refusal of the render tool: the message it prints and its exit status.
struct RenderFailure
{
    juce::String message;
    int code = 1;
};

[[noreturn]] void renderFail (const juce::String& message, int code = 1);

// The main of a command-line tool: JUCE set up without a display, the arguments
// as UTF-8 text, and a RenderFailure printed as one line "toolName: message" on
// stderr with its exit status.
int runCommandLine (const char* toolName, int argc, const char* const* argv,
                    const std::function<int (const juce::StringArray&)>& run);

// What the command line asks for. parse, programIndex and addSettings refuse
// anything malformed with a RenderFailure that says what and why.
struct RenderOptions
{
    juce::File input, output, preset, bundle;
    juce::Array<juce::File> inputs;   // every input given; input is the first
    juce::File outputDir;             // a batch's output folder
    juce::File guitar[2];             // WAV impulses to import into guitar slots A and B
    bool demo = false, tail = true, mono = false, floatOutput = false, quiet = false;
    juce::String program;
    juce::StringArray settings;
    int blockSize = 512;

    // The command line's arguments as text; refuses one that is not UTF-8 (a
    // file name in another encoding) rather than guess at its characters.
    static juce::StringArray arguments (const char* const* argv, int count);

    // Several inputs, or an output folder: each input rendered to the folder.
    bool isBatch() const noexcept { return inputs.size() > 1 || outputDir != juce::File(); }

    // Paths are taken relative to cwd.
    static RenderOptions parse (const juce::StringArray& args, const juce::File& cwd);

    // A factory program by number or by name, in any case and spacing, or by a
    // beginning of its name that fits it alone; a wrong name is answered with
    // the closest names.
    static int programIndex (const juce::String& text);

    // The --set values as parameter indices and normalised values, checked
    // against the parameters of reference (ParameterText reads each value).
    void addSettings (const BrakmoorProcessor& reference, RenderJob& job) const;
};

} // namespace corvantis
