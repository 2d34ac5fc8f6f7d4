/*
 * Builds WAV files in memory, chunk by chunk, and checks that reducing them to format and audio
 * neither changes the decoded sound nor accepts unusable files. A well-formed file from the
 * fixtures is split into its format and audio payloads, which are then put together again in other
 * orders, with metadata around them, with an RF64 header, or cut short. The first test goes
 * through the processor's decoder and compares samples with the untouched file; the second calls
 * the chunk filter directly.
 */
#include "processor/Processor.h"
#include "processor/WavAudioChunks.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // A negative declaredSize writes the true size and pads an odd payload to an even length, as
    // RIFF requires: 5 bytes give 8 + 5 + 1 = 14. Other values go into the header as they stand,
    // without padding, so that a header can disagree with its payload.
    juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& payload, juce::int64 declaredSize = -1)
    {
        juce::MemoryBlock out;
        juce::MemoryOutputStream s (out, false);
        s.write (id, 4);
        s.writeInt ((int) (declaredSize >= 0 ? declaredSize : (juce::int64) payload.getSize()));
        s.write (payload.getData(), payload.getSize());
        if ((payload.getSize() & 1) != 0 && declaredSize < 0)
            s.writeByte (0);
        return out;
    }

    juce::MemoryBlock riff (const char* magic, std::initializer_list<juce::MemoryBlock> chunks)
    {
        juce::MemoryBlock body;
        juce::MemoryOutputStream s (body, false);
        for (const auto& c : chunks)
            s.write (c.getData(), c.getSize());
        // The body is read while its stream is still alive, and the stream trims the block to the
        // bytes written only on a flush or on destruction. Without this the size could include
        // spare capacity.
        s.flush();

        juce::MemoryBlock out;
        juce::MemoryOutputStream o (out, false);
        o.write (magic, 4);
        // The size counts the four bytes of WAVE but not the first eight. RF64 stores -1, all bits
        // set, to say that the real sizes are in the ds64 chunk.
        o.writeInt (std::strcmp (magic, "RF64") == 0 ? -1 : (int) body.getSize() + 4);
        o.write ("WAVE", 4);
        o.write (body.getData(), body.getSize());
        return out;
    }

    // The chunks of a real WAV file written by the fixtures.
    struct Parts
    {
        juce::MemoryBlock format, audio;
    };

    // Walks the chunks from byte 12, just after the RIFF header. A 16-byte fmt chunk there puts
    // the next one at 12 + 8 + 16 = 36; odd sizes skip one pad byte. It relies on a complete file,
    // and a chunk not found leaves its block empty.
    Parts partsOf (const juce::MemoryBlock& wav)
    {
        Parts p;
        const auto* b = static_cast<const juce::uint8*> (wav.getData());
        for (size_t pos = 12; pos + 8 <= wav.getSize();)
        {
            const auto size = juce::ByteOrder::littleEndianInt (b + pos + 4);
            if (std::memcmp (b + pos, "fmt ", 4) == 0)
                p.format = juce::MemoryBlock (b + pos + 8, size);
            if (std::memcmp (b + pos, "data", 4) == 0)
                p.audio = juce::MemoryBlock (b + pos + 8, size);
            pos += 8 + size + (size & 1);
        }
        return p;
    }

    juce::MemoryBlock bytesOf (std::initializer_list<int> values)
    {
        juce::MemoryBlock m;
        // Takes the first byte of each int in memory, which is its low byte on a little-endian
        // machine.
        for (int v : values)
            m.append (&v, 1);
        return m;
    }
}

