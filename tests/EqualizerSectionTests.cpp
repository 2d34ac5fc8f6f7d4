#include "dsp/EqualizerSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace corvantis;

// At rest a section sounds as the cookbook design the equalizer display draws:
// its response (worked out and played as an impulse) is the biquad's.
TEST (EqualizerSection, RestingSectionHasTheCookbookResponse)
{
    struct Case
    {
        int kind;
        double rate, frequency, q, gain;
    };
    using Kind = BrakmoorBiquad::Kind;
    const Case cases[] = {
        { Kind::highPass, 48000.0, 70.0, 0.7, 0.0 },   { Kind::highPass, 44100.0, 5.0, 0.7, 0.0 },
        { Kind::lowShelf, 48000.0, 120.0, 0.7, 9.0 },  { Kind::lowShelf, 96000.0, 500.0, 0.7, -12.0 },
        { Kind::peaking, 48000.0, 900.0, 4.0, 12.0 },  { Kind::peaking, 44100.0, 180.0, 30.0, -24.0 },
        { Kind::highShelf, 48000.0, 6000.0, 0.7, 7.0 }, { Kind::highShelf, 32000.0, 16000.0, 0.7, -9.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.kind << " " << c.frequency << " Hz " << c.gain << " dB at " << c.rate);
        BrakmoorBiquad reference;
        reference.design (c.kind, c.rate, c.frequency, c.q, c.gain);
        EqualizerSection section;
        section.coefficients = EqualizerSection::design (c.kind, c.rate, c.frequency, c.q, c.gain);

        // The impulse response, long enough for the narrowest peak to ring out.
        const int n = 1 << 16;
        std::vector<double> h ((size_t) n);
        for (int i = 0; i < n; ++i)
            h[(size_t) i] = section.process (i == 0 ? 1.0 : 0.0, 1);

        for (double f = 20.0; f < 0.49 * c.rate; f *= 1.5)
        {
            const double expected = reference.magnitudeAt (f, c.rate);
            // (to the rounding of the cookbook form, whose stop band cancels digits)
            EXPECT_NEAR (EqualizerSection::magnitudeAt (section.coefficients, f, c.rate) / expected, 1.0, 1e-7) << f;

            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += h[(size_t) i] * std::polar (1.0, -2.0 * 3.14159265358979323846 * f * i / c.rate);
            EXPECT_NEAR (std::abs (sum) / expected, 1.0, 1e-6) << f;
        }
    }
}
