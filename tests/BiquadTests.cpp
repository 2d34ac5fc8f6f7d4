/*
 * Checks the coefficients, frequency limits and channel memories of BrakmoorBiquad. Expected
 * magnitudes come from analog transfer functions evaluated here, independently of the section's
 * own coefficients, and are compared both with magnitudeAt() and with the gain of a real sine sent
 * through process(). A section is designed before it is measured, and its memory is cleared before
 * each sine so that one measurement cannot colour the next.
 */
#include "dsp/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace corvantis;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Magnitude of the cookbook's analog prototype at a digital frequency: the
    // bilinear transform prewarped at the design frequency maps the analog
    // response exactly, with s = j tan(w/2) / tan(w0/2).
    double analogMagnitude (int kind, double fs, double f0, double q, double gainDb, double f)
    {
        // Dividing by 40 makes A the square root of the linear gain, as each formula below reaches
        // A * A at full effect. For 6 dB, A is 1.4125 and A * A is 1.995.
        const double A = std::pow (10.0, gainDb / 40.0);
        // At f = f0 this is exactly j. The probe must stay below fs / 2, where the tangent runs to
        // infinity.
        const std::complex<double> s (0.0, std::tan (pi * f / fs) / std::tan (pi * f0 / fs));
        const double rootA = std::sqrt (A);
        // The high-pass uses the same value, since its Q of 0.7071 also has 1/Q = sqrt (2). The q
        // argument therefore matters for the peaking kind alone.
        const double shelf = std::sqrt (2.0);   // 1/Q for a shelf slope of 1

        std::complex<double> h;
        switch (kind)
        {
            case BrakmoorBiquad::highPass:  h = s * s / (s * s + s * shelf + 1.0); break;
            case BrakmoorBiquad::lowShelf:  h = A * (s * s + rootA * shelf * s + A) / (A * s * s + rootA * shelf * s + 1.0); break;
            case BrakmoorBiquad::peaking:   h = (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0); break;
            // Stands for the high shelf, so an unknown kind would be compared with that curve.
            default:                        h = A * (A * s * s + rootA * shelf * s + 1.0) / (s * s + rootA * shelf * s + A); break;
        }
        return std::abs (h);
    }

    // Steady-state gain of a sine run through the section's process().
    double measuredGain (BrakmoorBiquad& section, double fs, double f)
    {
        section.clear();
        // One second is run and just its second half measured, after the start-up transient has
        // died away. With a whole number of hertz that half second holds complete periods of the
        // squared sine, so the sums do not depend on where the sine is cut off.
        const int total = (int) fs, settle = total / 2;
        double in = 0.0, out = 0.0;
        for (int n = 0; n < total; ++n)
        {
            const double x = std::sin (2.0 * pi * f * n / fs);
            // Runs on channel 1, while the memory test below uses channel 0, so both are
            // exercised.
            const double y = section.process (x, 1);
            if (n >= settle)
            {
                in += x * x;
                out += y * y;
            }
        }
        // The root of the energy ratio is the amplitude gain, and any phase shift between input
        // and output drops out.
        return std::sqrt (out / in);
    }

    struct Design
    {
        int kind;
        double fs, frequency, q, gainDb;
    };
}

TEST (Biquad, MagnitudesMatchTheAnalogPrototypes)
{
    // Covers each kind at more than one sample rate or setting, with cuts as well as boosts and
    // with Q from 0.3 to 10.
    const Design designs[] = {
        { BrakmoorBiquad::highPass, 48000.0, 70.0, 0.70710678, 0.0 },
        { BrakmoorBiquad::highPass, 44100.0, 250.0, 0.70710678, 0.0 },
        { BrakmoorBiquad::lowShelf, 48000.0, 120.0, 0.70710678, 9.0 },
        { BrakmoorBiquad::lowShelf, 96000.0, 400.0, 0.70710678, -12.0 },
        { BrakmoorBiquad::peaking, 48000.0, 900.0, 1.0, 6.0 },
        { BrakmoorBiquad::peaking, 48000.0, 180.0, 10.0, -24.0 },
        { BrakmoorBiquad::peaking, 44100.0, 5000.0, 0.3, 12.0 },
        { BrakmoorBiquad::highShelf, 48000.0, 6000.0, 0.70710678, 7.5 },
        { BrakmoorBiquad::highShelf, 32000.0, 2000.0, 0.70710678, -12.0 },
    };
    // The highest probe, 14 kHz, still lies below the 16 kHz Nyquist limit of the 32 kHz design.
    const double probes[] = { 31.0, 97.0, 420.0, 1000.0, 3300.0, 9100.0, 14000.0 };

    for (const auto& d : designs)
    {
        BrakmoorBiquad section;
        section.design (d.kind, d.fs, d.frequency, d.q, d.gainDb);

        for (double f : probes)
        {
            const double expected = analogMagnitude (d.kind, d.fs, d.frequency, d.q, d.gainDb, f);
            // The relative tolerance leaves room for Q being given as 0.70710678 while the formula
            // uses the full sqrt (2); the tiny absolute part keeps the bound above zero when the
            // expected value is very small. The sine measurement below needs a wider tolerance.
            EXPECT_NEAR (section.magnitudeAt (f, d.fs), expected, 1e-7 * expected + 1e-12)
                << "kind " << d.kind << " at " << d.frequency << " Hz, probe " << f << " Hz";
        }

        // The filter itself, not just its coefficients.
        for (double f : { 97.0, 1000.0, 9100.0 })
            EXPECT_NEAR (measuredGain (section, d.fs, f), analogMagnitude (d.kind, d.fs, d.frequency, d.q, d.gainDb, f), 2e-3)
                << "kind " << d.kind << " at " << d.frequency << " Hz, sine " << f << " Hz";
    }
}

