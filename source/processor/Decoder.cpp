#include "processor/Processor.h"
#include "processor/SizeLimits.h"
#include "processor/WavAudioChunks.h"

namespace corvantis
{


bool BrakmoorProcessor::decode (const juce::MemoryBlock& wav, Decoded& out, juce::String& error, bool normalise)
{
    if (wav.getSize() == 0 || wav.getSize() > (size_t) SizeLimits::maxImpulseWavBytes)
    {
        error = "WAV must be smaller than 8 MB.";
        return false;
    }

    const auto audio = WavAudioChunks::keepAudioOnly (wav.getData(), wav.getSize());
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        audio.isEmpty() ? nullptr
                        : format.createReaderFor (new juce::MemoryInputStream (audio, false), true));

    if (reader == nullptr || (reader->numChannels != 1 && reader->numChannels != 2)
        || reader->sampleRate < 8000.0 || reader->sampleRate > 192000.0
        || reader->lengthInSamples < 1 || (double) reader->lengthInSamples > 0.5001 * reader->sampleRate)
    {
        error = "Use a mono/stereo WAV, 8-192 kHz, up to 500 ms.";
        return false;
    }

    const int channels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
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

bool BrakmoorProcessor::importIR (const juce::File& file, juce::String& error, int slot)
{
    error.clear();

    if ((slot != guitarA && slot != guitarB) || ! file.hasFileExtension ("wav") || file.getSize() > SizeLimits::maxImpulseWavBytes)
    {
        error = "Choose a WAV smaller than 8 MB.";
        return false;
    }

    juce::MemoryBlock bytes;
    Decoded check;
    if (! file.loadFileAsData (bytes) || ! decode (bytes, check, error, true))
    {
        if (error.isEmpty())
            error = "Could not open WAV.";
        return false;
    }

    {
        const juce::ScopedLock sl (stateLock);
        customWav[slot] = std::move (bytes);
        customName[slot] = file.getFileName();
    }

    ++changeCount;
    ++slots[slot].version;

    auto& parameter = (slot == guitarA ? params.customA : params.customB).parameter();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (1.0f);
    parameter.endChangeGesture();

    showSelections();
    notify();
    return true;
}

bool BrakmoorProcessor::hasCustomIR (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return customWav[slot < 1 ? 0 : 1].getSize() > 0;
}

juce::String BrakmoorProcessor::getStatus (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return status[juce::jlimit (0, 3, slot)];
}

} // namespace corvantis
