#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// Whole-file reading of WAV bytes held in memory, for the impulses the
// plug-in carries itself (factory spaces and reverbs). Custom imports go
// through BrakmoorProcessor::decode, which also enforces the import limits.
struct WavFromMemory
{
    // True when the bytes hold a readable WAV of exactly `channels` channels
    // and at least one sample; out then holds all of it and rate its sample
    // rate. On false both are left alone.
    static bool read (const void* data, size_t size, int channels, juce::AudioBuffer<float>& out, double& rate);
};

} // namespace corvantis
