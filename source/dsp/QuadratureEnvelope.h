#pragma once

#include <cmath>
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
    void prepare (double sampleRate);
    void reset() noexcept;

    // One sample of a channel (0 or 1) in, its amplitude out.
    double process (double x, int channel) noexcept
    {
        auto& s = states[(size_t) channel];
        double a = x, b = s.previous;
        s.previous = x;
        auto* m = s.memory.data();
        for (size_t i = 0; i < coefficients.size(); ++i, m += 4)
        {
            // Section (c - z^-2) / (1 - c z^-2): y = c (x + y[n-2]) - x[n-2].
            const double c = coefficients[i];
            double& in = i % 2 == 0 ? a : b;
            const double y = c * (in + m[3]) - m[1];
            m[1] = m[0];
            m[0] = in;
            m[3] = m[2];
            m[2] = y;
            in = y;
        }
        return std::sqrt (a * a + b * b);
    }

private:
    struct Channel
    {
        std::vector<double> memory;   // per section: x[n-1], x[n-2], y[n-1], y[n-2]
        double previous = 0.0;        // the second chain's one-sample delay
    };

    std::vector<double> coefficients;   // alternately the first chain's and the second's
    Channel states[2];
};

} // namespace corvantis
