#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// Shifts guitar A or guitar B by a fractional delay: a positive offset delays
// B, a negative one delays A, ramped over 50 ms.
class BrakmoorIRTiming
{
public:
    void prepare (double sampleRate, int numChannels, float initialOffsetMs);
    void process (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int numSamples, float offsetMs) noexcept;

    juce::AudioBuffer<float> lineA, lineB;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> offsetMs;
    int position = 0;
    int lineLength = 0;
    double sampleRate = 48000.0;
};

} // namespace corvantis
