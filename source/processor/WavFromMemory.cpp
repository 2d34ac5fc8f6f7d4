/*
 * Decodes a complete WAV through JUCE's reader into a local buffer, and moves it to the caller
 * only once every check and the read have succeeded.
 */
#include "processor/WavFromMemory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace corvantis
{

bool WavFromMemory::read (const void* data, size_t size, int channels, juce::AudioBuffer<float>& out, double& rate)
{
    if (data == nullptr || size == 0)
        return false;

    juce::WavAudioFormat wav;
    // The stream refers to data without copying it, so the bytes must stay valid until this call
    // returns.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    // The length must fit an int for the cast below.
    if (reader == nullptr || (int) reader->numChannels != channels || reader->lengthInSamples < 1
        || reader->lengthInSamples >= std::numeric_limits<int>::max())
        return false;

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (channels, length);
    if (! reader->read (&buffer, 0, length, 0, true, true))
        return false;

    out = std::move (buffer);
    rate = reader->sampleRate;
    return true;
}

} // namespace corvantis
