#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Reads WAV files from outside by their audio chunks only ("fmt " and "data").
// JUCE's WAV reader parses every metadata chunk it knows in its constructor,
// trusting their counts: a crafted "smpl" chunk alone keeps it busy for minutes.
// Neither an impulse nor a take needs any of them.
namespace WavAudioChunks
{
    // Where a RIFF or RF64 WAVE stream keeps its audio.
    struct Layout
    {
        juce::MemoryBlock format;          // the "fmt " chunk's payload
        juce::int64 dataStart = 0;         // first byte of the sample data
        juce::uint64 bytesPromised = 0;    // sample bytes the header promises
        juce::uint64 bytesHeld = 0;        // of those, the bytes the stream holds
    };

    // Follows the chunks of the stream to its format and data; false when it is
    // not a RIFF or RF64 WAVE stream or lacks either chunk.
    bool locate (juce::InputStream& in, Layout& layout);

    // The header of a plain RIFF file with the layout's format and its held
    // audio (the sample data itself follows it).
    juce::MemoryBlock header (const Layout& layout);

    // WAV bytes rewritten as a RIFF file with only the audio chunks; empty when
    // they are not such a file. A data chunk that promises more than the bytes
    // hold keeps what they hold.
    juce::MemoryBlock keepAudioOnly (const void* data, size_t numBytes);
}

} // namespace corvantis
