#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace corvantis
{

// One offline render through the plug-in: the settings to apply, and the
// loop that feeds audio through a processor (in-process or hosted) the way a
// DAW's export does, with the reported latency removed.
struct RenderJob
{
    int program = -1;                 // factory program, or -1 for none
    juce::MemoryBlock presetState;    // state block of a preset file, if any
    juce::Array<std::pair<int, float>> settings;   // parameter index, normalised value
    int blockSize = 512;
    bool renderTail = true;
    bool monoOutput = false;

    // Applies the settings, prepares the processor and renders input
    // (1 or 2 channels) to the output at the same rate. progress gets 0 ... 1.
    // The state block as the processor takes it: as is in-process, wrapped
    // the way the host keeps it for a hosted VST3 instance.
    static juce::MemoryBlock forHost (juce::AudioProcessor& processor, const juce::MemoryBlock& pluginState);

    bool run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
              juce::AudioBuffer<float>& output, juce::String& error,
              const std::function<void (double)>& progress = {}) const;
};

} // namespace corvantis
