/*
 * Turns a band's kind, frequency, Q and gain into the constants EqualizerSection::step runs on,
 * and computes the response they give. Both functions depend on their arguments alone and leave
 * the filter's memories untouched.
 */
#include "dsp/EqualizerSection.h"

#include <cmath>
#include <complex>

namespace corvantis
{

EqualizerSection::Coefficients EqualizerSection::design (int kind, double fs, double f, double q, double gainDb) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    // Butterworth damping: the shelves' slope of 1 is exactly sqrt 2, the
    // cookbook's high-pass divides by the rounded 1.41421356.
    constexpr double shelfDamping = 1.4142135623730951, highPassDamping = 1.41421356;

    // Keeps the tangent below finite, about 6.31 at the upper limit; fmin also maps a NaN
    // frequency to that limit.
    const double fd = f < 10.0 ? 10.0 : std::fmin (f, 0.45 * fs);
    const double warped = std::tan (pi * fd / fs);
    // The square root of the linear gain: 12 dB gives A = 1.995 and A * A = 3.98.
    const double A = std::pow (10.0, gainDb / 40.0);

    Coefficients c;
    switch (kind)
    {
        case Kind::highPass:
            c.g = warped;
            c.k = highPassDamping;
            c.m0 = 1.0;
            // Subtracting the band-pass and low-pass parts leaves s^2 / D.
            c.m1 = -c.k;
            c.m2 = -1.0;
            break;
        case Kind::lowShelf:
            // Shifted so that f sits at half the shelf's dB gain.
            c.g = warped / std::sqrt (A);
            c.k = shelfDamping;
            c.m0 = 1.0;
            c.m1 = c.k * (A - 1.0);
            c.m2 = A * A - 1.0;
            break;
        case Kind::peaking:
            c.g = warped;
            // With A in the damping, a cut exactly inverts the equal boost; q must not be zero.
            c.k = 1.0 / (q * A);
            c.m0 = 1.0;
            c.m1 = c.k * (A * A - 1.0);
            c.m2 = 0.0;
            break;
        case Kind::highShelf:
        default:
            c.g = warped * std::sqrt (A);
            c.k = shelfDamping;
            c.m0 = A * A;
            c.m1 = c.k * (1.0 - A) * A;
            c.m2 = 1.0 - A * A;
            break;
    }

    // Solves the trapezoidal loop in advance, so step needs no division.
    c.a1 = 1.0 / (1.0 + c.g * (c.g + c.k));
    c.a2 = c.g * c.a1;
    c.a3 = c.g * c.a2;
    return c;
}

double EqualizerSection::magnitudeAt (const Coefficients& c, double frequency, double sampleRate) noexcept
{
    // The bilinear transform of m0 + m1 s / D + m2 / D with D = s^2 + k s + 1
    // and s = (1 - z^-1) / (g (1 + z^-1)).
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const double g = c.g, gg = g * g;
    const auto den = (1.0 + g * c.k + gg) + 2.0 * (gg - 1.0) * z1 + (1.0 - g * c.k + gg) * z2;
    // Both sides carry the factor g^2 (1 + z^-1)^2, which avoids dividing by zero at Nyquist,
    // where the ratio is m0.
    const auto num = c.m0 * den + c.m1 * g * (1.0 - z2) + c.m2 * gg * (1.0 + 2.0 * z1 + z2);
    return std::abs (num / den);
}

} // namespace corvantis
