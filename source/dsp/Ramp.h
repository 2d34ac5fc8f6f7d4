#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace corvantis
{

// The glide every smoothed control of the chain takes to a new target: a
// cubic that leaves the current value at its current speed and arrives at
// the target at rest, in the ramp's length. Neither the value nor its slope
// ever jumps, so a gain or a filter that follows it makes no click where a
// straight ramp would start or stop (its corners leave bursts some 70 dB
// down on a sustained note). A glide never overshoots its target: a speed
// away from it, or too fast towards it, is taken down to what keeps the curve
// between the two values. Interface as juce::SmoothedValue's; the values land
// on the target exactly and skip() lands where as many next values would.
class Ramp
{
public:
    void reset (int numSteps) noexcept
    {
        length = numSteps > 0 ? numSteps : 0;
        setCurrentAndTargetValue (target);
    }

    void reset (double sampleRate, double rampSeconds) noexcept
    {
        reset ((int) std::floor (rampSeconds * sampleRate));
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = target = value;
        step = length;
        start = value;
        slope = curve = cubic = 0.0;
    }

    void setTargetValue (float value) noexcept
    {
        if (juce::approximatelyEqual (value, target))
            return;
        if (length <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        // Per step: the speed now, then the cubic p (k) = a + b k + c k^2 + d k^3
        // from (current, speed) to (value, 0) in `length` steps.
        const double speed = isSmoothing() ? slope + step * (2.0 * curve + 3.0 * cubic * step) : 0.0;
        const double n = length, distance = (double) value - current;
        const double span = juce::jlimit (0.0, 3.0, distance != 0.0 ? speed * n / distance : 0.0) * distance;

        start = current;
        slope = span / n;
        curve = (3.0 * distance - 2.0 * span) / (n * n);
        cubic = (span - 2.0 * distance) / (n * n * n);
        target = value;
        step = 0;
    }

    float getNextValue() noexcept
    {
        if (step >= length)
            return target;
        if (++step == length)
            current = target;
        else
            current = (float) (start + step * (slope + step * (curve + step * cubic)));
        return current;
    }

    float skip (int numSamples) noexcept
    {
        if (numSamples >= length - step)
        {
            step = length;
            return current = target;
        }
        step += numSamples;
        return current = (float) (start + step * (slope + step * (curve + step * cubic)));
    }

    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    bool isSmoothing() const noexcept { return step < length; }

private:
    float current = 0.0f, target = 0.0f;
    int length = 0, step = 0;
    double start = 0.0, slope = 0.0, curve = 0.0, cubic = 0.0;
};

namespace Ramps
{
    // Steps a ramp through a block whose stage is switched off.
    inline void advance (Ramp& ramp, int numSamples) noexcept
    {
        ramp.skip (numSamples);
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

    // While its controls hold still a block takes a shortcut: the same
    // arithmetic with the controls read once per block. Turned off (by tests
    // only, before processing), every block takes its per-sample path instead,
    // which must give the same output bit for bit.
    inline bool& heldShortcuts() noexcept
    {
        static bool taken = true;
        return taken;
    }
}

} // namespace corvantis