TEST (Biquad, CharacteristicPointsOfEachKind)
{
    const double fs = 48000.0;
    BrakmoorBiquad hp, low, peak, high;
    // The 3.0 and 5.0 passed here must be replaced, which the two exact checks on q and gain
    // confirm.
    hp.design (BrakmoorBiquad::highPass, fs, 100.0, 3.0, 5.0);   // Q and gain are fixed for a high-pass
    low.design (BrakmoorBiquad::lowShelf, fs, 200.0, 0.7, 12.0);
    peak.design (BrakmoorBiquad::peaking, fs, 1000.0, 2.0, -9.0);
    high.design (BrakmoorBiquad::highShelf, fs, 5000.0, 0.7, 6.0);

    // With s = j the high-pass formula gives 1 / sqrt (2), hence -3.0103 dB at the corner.
    EXPECT_NEAR (20.0 * std::log10 (hp.magnitudeAt (100.0, fs)), -3.0103, 1e-3);
    EXPECT_NEAR (hp.magnitudeAt (1.0, fs), 0.0, 1e-3);
    EXPECT_NEAR (hp.magnitudeAt (20000.0, fs), 1.0, 1e-3);
    EXPECT_EQ (hp.q, 0.70710678);
    EXPECT_EQ (hp.gain, 0.0);

    EXPECT_NEAR (20.0 * std::log10 (low.magnitudeAt (200.0, fs)), 6.0, 1e-9);   // half the gain at the corner
    EXPECT_NEAR (20.0 * std::log10 (low.magnitudeAt (5.0, fs)), 12.0, 0.05);
    // A peaking section reaches its full gain at the centre whatever its Q, so this can be checked
    // tightly.
    EXPECT_NEAR (20.0 * std::log10 (peak.magnitudeAt (1000.0, fs)), -9.0, 1e-9);
    EXPECT_NEAR (peak.magnitudeAt (20.0, fs), 1.0, 1e-3);
    EXPECT_NEAR (20.0 * std::log10 (high.magnitudeAt (5000.0, fs)), 3.0, 1e-9);
    // The bilinear transform maps Nyquist, 24 kHz here, to infinite analog frequency, so just
    // below it the shelf has practically its full gain.
    EXPECT_NEAR (20.0 * std::log10 (high.magnitudeAt (23900.0, fs)), 6.0, 0.05);
}

TEST (Biquad, FrequenciesAreLimitedToTenHertzAndNearlyNyquist)
{
    // The upper limit is 0.45 of the sample rate: 14400 Hz at 32 kHz and 19845 Hz at 44.1 kHz. The
    // lower one is 10 Hz at any of the rates used.
    struct Case { int kind; double fs, asked, computedAt; };
    const Case cases[] = {
        { BrakmoorBiquad::highPass, 48000.0, 4.0, 10.0 },
        { BrakmoorBiquad::peaking, 48000.0, 0.0, 10.0 },
        { BrakmoorBiquad::highShelf, 32000.0, 16000.0, 14400.0 },
        { BrakmoorBiquad::peaking, 44100.0, 30000.0, 19845.0 },
    };

    for (const auto& c : cases)
    {
        BrakmoorBiquad limited, reference;
        limited.design (c.kind, c.fs, c.asked, 1.0, 6.0);
        reference.design (c.kind, c.fs, c.computedAt, 1.0, 6.0);

        // Equal coefficients mean that the limited design is the very filter obtained by asking
        // for the limit itself.
        EXPECT_DOUBLE_EQ (limited.b0, reference.b0) << c.asked;
        EXPECT_DOUBLE_EQ (limited.b1, reference.b1) << c.asked;
        EXPECT_DOUBLE_EQ (limited.b2, reference.b2) << c.asked;
        EXPECT_DOUBLE_EQ (limited.a1, reference.a1) << c.asked;
        EXPECT_DOUBLE_EQ (limited.a2, reference.a2) << c.asked;
        EXPECT_EQ (limited.frequency, c.asked);   // the design keeps what was asked for
    }
}

TEST (Biquad, NewSectionPassesSignalAndRedesignKeepsMemory)
{
    BrakmoorBiquad section;
    // Exact equality is right here: an undesigned section must return its input unchanged, without
    // rounding.
    for (double x : { 1.0, -0.5, 0.25, 0.0 })
        EXPECT_EQ (section.process (x, 0), x);

    section.design (BrakmoorBiquad::peaking, 48000.0, 1000.0, 1.0, 6.0);
    section.process (1.0, 0);
    // Memory left by the single impulse, kept to show that the repeated design neither clears nor
    // alters it.
    const double s1 = section.s1[0], s2 = section.s2[0];

    // The same design again must not touch the running filter.
    section.design (BrakmoorBiquad::peaking, 48000.0, 1000.0, 1.0, 6.0);
    EXPECT_EQ (section.s1[0], s1);
    EXPECT_EQ (section.s2[0], s2);

    // Channels keep separate memories.
    EXPECT_EQ (section.s1[1], 0.0);
    // Clearing resets the memory that the repeated design had to preserve.
    section.clear();
    EXPECT_EQ (section.s1[0], 0.0);
    EXPECT_EQ (section.s2[0], 0.0);
}
