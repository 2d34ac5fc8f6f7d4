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

    // The slope the high-pass and the shelves keep, whatever Q they are given.
    static constexpr double butterworthQ = 0.70710678;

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
    // The same in dB, with magnitudes below 1e-12 read as 1e-12 (-240 dB).
    double magnitudeDbAt (double frequency, double sampleRate) const noexcept;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1[2] {}, s2[2] {};
    int kind = -1;
    double sampleRate = -1.0, frequency = -1.0, q = -1.0, gain = -1.0;
    double cosW = 1.0, sinW = 0.0;   // of the design frequency, kept while it stays
};

// The effect block's equalizer, section by section: which design each band is
// and how its gain control enters it. The audio path and the equalizer display
// both design their sections from this, so what the display draws is what the
// audio path applies.
struct EqualizerBand
{
    enum Index { lowCut = 0, lowShelf, mid, highShelf, mid2, notch, count };

    // The low cut and the shelves keep the Butterworth slope whatever Q they
    // are given, and the low cut has no gain.
    static constexpr BrakmoorBiquad::Kind kinds[count] { BrakmoorBiquad::highPass, BrakmoorBiquad::lowShelf,
                                                         BrakmoorBiquad::peaking, BrakmoorBiquad::highShelf,
                                                         BrakmoorBiquad::peaking, BrakmoorBiquad::peaking };
    // The notch cuts by its depth, a positive number of dB.
    static constexpr double gainSigns[count] { 1.0, 1.0, 1.0, 1.0, 1.0, -1.0 };

    // Designs a band from its controls in their own units.
    static void design (BrakmoorBiquad& section, Index band, double sampleRate, double frequency, double q,
                        double gain) noexcept
    {
        section.design (kinds[band], sampleRate, frequency, q, gainSigns[band] * gain);
    }
};

} // namespace corvantis
