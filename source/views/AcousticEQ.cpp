/*
 * Holds the equalizer curves and moves them between table and parameters. The member pointers and
 * each curve's values share one order, so a single index reaches both the parameter and its
 * number. match() compares the current parameters with the curves, and apply() writes a curve
 * through the processor's setParam.
 */
#include "views/AcousticEQ.h"

#include "processor/Processor.h"

#include <cmath>

namespace corvantis
{

// This order must stay that of Curve::values. Entry 4 is midGain, so Fingerstyle's fifth number,
// -1.5, is its mid gain; swapping two entries here would send numbers to the wrong parameters.
const BrakmoorParameters::Float BrakmoorParameters::* const AcousticEQ::parameters[numIds] {
    &BrakmoorParameters::lowCut,       &BrakmoorParameters::bassFreq,     &BrakmoorParameters::lowGain,
    &BrakmoorParameters::midFreq,      &BrakmoorParameters::midGain,      &BrakmoorParameters::midQ,
    &BrakmoorParameters::presenceFreq, &BrakmoorParameters::presenceGain, &BrakmoorParameters::presenceQ,
    &BrakmoorParameters::airFreq,      &BrakmoorParameters::highGain
};

const AcousticEQ::Curve AcousticEQ::curves[numCurves] {
    { "Natural",          { 70, 120, 0.0f, 900, 0.0f, 1.0f, 3200, 0.0f, 1.0f, 6000, 0.0f } },
    { "Fingerstyle",      { 58, 130, 1.0f, 310, -1.5f, 0.9f, 2600, 1.5f, 0.85f, 9000, 1.0f } },
    { "Soft Picking",     { 55, 150, 1.5f, 440, -1.0f, 1.0f, 3600, -2.0f, 1.3f, 8500, 0.5f } },
    { "Open Strumming",   { 85, 160, -1.0f, 320, -2.5f, 1.0f, 2100, 1.0f, 0.85f, 9500, 1.5f } },
    { "Rhythm Cut",       { 105, 180, -2.0f, 410, -2.0f, 1.2f, 2400, 2.0f, 1.0f, 8000, 0.5f } },
    { "Under Vocals",     { 85, 150, -1.0f, 300, -1.5f, 1.0f, 2300, -2.5f, 0.8f, 10500, 1.0f } },
    { "Solo Lead",        { 68, 120, 0.5f, 380, -1.0f, 1.0f, 1600, 2.0f, 0.9f, 7500, 1.0f } },
    { "Warm Body",        { 55, 165, 2.0f, 650, -1.0f, 1.0f, 3400, -1.5f, 1.0f, 7500, -1.0f } },
    { "Air & Detail",     { 65, 130, 0.0f, 370, -1.0f, 0.9f, 4500, 1.0f, 1.0f, 10000, 2.5f } },
    { "Less Boom",        { 90, 140, -3.0f, 225, -2.5f, 1.5f, 2800, 0.0f, 1.0f, 8000, 0.0f } },
    { "Less Boxiness",    { 68, 120, 0.0f, 460, -3.0f, 1.4f, 1800, 0.5f, 1.0f, 8500, 0.5f } },
    { "Tame Pick Attack", { 65, 120, 0.0f, 850, -0.5f, 1.0f, 3500, -3.5f, 1.6f, 8500, -1.0f } },
};

// Looks only at the eleven curve values, not at eqOn, so a curve is also found while the equalizer
// is off.
int AcousticEQ::match (const BrakmoorProcessor& p)
{
    float now[numIds];
    for (int i = 0; i < numIds; ++i)
        now[i] = parameter (p.typedParameters(), i).raw();

    for (int c = 0; c < numCurves; ++c)
    {
        bool same = true;
        // Values pass through the host's 0 to 1 form and may come back slightly off, hence a
        // tolerance instead of equality: a gain of 0.003 still matches 0.0, while 0.01 does not.
        // The first value out of tolerance ends the comparison.
        for (int i = 0; i < numIds && same; ++i)
            same = std::abs (curves[c].values[i] - now[i]) < tolerance;
        if (same)
            return c;
    }
    return -1;
}

void AcousticEQ::apply (BrakmoorProcessor& p, int index)
{
    if (index < 0 || index >= numCurves)
        return;
    const auto& params = p.typedParameters();
    // A value that already fits is skipped, so the host gets no gesture for a parameter that does
    // not change.
    for (int i = 0; i < numIds; ++i)
        if (std::abs (parameter (params, i).raw() - curves[index].values[i]) > tolerance)
            p.setParam (parameter (params, i), curves[index].values[i]);
    // The switch is a float parameter, read as on from 0.5 upwards; it is written only when off.
    if (params.eqOn.raw() < 0.5f)
        p.setParam (params.eqOn, 1.0f);
}

} // namespace corvantis