TEST (WavAudioChunks, MetadataIsDroppedAndTheAudioDecodesAsBefore)
{
    const auto original = makeImpulseWav (2, 44100.0, 1000, 7);
    const auto parts = partsOf (original);
    ASSERT_GT (parts.format.getSize(), 0u);
    ASSERT_GT (parts.audio.getSize(), 0u);

    juce::MemoryBlock hugeLoops (36, true);
    juce::ByteOrder::littleEndianInt (hugeLoops.getData());
    // Little-endian ff ff ff 00 claims 16,777,215 loops while the 36-byte payload holds none, so a
    // reader that believed the count would run far past the chunk.
    static_cast<juce::uint8*> (hugeLoops.getData())[28] = 0xff;  // number of sample loops
    static_cast<juce::uint8*> (hugeLoops.getData())[29] = 0xff;
    static_cast<juce::uint8*> (hugeLoops.getData())[30] = 0xff;

    // In a ds64 chunk the 64-bit data size stands at offset 8, after the RIFF size; the other
    // fields stay zero.
    const juce::MemoryBlock ds64 = [&]
    {
        juce::MemoryBlock d (28, true);
        const juce::uint64 dataSize = parts.audio.getSize();
        std::memcpy (static_cast<char*> (d.getData()) + 8, &dataSize, 8);
        return d;
    }();

    struct Case
    {
        const char* what;
        juce::MemoryBlock wav;
    };
    const Case cases[] = {
        { "as written", original },
        { "metadata chunks around the audio, one of odd size",
          riff ("RIFF", { chunk ("LIST", bytesOf ({ 'I', 'N', 'F', 'O', 'x' })), chunk ("fmt ", parts.format),
                          chunk ("smpl", hugeLoops), chunk ("cue ", juce::MemoryBlock (28, true)),
                          chunk ("data", parts.audio) }) },
        { "data before fmt", riff ("RIFF", { chunk ("data", parts.audio), chunk ("fmt ", parts.format) }) },
        { "RF64 with its ds64 size", riff ("RF64", { chunk ("ds64", ds64), chunk ("fmt ", parts.format),
                                                     chunk ("data", parts.audio, 0xffffffffLL) }) },
    };

    BrakmoorProcessor::Decoded reference;
    juce::String error;
    ASSERT_TRUE (BrakmoorProcessor::decode (original, reference, error, false)) << error;

    for (const auto& c : cases)
    {
        BrakmoorProcessor::Decoded decoded;
        ASSERT_TRUE (BrakmoorProcessor::decode (c.wav, decoded, error, false)) << c.what << ": " << error;
        ASSERT_EQ (decoded.buffer.getNumChannels(), 2) << c.what;
        ASSERT_EQ (decoded.buffer.getNumSamples(), 1000) << c.what;
        EXPECT_EQ (decoded.sampleRate, 44100.0) << c.what;
        // Samples must be identical, and the assertion stops at the first difference instead of
        // reporting up to 2000.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (decoded.buffer.getSample (ch, i), reference.buffer.getSample (ch, i)) << c.what;
    }
}

TEST (WavAudioChunks, CutOffAndIncompleteFiles)
{
    const auto original = makeImpulseWav (1, 48000.0, 1000, 3);
    const auto parts = partsOf (original);

    // A data chunk cut off after 400 frames keeps those 400 frames and promises no more.
    juce::MemoryBlock cut (parts.audio.getData(), 400 * 4);
    // The length is added up by hand: RIFF header, fmt chunk, data header and 1600 bytes of audio,
    // while the data header still declares the full size. The temporary block lives until the call
    // returns, so its pointer stays valid.
    const auto kept = WavAudioChunks::keepAudioOnly (
        riff ("RIFF", { chunk ("fmt ", parts.format), chunk ("data", cut, (juce::int64) parts.audio.getSize()) }).getData(),
        12 + 8 + parts.format.getSize() + 8 + cut.getSize());
    BrakmoorProcessor::Decoded decoded;
    juce::String error;
    ASSERT_TRUE (BrakmoorProcessor::decode (kept, decoded, error, false)) << error;
    EXPECT_EQ (decoded.buffer.getNumSamples(), 400);

    // In order: no audio, no format, a wrong magic, a fmt size reaching past the end, and a file
    // shorter than the 12-byte header. Refusal is reported as an empty block.
    const juce::MemoryBlock refused[] = {
        riff ("RIFF", { chunk ("fmt ", parts.format) }),
        riff ("RIFF", { chunk ("data", parts.audio) }),
        riff ("RIFX", { chunk ("fmt ", parts.format), chunk ("data", parts.audio) }),
        riff ("RIFF", { chunk ("fmt ", parts.format, 0x7fffffff), chunk ("data", parts.audio) }),
        juce::MemoryBlock ("RIFF\0\0\0\0WAV", 11),
    };
    for (const auto& bytes : refused)
        EXPECT_TRUE (WavAudioChunks::keepAudioOnly (bytes.getData(), bytes.getSize()).isEmpty());
}
