/*
 * Loads a WAV or AIFF recording into memory and turns away input that a render cannot use.
 * locateAudio walks the container itself and records in an AudioRegion where the samples start,
 * how many bytes are promised and how many are there. InputTake::read then opens a JUCE reader,
 * for WAV through AudioOnlyWavStream built from that region, otherwise on the file itself. Format
 * checks and the clamp to the bytes held come before the sample buffer is allocated, since the
 * header's length alone cannot be relied on.
 */
#include "InputTake.h"
#include "RenderOptions.h"

#include "processor/WavAudioChunks.h"

#include <sys/stat.h>

namespace corvantis
{

namespace
{
    // A short read counts as failure, so callers never look at a partly filled buffer.
    bool readAt (juce::FileInputStream& in, juce::int64 pos, void* dest, int size)
    {
        return in.setPosition (pos) && in.read (dest, size) == size;
    }

    juce::uint32 be32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }

    // Where a WAV or AIFF file keeps its audio, and how much of it is there.
    struct AudioRegion
    {
        // Set as soon as the tags match, even if the chunks then cannot be followed. read() needs
        // that to keep such a file away from the general reader path.
        bool wav = false;
        WavAudioChunks::Layout wavLayout;   // WAV only
        juce::int64 start = 0;              // first byte of the sample data
        juce::uint64 bytesPromised = 0;     // sample bytes the header promises
        juce::uint64 bytesHeld = 0;         // sample bytes the file holds (at most what it promises)
    };

    bool locateAudio (const juce::File& file, AudioRegion& region)
    {
        juce::FileInputStream in (file);
        juce::uint8 head[12];
        // Twelve bytes cover the container tag, its size and the form type. A shorter file fails
        // here with region.wav still false.
        if (! in.openedOk() || ! readAt (in, 0, head, 12))
            return false;

        region.wav = (std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0)
                     && std::memcmp (head + 8, "WAVE", 4) == 0;
        if (region.wav)
        {
            if (! WavAudioChunks::locate (in, region.wavLayout))
                return false;
            region.start = region.wavLayout.dataStart;
            region.bytesPromised = region.wavLayout.bytesPromised;
            region.bytesHeld = region.wavLayout.bytesHeld;
            return true;
        }

        if (std::memcmp (head, "FORM", 4) != 0
            || (std::memcmp (head + 8, "AIFF", 4) != 0 && std::memcmp (head + 8, "AIFC", 4) != 0))
            return false;

        // The walk starts after the 12-byte container header and goes on only while a whole 8-byte
        // chunk header fits in the file.
        const auto size = file.getSize();
        for (juce::int64 pos = 12; pos + 8 <= size;)
        {
            juce::uint8 chunk[8];
            if (! readAt (in, pos, chunk, 8))
                return false;
            // Widened to 64 bits so that adding the padding and header sizes below cannot wrap.
            const juce::uint64 chunkSize = be32 (chunk + 4);

            if (std::memcmp (chunk, "SSND", 4) == 0)
            {
                juce::uint8 offset[4];
                // The sample chunk opens with two 4-byte fields, an offset and a block size, so
                // anything under 8 bytes cannot be one.
                if (chunkSize < 8 || ! readAt (in, pos + 8, offset, 4))
                    return false;
                // 8 bytes of chunk header, 8 of fields, then the offset: a chunk at 54 with offset
                // 0 has its first sample byte at 70.
                region.start = pos + 16 + (juce::int64) be32 (offset);
                // Both tests protect the unsigned subtractions below: a start past the end of the
                // file, or an offset larger than the chunk, would wrap to a huge count.
                if (region.start > size || chunkSize < 8 + (juce::uint64) be32 (offset))
                    return false;
                region.bytesPromised = chunkSize - 8 - be32 (offset);
                // With 1000 bytes promised from byte 70 of a 570-byte file, 500 are held.
                region.bytesHeld = juce::jmin (region.bytesPromised, (juce::uint64) (size - region.start));
                return true;
            }

            // Chunks are padded to an even length that their size leaves out: size 5 moves on by 8
            // + 6 = 14. The step is at least 8, so the loop ends.
            pos += 8 + (juce::int64) (chunkSize + (chunkSize & 1));
        }
        return false;
    }

    // A plain RIFF file made of a header in memory followed by the sample data of
    // the original file: JUCE's WAV reader sees the audio and nothing else (it
    // trusts the counts of the metadata chunks it parses, and a crafted one
    // keeps it busy for minutes).
    class AudioOnlyWavStream : public juce::InputStream
    {
    public:
        AudioOnlyWavStream (const juce::File& file, const AudioRegion& region)
            : header (WavAudioChunks::header (region.wavLayout)), data (file), dataStart (region.start),
              dataBytes ((juce::int64) juce::jmin<juce::uint64> (region.bytesHeld, 0x7fffffffu))
        {
        }

