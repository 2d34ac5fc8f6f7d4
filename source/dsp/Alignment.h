#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// Result of comparing guitar impulse B against impulse A.
struct AlignmentResult
{
    float shiftMs = 0.0f;      // offset to apply; positive delays B
    float similarity = 0.0f;   // normalised correlation peak, 0 ... 1
    bool inverted = false;     // the peak is negative: B has the opposite polarity
    bool reliable = false;     // similarity >= 0.2 and the peak lies inside the window
};

// FFT cross-correlation of two impulses within +-20 ms, refined to a fraction of a sample.
AlignmentResult analyseIRAlignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                    double sampleRate);

} // namespace corvantis
