/*
 * Turns the bytes of a WAV into a checked impulse, stopping at the first test that fails with a
 * message for the user. The cheap size test comes before any parsing, and the samples are read
 * only once the format is accepted.
 */
#include "processor/ImpulseDecoder.h"
#include "processor/SizeLimits.h"
#include "processor/WavAudioChunks.h"

#include <cmath>
#include <memory>

namespace corvantis
{

bool ImpulseDecoder::decode (const juce::MemoryBlock& wav, DecodedImpulse& out, juce::String& error, bool normalise)
{
    if (wav.getSize() == 0 || wav.getSize() > (size_t) SizeLimits::maxImpulseWavBytes)
    {
        error = "WAV must be smaller than 8 MB.";
        return false;
    }

    const auto audio = WavAudioChunks::keepAudioOnly (wav.getData(), wav.getSize());
    juce::WavAudioFormat format;
    // The stream reads from audio without copying it, so audio must be declared before the reader
    // and outlive it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        audio.isEmpty() ? nullptr
                        : format.createReaderFor (new juce::MemoryInputStream (audio, false), true));

    // The margin above 0.5 s allows for rounding: at 48 kHz up to 24004 samples pass.
    if (reader == nullptr || (reader->numChannels != 1 && reader->numChannels != 2)
        || reader->sampleRate < 8000.0 || reader->sampleRate > 192000.0
        || reader->lengthInSamples < 1 || (double) reader->lengthInSamples > 0.5001 * reader->sampleRate)
    {
        error = "Use a mono/stereo WAV, 8-192 kHz, up to 500 ms.";
        return false;
    }

    const int channels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
    // From here on out is overwritten, so after a later failure its contents must not be used.
    out.sampleRate = reader->sampleRate;
    out.buffer.setSize (channels, length);

    if (! reader->read (&out.buffer, 0, length, 0, true, true))
    {
        error = "Could not read WAV samples.";
        return false;
    }

    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const float* data = out.buffer.getReadPointer (c);
        for (int i = 0; i < length; ++i)
        {
            if (! std::isfinite (data[i]))
            {
                error = "WAV contains invalid samples.";
                return false;
            }
            sum += (double) data[i] * (double) data[i];
        }
    }

    // One gain for both channels keeps their balance: energies of 1 and 3 have a mean of 2 and
    // become 0.5 and 1.5.
    const double mean = sum / channels;
    if (mean < 1e-12)
    {
        error = "The impulse is silent.";
        return false;
    }

    if (normalise)
        out.buffer.applyGain ((float) (1.0 / std::sqrt (mean)));

    return true;
}

} // namespace corvantis
