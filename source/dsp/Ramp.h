#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// The linear ramp every smoothed control of the effect block and the pedals uses.
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

namespace Ramps
{
    // Steps a ramp through a block whose stage is switched off. Value by value
    // while it moves (skip() sums the steps differently and would land elsewhere),
    // nothing once it holds.
    inline void advance (Ramp& ramp, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples && ramp.isSmoothing(); ++i)
            ramp.getNextValue();
    }

    // True while the ramp's current value or its target is above zero: the
    // switch it holds is on or fading.
    inline bool running (const Ramp& ramp) noexcept
    {
        return ramp.getCurrentValue() > 0.0f || ramp.getTargetValue() > 0.0f;
    }

    // True once the ramp sits at exactly zero for good: every next value is 0.
    inline bool heldAtZero (const Ramp& ramp) noexcept
    {
        return ! ramp.isSmoothing() && ramp.getTargetValue() == 0.0f;
    }
}

} // namespace corvantis
