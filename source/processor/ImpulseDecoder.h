#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvantis
{

// An impulse response as the convolution slots take it: one or two channels at
// their own rate.
struct DecodedImpulse
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 48000.0;
};

// Reads a WAV impulse (the user's, embedded in a state, or a factory one) with
// the checks every import makes: size, channels, rate, length, finite samples,
// not silent. Needs nothing of the processor, so the state unit checks embedded
// impulses with it before a processor sees them.
struct ImpulseDecoder
{
    // False with a message ending in a full stop when the WAV cannot be used; with
    // normalise, the impulse is scaled to unit mean energy per channel.
    static bool decode (const juce::MemoryBlock& wav, DecodedImpulse& out, juce::String& error, bool normalise);
};

} // namespace corvantis
