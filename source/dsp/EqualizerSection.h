#pragma once

#include "dsp/Biquad.h"

namespace corvantis
{

// One band of the equalizer (or the notch) as a state-variable filter in
// topology-preserving (trapezoidal) form. At rest it has exactly the response
// of the BrakmoorBiquad design of the same kind, frequency, Q and gain (both
// are the bilinear transform of the same analog section, warped at the same
// frequency), which the equalizer display draws. Its memories are the two
// integrators' states, which mean the same whatever the coefficients, so the
// design may follow a moving control every sample without a click.
class EqualizerSection
{
public:
    using Kind = BrakmoorBiquad::Kind;

    struct Coefficients
    {
        double g = 0.0, k = 1.0;                 // warped frequency and damping
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;     // the integrators' update
        double m0 = 1.0, m1 = 0.0, m2 = 0.0;     // input, band-pass and low-pass mixed into the output
    };

    // As BrakmoorBiquad::design: frequencies below 10 Hz design at 10 Hz and
    // above 0.45 x the rate at 0.45 x the rate; shelves and the high-pass keep
    // Q 0.70710678 whatever q says.
    static Coefficients design (int kind, double sampleRate, double frequency, double q, double gainDb) noexcept;
    // Response magnitude of a design at a frequency.
    static double magnitudeAt (const Coefficients& c, double frequency, double sampleRate) noexcept;

    // One sample through a design, its memories in s1, s2: a double, or a
    // vector of channels side by side (each lane the one-channel arithmetic).
    template <typename Value>
    static Value step (const Coefficients& c, Value x, Value& s1, Value& s2) noexcept
    {
        const Value v3 = x - s2;
        const Value v1 = c.a1 * s1 + c.a2 * v3;
        const Value v2 = s2 + c.a2 * s1 + c.a3 * v3;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;
        return c.m0 * x + c.m1 * v1 + c.m2 * v2;
    }

    // One sample of channel 0 or 1.
    double process (double x, int channel) noexcept { return step (coefficients, x, ic1[channel], ic2[channel]); }

    void clear() noexcept { ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0; }

    Coefficients coefficients;
    double ic1[2] {}, ic2[2] {};   // the integrators' states per channel
};

} // namespace corvantis
