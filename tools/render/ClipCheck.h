#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// What writing a render as integer samples would clip: the samples beyond
// full scale and the true peak between samples (4x oversampled estimate).
struct ClipCheck
{
    juce::int64 clippedSamples = 0;   // channel samples whose magnitude exceeds 1
    float samplePeakDb = -200.0f;
    float truePeakDb = -200.0f;       // estimated only when samples clip; else the sample peak

    static ClipCheck measure (const juce::AudioBuffer<float>& audio);
};

} // namespace corvantis
