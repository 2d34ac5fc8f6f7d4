#include "dsp/QuadratureEnvelope.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace corvantis
{

namespace
{
    // The 90 degree band starts here; below it the reading rises towards +3 dB at DC.
    constexpr double lowestHz = 20.0;
    // The half-band's stop band: the two outputs stay within 0.4 degrees of
    // quadrature, so a sine's reading ripples by less than 0.03 dB.
    constexpr double stopbandDb = -50.0;
}

void QuadratureEnvelope::prepare (double sampleRate)
{
    // A half-band low-pass whose transition spans lowestHz on each side of a
    // quarter of the rate; shifted by that quarter, its two polyphase branches
    // differ by 90 degrees from lowestHz up to as far below the Nyquist frequency.
    const auto design = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        2.0 * lowestHz / sampleRate, stopbandDb);
    coefficients.assign (design.alpha.begin(), design.alpha.end());
    memory.assign (4 * coefficients.size(), Pair {});
    reset();
}

void QuadratureEnvelope::reset() noexcept
{
    std::fill (memory.begin(), memory.end(), Pair {});
    previous = Pair {};
}

double QuadratureEnvelope::process (double x, int channel) noexcept
{
    double a = x, b = previous[channel];
    previous[channel] = x;
    for (std::size_t i = 0; i < coefficients.size(); ++i)
    {
        Pair* m = memory.data() + 4 * i;
        double& in = i % 2 == 0 ? a : b;
        const double y = coefficients[i] * (in + m[3][channel]) - m[1][channel];
        m[1][channel] = m[0][channel];
        m[0][channel] = in;
        m[3][channel] = m[2][channel];
        m[2][channel] = y;
        in = y;
    }
    return std::sqrt (a * a + b * b);
}

} // namespace corvantis
