/*
 * Finds the format and audio data in a WAV stream and rebuilds a plain RIFF file from those two
 * parts. locate walks the chunks and fills a Layout, header writes everything that goes before the
 * samples, and keepAudioOnly joins the two for a WAV held in memory. RF64 input is read as well,
 * with its 64-bit data size taken from the ds64 chunk.
 */
#include "processor/WavAudioChunks.h"

namespace corvantis
{

namespace WavAudioChunks
{
    namespace
    {
        bool readAt (juce::InputStream& in, juce::int64 pos, void* dest, int size)
        {
            // A short read counts as a failure, so callers never work on a partly filled buffer.
            return in.setPosition (pos) && in.read (dest, size) == size;
        }

        bool isId (const juce::uint8* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

        // A format chunk is 16 to 40 bytes; anything much larger is not one.
        constexpr juce::uint64 maxFormatBytes = 65536;
    }

    // The first format chunk and the first data chunk count, in either order; the walk stops once
    // both are found. The layout is meaningful just when this returns true.
    bool locate (juce::InputStream& in, Layout& layout)
    {
        const auto size = in.getTotalLength();
        juce::uint8 head[12];
        if (size < 12 || ! readAt (in, 0, head, 12) || ! isId (head + 8, "WAVE"))
            return false;

        const bool rf64 = isId (head, "RF64");
        if (! rf64 && ! isId (head, "RIFF"))
            return false;

        layout = {};
        bool haveFormat = false, haveData = false;
        juce::uint64 rf64DataSize = 0;

        for (juce::int64 pos = 12; pos + 8 <= size && ! (haveFormat && haveData);)
        {
            juce::uint8 chunk[8];
            if (! readAt (in, pos, chunk, 8))
                return false;
            // Cannot go negative, as the loop condition guarantees room for the 8-byte chunk
            // header.
            const auto available = (juce::uint64) (size - pos - 8);
            juce::uint64 chunkSize = juce::ByteOrder::littleEndianInt (chunk + 4);

            if (rf64 && isId (chunk, "ds64"))
            {
                // The second 64-bit field of ds64 is the data size. It has to be met before the
                // data chunk to be of use there.
                juce::uint8 sizes[16];
                if (chunkSize >= 16 && readAt (in, pos + 8, sizes, 16))
                    rf64DataSize = juce::ByteOrder::littleEndianInt64 (sizes + 8);
            }
            else if (isId (chunk, "data") && ! haveData)
            {
                // In RF64 the 32-bit size field holds 0xffffffff when the real size is in ds64.
                if (rf64 && chunkSize == 0xffffffffu)
                    chunkSize = rf64DataSize;
                // The last chunk of a cut-off file: keep what is there.
                layout.dataStart = pos + 8;
                // Promised and held differ for a cut-off file: a header that says 1000 with 600
                // bytes left gives 1000 and 600.
                layout.bytesPromised = chunkSize;
                layout.bytesHeld = juce::jmin (chunkSize, available);
                haveData = true;
            }
            else if (isId (chunk, "fmt ") && ! haveFormat)
            {
                // A cut-off format chunk is refused, unlike cut-off audio, because the samples
                // cannot be interpreted without it.
                if (chunkSize > available || chunkSize > maxFormatBytes)
                    return false;
                layout.format.setSize ((size_t) chunkSize);
                if (chunkSize > 0 && ! readAt (in, pos + 8, layout.format.getData(), (int) chunkSize))
                    return false;
                haveFormat = true;
            }

            // Chunks start on even offsets, so an odd size has a padding byte: size 17 advances by
            // 8 + 18 = 26. Capping the step at the file size makes an oversized chunk end the
            // walk.
            pos += 8 + (juce::int64) juce::jmin<juce::uint64> (chunkSize + (chunkSize & 1), (juce::uint64) size);
        }
        return haveFormat && haveData;
    }

    // Writes no samples: the caller must append layout.bytesHeld bytes after it.
    juce::MemoryBlock header (const Layout& layout)
    {
        const auto dataBytes = (int) juce::jmin<juce::uint64> (layout.bytesHeld, 0x7fffffffu);
        const auto formatBytes = (int) layout.format.getSize();
        const auto padding = formatBytes & 1;

        juce::MemoryBlock result;
        juce::MemoryOutputStream out (result, false);
        out.write ("RIFF", 4);
        // The RIFF size counts what follows its own field: a 16-byte format and 1000 bytes of
        // audio give 4 + 8 + 16 + 0 + 8 + 1000 = 1036.
        out.writeInt ((int) juce::jmin<juce::int64> (0x7fffffff, 4 + 8 + formatBytes + padding + 8 + (juce::int64) dataBytes));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (formatBytes);
        out.write (layout.format.getData(), layout.format.getSize());
        if (padding != 0)
            out.writeByte (0);
        out.write ("data", 4);
        out.writeInt (dataBytes);
        // The stream grows its block in larger steps; flushing trims it to the bytes written,
        // which must happen before result is returned.
        out.flush();
        return result;
    }

    // An empty block means null data or a WAV that locate refused.
    juce::MemoryBlock keepAudioOnly (const void* data, size_t numBytes)
    {
        if (data == nullptr)
            return {};

        juce::MemoryInputStream in (data, numBytes, false);
        Layout layout;
        if (! locate (in, layout))
            return {};
        // Stays below the limit that header applies, so the size it writes equals the number of
        // bytes appended here.
        layout.bytesHeld = juce::jmin<juce::uint64> (layout.bytesHeld, 0x7ffffff0u);

        auto result = header (layout);
        result.append (static_cast<const char*> (data) + layout.dataStart, (size_t) layout.bytesHeld);
        // The empty literal's terminating zero serves as the padding byte; the data size in the
        // header stays odd.
        if ((layout.bytesHeld & 1) != 0)
            result.append ("", 1);
        return result;
    }
}

} // namespace corvantis
