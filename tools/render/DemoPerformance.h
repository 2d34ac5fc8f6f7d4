#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// A synthesized direct-input guitar performance for the render tool's demo:
// plucked strings (strummed chords and single notes) as an under-saddle pickup
// hears them, thin and bright, with no body. Deterministic. Another variation
// is another performance of the same instrument: other chords, another phrase,
// other strings' noise (variation 0 is the demo).
namespace DemoPerformance
{
    juce::AudioBuffer<float> render (double sampleRate, int variation = 0);
}

} // namespace corvantis
