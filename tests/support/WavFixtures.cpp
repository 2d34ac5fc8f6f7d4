/*
 * Builds WAV images in memory and gives tests a scratch folder to put them in. makeWav writes a
 * 44-byte header followed by interleaved samples from a callback; makeImpulseWav prepares its
 * noise first and passes it through the same writer. TempFolder stores such blocks as files and
 * removes them with the folder.
 */
#include "support/WavFixtures.h"

using namespace corvantis;

namespace corvantis::test
{
    juce::MemoryBlock makeWav (int channels, double sampleRate, int frames, const SampleFunction& sample, int bits)
    {
        const bool isFloat = bits != 16;
        const int bytesPerSample = isFloat ? 4 : 2;
        const auto dataBytes = (juce::uint32) (channels * frames * bytesPerSample);

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // 36 counts what follows this field before the samples: 4 for WAVE, 24 for the fmt chunk,
        // 8 for the data header. One float channel of 2400 frames has 9600 data bytes, so 9636
        // goes here.
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) (isFloat ? 3 : 1));
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) sampleRate * channels * bytesPerSample);
        out.writeShort ((short) (channels * bytesPerSample));
        out.writeShort ((short) (bytesPerSample * 8));
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                // In 16-bit files 1.0 becomes 32767 and -1.0 becomes -32767; larger values clip at
                // the 16-bit limits instead of wrapping.
                const float v = sample (c, i);
                if (isFloat)
                    out.writeFloat (v);
                else
                    out.writeShort ((short) juce::jlimit (-32768, 32767, juce::roundToInt (v * 32767.0f)));
            }

        return out.getMemoryBlock();
    }

    juce::MemoryBlock makeImpulseWav (int channels, double sampleRate, int frames, unsigned seed)
    {
        // The same seed and sizes repeat the same noise. Each channel draws its own values, under
        // an envelope falling from 1 to about exp(-6), or 0.0025.
        juce::Random random ((juce::int64) seed);
        std::vector<float> values ((size_t) (channels * frames));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                values[(size_t) (i * channels + c)] =
                    (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.0f * (float) i / (float) frames);

        return makeWav (channels, sampleRate, frames,
                        [&values, channels] (int c, int i) { return values[(size_t) (i * channels + c)]; });
    }

    TempFolder::TempFolder()
        // A random name: tests run in parallel processes, which would race for a numbered one.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("corvantis-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    TempFolder::~TempFolder() { folder.deleteRecursively(); }

    juce::File TempFolder::write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto target = file (name);
        target.replaceWithData (bytes.getData(), bytes.getSize());
        return target;
    }
}
