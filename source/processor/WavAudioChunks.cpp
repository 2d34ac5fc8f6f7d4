#include "processor/WavAudioChunks.h"

namespace WavAudioChunks
{
    namespace
    {
        juce::uint32 read32 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }
        juce::uint64 read64 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt64 (p); }

        bool isId (const juce::uint8* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

        void appendChunk (juce::MemoryOutputStream& out, const char* id, const juce::uint8* payload, juce::uint32 size)
        {
            out.write (id, 4);
            out.writeInt ((int) size);
            out.write (payload, size);
            if ((size & 1) != 0)
                out.writeByte (0);
        }
    }

    juce::MemoryBlock keepAudioOnly (const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        if (bytes == nullptr || numBytes < 12 || ! isId (bytes + 8, "WAVE"))
            return {};

        const bool rf64 = isId (bytes, "RF64");
        if (! rf64 && ! isId (bytes, "RIFF"))
            return {};

        const juce::uint8* format = nullptr;
        const juce::uint8* audio = nullptr;
        juce::uint32 formatSize = 0, audioSize = 0;
        juce::uint64 rf64DataSize = 0;

        size_t pos = 12;
        while (pos + 8 <= numBytes && (format == nullptr || audio == nullptr))
        {
            const auto* chunk = bytes + pos;
            const size_t available = numBytes - pos - 8;
            juce::uint64 size = read32 (chunk + 4);

            if (rf64 && isId (chunk, "ds64") && size >= 16 && available >= 16)
                rf64DataSize = read64 (chunk + 16);

            if (isId (chunk, "data"))
            {
                if (rf64 && size == 0xffffffffu)
                    size = rf64DataSize;
                // The last chunk of a cut-off file: keep what is there.
                audio = chunk + 8;
                audioSize = (juce::uint32) juce::jmin<juce::uint64> (size, available, 0x7ffffff0u);
            }
            else if (isId (chunk, "fmt ") && format == nullptr)
            {
                if (size > available)
                    return {};
                format = chunk + 8;
                formatSize = (juce::uint32) size;
            }

            pos += 8 + (size_t) juce::jmin<juce::uint64> (size + (size & 1), numBytes);
        }

        if (format == nullptr || audio == nullptr)
            return {};

        juce::MemoryBlock result;
        {
            juce::MemoryOutputStream out (result, false);
            out.write ("RIFF", 4);
            out.writeInt (0);
            out.write ("WAVE", 4);
            appendChunk (out, "fmt ", format, formatSize);
            appendChunk (out, "data", audio, audioSize);
        }
        auto* header = static_cast<juce::uint8*> (result.getData());
        const auto riffSize = (juce::uint32) (result.getSize() - 8);
        for (int i = 0; i < 4; ++i)
            header[4 + i] = (juce::uint8) (riffSize >> (8 * i));
        return result;
    }
}
