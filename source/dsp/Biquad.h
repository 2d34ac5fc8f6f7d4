#pragma once

namespace corvantis
{

// One biquad section with the Audio EQ Cookbook designs, run in transposed
// direct form II in double precision. Shared by the studio's tone filters, the
// equalizer and notch, and the equalizer display.
class BrakmoorBiquad
{
public:
    enum Kind { highPass = 0, lowShelf = 1, peaking = 2, highShelf = 3 };

    // Recomputes the coefficients only when the design differs from the last one.
    void design (int kind, double sampleRate, double frequency, double q, double gainDb) noexcept;

    double process (double x, int channel) noexcept
    {
        const double y = b0 * x + s1[channel];
        s1[channel] = b1 * x - a1 * y + s2[channel];
        s2[channel] = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }

    // Complex response magnitude at a frequency, for displays and tests.
    double magnitudeAt (double frequency, double sampleRate) const noexcept;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1[2] {}, s2[2] {};
    int kind = -1;
    double sampleRate = -1.0, frequency = -1.0, q = -1.0, gain = -1.0;
    double cosW = 1.0, sinW = 0.0;   // of the design frequency, kept while it stays
};

} // namespace corvantis
