#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvantis
{

// A recording to render, read whole (WAV or AIFF, mono or stereo). A file whose
// header promises more audio than the file holds (a copy cut short, a recorder
// that crashed) is read for what it holds, never padded with silence.
struct InputTake
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
    juce::int64 promisedFrames = 0;   // the length the header gives

    bool isCutShort() const noexcept { return promisedFrames > audio.getNumSamples(); }

    // Throws RenderFailure (RenderOptions.h) with the reason when the file cannot be used.
    static InputTake read (const juce::File& file);
};

// True when a and b are the same file on disk, whatever the path (links and
// relative paths included); false when either does not exist.
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace corvantis
