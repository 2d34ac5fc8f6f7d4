#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace corvantis
{

// The amplitude of a signal as the length of its analytic vector: two allpass
// chains whose outputs stay 90 degrees apart from 20 Hz to near the Nyquist
// frequency (a half-band polyphase design shifted by a quarter of the rate),
// so a steady sine reads its peak, without the ripple or the sag between peaks
// a rectifying detector has. Up to two channels; no allocation after prepare.
class QuadratureEnvelope
{
public:
    typedef double Pair __attribute__ ((vector_size (16)));   // channel 0, channel 1

    void prepare (double sampleRate);
    void reset() noexcept;

    // One sample of both channels in, their amplitudes out.
    Pair process (Pair x) noexcept
    {
        Pair a = x, b = previous;
        previous = x;
        Pair* m = memory.data();
        const double* c = coefficients.data();
        const std::size_t n = coefficients.size();
        // The two chains' sections side by side: even ones the first chain's, odd ones the second's.
        std::size_t i = 0;
        for (; i + 1 < n; i += 2, m += 8)
        {
            a = section (c[i], a, m);
            b = section (c[i + 1], b, m + 4);
        }
        if (i < n)
            a = section (c[i], a, m);
        const Pair r = a * a + b * b;
        return Pair { std::sqrt (r[0]), std::sqrt (r[1]) };
    }

    // One sample of a channel (0 or 1) in, its amplitude out; the other channel holds still.
    double process (double x, int channel) noexcept;

private:
    // Section (c - z^-2) / (1 - c z^-2): y = c (x + y[n-2]) - x[n-2]; its
    // memory is x[n-1], x[n-2], y[n-1], y[n-2].
    static Pair section (double c, Pair x, Pair* m) noexcept
    {
        const Pair y = c * (x + m[3]) - m[1];
        m[1] = m[0];
        m[0] = x;
        m[3] = m[2];
        m[2] = y;
        return y;
    }

    std::vector<double> coefficients;   // alternately the first chain's and the second's
    std::vector<Pair> memory;           // four per section
    Pair previous {};                   // the second chain's one-sample delay
};

} // namespace corvantis
