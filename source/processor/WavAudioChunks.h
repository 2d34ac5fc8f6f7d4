#pragma once

#include <juce_core/juce_core.h>

// Rewrites WAV bytes from outside as a plain RIFF file with only the chunks that
// carry the audio ("fmt " and "data"). JUCE's WAV reader parses every metadata
// chunk it knows in its constructor, trusting their counts: a crafted "smpl" chunk
// alone keeps it busy for minutes. An impulse needs none of them.
namespace WavAudioChunks
{
    // The audio chunks of a RIFF or RF64 WAVE file, as a RIFF file; empty when the
    // bytes are not such a file or lack either chunk. A data chunk that promises
    // more than the file holds keeps what it holds.
    juce::MemoryBlock keepAudioOnly (const void* data, size_t numBytes);
}
