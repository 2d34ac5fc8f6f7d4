/*
 * Builds one microphone colour: the recipe section named like the impulse file gives the tone
 * stages and the scaling, and ToneShape turns them into samples. A missing section or a bad value
 * sets error and leaves out untouched.
 */
#include "Microphones.h"

#include "ToneShape.h"

#include <cmath>

namespace corvantis
{

namespace Microphones
{
    bool render (const juce::String& fileName, const Recipe& recipe, DspKit::Signal& out, juce::String& error)
    {
        if (! recipe.hasSection (fileName))
        {
            error = "microphones.txt has no [" + fileName + "]";
            return false;
        }
        ToneShape shape;
        if (! shape.read (recipe, fileName, error))
            return false;
        const auto lengthMs = recipe.number (fileName, "length_ms", 40.0, error);
        const auto referenceHz = recipe.number (fileName, "reference_hz", 1000.0, error);
        const bool unitLoudness = recipe.number (fileName, "unit_loudness", 0.0, error) != 0.0;
        if (error.isNotEmpty())
            return false;
        // Negating the range test also refuses NaN, which fails both comparisons.
        if (! (lengthMs >= 1.0 && lengthMs <= 400.0))
        {
            error = "[" + fileName + "] length_ms must lie in 1 ... 400";
            return false;
        }
        // The default 40 ms becomes 1920 samples at 48 kHz.
        const auto length = (int) std::lround (lengthMs * DspKit::sampleRate / 1000.0);
        // With unit_loudness set, reference_hz has no effect.
        out = unitLoudness ? shape.impulseAtUnitLoudness (length) : shape.impulse (length, referenceHz);
        return true;
    }
}

} // namespace corvantis
