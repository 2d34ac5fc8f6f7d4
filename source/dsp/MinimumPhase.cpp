/*
 * Builds a phase from magnitude alone, with one FFT routine doing all the work. spectrum takes
 * logs, goes to the cepstrum, folds it, transforms back and exponentiates; impulse runs that
 * result through one more inverse transform. Nothing is kept between calls, and each size must be
 * a power of two.
 */
#include "dsp/MinimumPhase.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace corvantis::MinimumPhase
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
}

void transform (std::vector<Complex>& a, bool inverse)
{
    const auto n = (int) a.size();
    assert (n > 0 && (n & (n - 1)) == 0);

    // Bit-reversal order, with j counting from the top bit down: for n = 8 it runs 4, 2, 6, 1, 5,
    // 3, 7. Swapping only when i < j keeps a pair from being swapped back.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[(size_t) i], a[(size_t) j]);
    }

    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len / 2;
        const double step = (inverse ? 2.0 : -2.0) * pi / len;
        // Twiddles from exact angles (not by repeated multiplication) keep
        // large transforms accurate.
        std::vector<Complex> w ((size_t) half);
        for (int k = 0; k < half; ++k)
            w[(size_t) k] = Complex (std::cos (step * k), std::sin (step * k));

        for (int i = 0; i < n; i += len)
            for (int k = 0; k < half; ++k)
            {
                auto& x = a[(size_t) (i + k)];
                auto& y = a[(size_t) (i + k + half)];
                const auto t = y * w[(size_t) k];
                y = x - t;
                x += t;
            }
    }

    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}

std::vector<Complex> spectrum (const std::vector<double>& magnitude, double floor)
{
    const auto n = (int) magnitude.size();
    std::vector<Complex> c ((size_t) n);
    for (int k = 0; k < n; ++k)
        c[(size_t) k] = std::log (std::max (magnitude[(size_t) k], floor));
    transform (c, true);

    // Fold the (real, even) cepstrum onto positive quefrencies.
    for (int i = 1; i < n / 2; ++i)
    {
        // Doubling i while clearing n - i keeps the real part, the log magnitude, and makes the
        // imaginary part the phase.
        c[(size_t) i] = 2.0 * c[(size_t) i].real();
        c[(size_t) (n - i)] = 0.0;
    }
    // Bins 0 and n / 2 are their own mirrors, so they are not doubled.
    c[0] = c[0].real();
    c[(size_t) (n / 2)] = c[(size_t) (n / 2)].real();

    transform (c, false);
    for (auto& v : c)
        v = std::exp (v);
    return c;
}

std::vector<double> impulse (const std::vector<double>& magnitude, double floor, int length)
{
    auto c = spectrum (magnitude, floor);
    transform (c, true);
    std::vector<double> r ((size_t) length);
    // Samples past the FFT size stay zero.
    for (int i = 0; i < length && i < (int) c.size(); ++i)
        r[(size_t) i] = c[(size_t) i].real();
    return r;
}

} // namespace corvantis::MinimumPhase