        bool openedOk() const { return data.openedOk(); }
        juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
        juce::int64 getPosition() override { return position; }
        bool isExhausted() override { return position >= getTotalLength(); }

        // Moves only the virtual position; the file is sought in read(). A seek past the end stops
        // at the end, where the next read returns 0.
        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
            return true;
        }

        // One call may span both parts: if the header were 44 bytes, reading 100 from position 0
        // would copy 44 from memory and take 56 from the file.
        int read (void* dest, int bytes) override
        {
            int done = 0;
            auto* out = static_cast<char*> (dest);
            const auto headerSize = (juce::int64) header.getSize();
            if (position < headerSize && bytes > 0)
            {
                const int n = (int) juce::jmin<juce::int64> (bytes, headerSize - position);
                std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
                done += n;
                position += n;
            }
            if (done < bytes && position < getTotalLength())
            {
                const int n = (int) juce::jmin<juce::int64> (bytes - done, getTotalLength() - position);
                // Turns the virtual position into a file offset, and seeks every time because
                // setPosition never touches the file. Header bytes already copied still count if
                // the seek fails.
                if (! data.setPosition (dataStart + position - headerSize))
                    return done;
                const int got = data.read (out + done, n);
                // Position advances only by bytes really read, so a failed or short read leaves it
                // matching what the caller received.
                if (got > 0)
                {
                    done += got;
                    position += got;
                }
            }
            return done;
        }

    private:
        juce::MemoryBlock header;
        juce::FileInputStream data;
        juce::int64 dataStart, dataBytes, position = 0;
    };
}

InputTake InputTake::read (const juce::File& file)
{
    if (! file.existsAsFile())
        renderFail ("input file not found: " + file.getFullPathName());

    AudioRegion region;
    // Failure here is final only for WAV. Another file still goes to the format manager, just
    // without the clamp against the bytes held.
    const bool located = locateAudio (file, region);

    // A WAV file reaches JUCE's reader only as its audio chunks; one whose chunks
    // cannot be followed to them is not read at all.
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (region.wav)
    {
        auto stream = std::make_unique<AudioOnlyWavStream> (file, region);
        // The reader owns the stream once created, and the true flag has JUCE delete it if
        // creation fails, so release() leaks nothing either way.
        if (located && stream->openedOk())
            reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    }
    else
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file));
    }

    if (reader == nullptr)
        renderFail ("cannot read " + file.getFullPathName() + " as a WAV or AIFF file");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        renderFail ("the input must be mono or stereo, not " + juce::String (reader->numChannels) + " channels");
    // Every accepted depth is a whole number of bytes, which keeps the bytesPerFrame division
    // below exact.
    if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16 && reader->bitsPerSample != 24
        && reader->bitsPerSample != 32 && reader->bitsPerSample != 64)
        renderFail ("unsupported sample format: " + juce::String (reader->bitsPerSample) + "-bit samples");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        renderFail ("unsupported sample rate " + juce::String (reader->sampleRate) + " Hz (8 to 384 kHz)");

    InputTake take;
    take.sampleRate = reader->sampleRate;
    // Provisional for a located WAV, whose rebuilt header no longer shows the original promise; it
    // is replaced from bytesPromised below.
    take.promisedFrames = reader->lengthInSamples;

    // What the header promised, against what the file holds (the rebuilt WAV
    // header of the reader already gives only what is held).
    auto frames = reader->lengthInSamples;
    const int bytesPerFrame = (int) reader->numChannels * (int) reader->bitsPerSample / 8;
    if (located && bytesPerFrame > 0)
    {
        if (region.wav)
            take.promisedFrames = (juce::int64) (region.bytesPromised / (juce::uint64) bytesPerFrame);
        // Integer division drops a partial last frame: 303 bytes of 24-bit stereo, at 6 bytes a
        // frame, give 50 frames.
        frames = juce::jmin (frames, (juce::int64) (region.bytesHeld / (juce::uint64) bytesPerFrame));
    }

    // Checked before the buffer is sized, so an absurd header length allocates nothing. An hour at
    // the highest accepted rate is 1,382,400,000 frames, which still fits the int casts below.
    if (frames < 1 || frames > (juce::int64) reader->sampleRate * 3600)
    {
        if (take.promisedFrames >= 1 && frames < 1)
            renderFail (file.getFileName() + " holds no audio, though its header promises "
                        + juce::String ((double) take.promisedFrames / take.sampleRate, 2) + " s");
        renderFail ("the input must be between one sample and one hour long");
    }

    take.audio.setSize ((int) reader->numChannels, (int) frames);
    if (! reader->read (&take.audio, 0, (int) frames, 0, true, true))
        renderFail ("cannot read the samples of " + file.getFullPathName());
    return take;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    // stat follows symbolic links, so a link and its target report the same identity.
    if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    // Inode numbers are unique only within one device, so both fields must match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace corvantis
