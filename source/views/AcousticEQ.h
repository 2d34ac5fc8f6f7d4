#pragma once

#include "processor/Parameters.h"

namespace corvantis
{

class BrakmoorProcessor;

// Twelve named equalizer settings for acoustic guitar. Applying one writes
// only the equalizer (and switches it on); the editor's chooser asks which
// one the current parameters equal.
class AcousticEQ
{
public:
    struct Curve
    {
        const char* name;
        float values[11];
    };

    static constexpr int numIds = 11, numCurves = 12;
    static constexpr float tolerance = 0.004f;
    // The parameters a curve sets, in the order of its values.
    static const BrakmoorParameters::Float BrakmoorParameters::* const parameters[numIds];
    static const Curve curves[numCurves];

    // The parameter behind value i of a curve.
    static const BrakmoorParameters::Float& parameter (const BrakmoorParameters& p, int i)
    {
        return p.*parameters[i];
    }

    // Index of the first curve every value of which lies within the tolerance, or -1.
    static int match (const BrakmoorProcessor&);
    // Writes curve index (one gesture per value that differs) and switches the equalizer on.
    static void apply (BrakmoorProcessor&, int index);

    // The curve the editor's "Next EQ preset" and "Previous EQ preset" buttons
    // apply from the matched index (-1 for a custom setting), wrapping around.
    static int next (int matched) noexcept { return matched < 0 ? 0 : (matched + 1) % numCurves; }
    static int previous (int matched) noexcept { return matched < 0 ? numCurves - 1 : (matched + numCurves - 1) % numCurves; }
};

} // namespace corvantis
