#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// How long an impulse response keeps sounding: the time after which what
// remains of its energy (the backward-integrated decay curve, in the louder
// channel) has fallen below the given level against the whole. A noise-like
// input's output falls that far below its own level that long after the
// input stops.
namespace ImpulseTail
{
    double seconds (const juce::AudioBuffer<float>& impulse, double sampleRate, double belowDb = -90.0);
}

} // namespace corvantis
