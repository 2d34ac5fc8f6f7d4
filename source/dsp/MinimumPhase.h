#pragma once

#include <complex>
#include <vector>

namespace corvantis
{

// The minimum-phase counterpart of a magnitude response, through the folded real
// cepstrum: the same magnitude, with all of the energy as early as it can be. The
// factory generator, the capture and the resampler of microphone impulses use it.
namespace MinimumPhase
{
    using Complex = std::complex<double>;

    // In place, a complex FFT of a power-of-two size (inverse: scaled by 1 / n).
    void transform (std::vector<Complex>& data, bool inverse);

    // The minimum-phase spectrum for a magnitude given on all n bins of an FFT of
    // size n (a power of two; bins k and n - k equal). Magnitudes below floor count
    // as floor (the logarithm of an empty stop band would be -inf).
    std::vector<Complex> spectrum (const std::vector<double>& magnitude, double floor);

    // The first `length` samples of that spectrum's impulse.
    std::vector<double> impulse (const std::vector<double>& magnitude, double floor, int length);
}

} // namespace corvantis
