/*
 * Turns a design request into normalised biquad coefficients and reads their response back as a
 * magnitude. Designing replaces the coefficients and the stored request but leaves the delay
 * states alone, so the signal history carries over when a filter is retuned. The magnitude methods
 * evaluate whatever coefficients are stored, which before the first design pass the signal
 * unchanged.
 */
#include "dsp/Biquad.h"

#include <cmath>
#include <complex>

namespace corvantis
{

void BrakmoorBiquad::design (int newKind, double fs, double f, double newQ, double g) noexcept
{
    // Shelves and the high-pass keep their fixed slope; store what they are computed with.
    if (newKind != peaking)
        newQ = butterworthQ;
    if (newKind == highPass)
        g = 0.0;

    // Compared after the overrides above, so a shelf asked for with Q 1 and then Q 3 counts as
    // unchanged.
    if (newKind == kind && fs == sampleRate && f == frequency && newQ == q && g == gain)
        return;

    // A filter that only changes its gain (a moving tone control) keeps its angle.
    if (fs != sampleRate || f != frequency)
    {
        // At 48 kHz a request for 30000 Hz is designed at 21600 Hz, while the stored frequency
        // stays 30000 so that a repeat still matches.
        const double fd = f < 10.0 ? 10.0 : std::fmin (f, 0.45 * fs);
        const double w = 2.0 * 3.14159265358979323846 * fd / fs;
        cosW = std::cos (w);
        sinW = std::sin (w);
    }

    // Stored only now, because the angle test above needs the previous rate and frequency.
    kind = newKind;
    sampleRate = fs;
    frequency = f;
    q = newQ;
    gain = g;

    const double c = cosW;
    const double s = sinW;
    // A is the square root of the linear gain: +12 dB gives about 2.0, and the peaking design
    // reaches A * A, about 4.0, at its centre.
    const double A = std::pow (10.0, g / 40.0);

    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na0 = 1.0, na1 = 0.0, na2 = 0.0;

    switch (kind)
    {
        case highPass:
        {
            // The divisor is 2 * butterworthQ.
            const double alpha = s / 1.41421356;
            nb0 = (1.0 + c) / 2.0;
            nb1 = -(1.0 + c);
            nb2 = (1.0 + c) / 2.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha;
            break;
        }
        case lowShelf:
        {
            const double beta = std::sqrt (2.0 * A) * s;
            nb0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
            nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            nb2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
            na0 = (A + 1.0) + (A - 1.0) * c + beta;
            na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            na2 = (A + 1.0) + (A - 1.0) * c - beta;
            break;
        }
        case peaking:
        {
            const double alpha = s / (2.0 * q);
            nb0 = 1.0 + alpha * A;
            nb1 = -2.0 * c;
            nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha / A;
            break;
        }
        case highShelf:
        default:
        {
            const double beta = std::sqrt (2.0 * A) * s;
            nb0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
            nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            nb2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
            na0 = (A + 1.0) - (A - 1.0) * c + beta;
            na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            na2 = (A + 1.0) - (A - 1.0) * c - beta;
            break;
        }
    }

    // Dividing by na0 makes the leading denominator coefficient 1, as process() and magnitudeAt()
    // assume.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

double BrakmoorBiquad::magnitudeAt (double f, double fs) const noexcept
{
    const double w = 2.0 * 3.14159265358979323846 * f / fs;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const auto num = b0 + b1 * z1 + b2 * z2;
    const auto den = 1.0 + a1 * z1 + a2 * z2;
    return std::abs (num / den);
}

double BrakmoorBiquad::magnitudeDbAt (double f, double fs) const noexcept
{
    const double m = magnitudeAt (f, fs);
    // A high-pass has zero magnitude at 0 Hz, where the logarithm would be minus infinity.
    return 20.0 * std::log10 (m < 1e-12 ? 1e-12 : m);
}

} // namespace corvantis
