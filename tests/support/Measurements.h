#pragma once

// Small signal measurements shared by the DSP tests.

#include "support/ParameterHost.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis::test
{
    inline double rms (const float* data, int count)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += (double) data[i] * data[i];
        return count > 0 ? std::sqrt (sum / count) : 0.0;
    }

    inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

    // Sample i of a steady 220 Hz tone at -12 dBFS with a 10 ms fade-in (at
    // 48 kHz), so its onset leaves no tail of its own: a sustained note.
    inline float sustainedTone (int i, double sampleRate = 48000.0)
    {
        const float fade = std::min (1.0f, (float) i / 480.0f);
        return 0.25f * fade * (float) std::sin (2.0 * 3.14159265358979323846 * 220.0 * i / sampleRate);
    }

    // Frequency of a steady tone from its rising zero crossings (interpolated).
    inline double zeroCrossingFrequency (const std::vector<float>& signal, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = 1; i < signal.size(); ++i)
        {
            if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            {
                const double t = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
    }

    // Eighth-order Butterworth high-pass at 4 kHz in double precision: a tone
    // of a few hundred hertz ends some 200 dB down, so what remains of a
    // sustained note is whatever a switch added.
    inline std::vector<double> highPass4k (const std::vector<float>& x, double sampleRate)
    {
        std::vector<double> y (x.begin(), x.end());
        const double qs[] = { 0.50980, 0.60134, 0.89998, 2.56292 };
        for (double q : qs)
        {
            const double w = 2.0 * 3.14159265358979323846 * 4000.0 / sampleRate;
            const double alpha = std::sin (w) / (2.0 * q), cw = std::cos (w);
            const double a0 = 1.0 + alpha;
            const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, b2 = b0;
            const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& v : y)
            {
                const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1; x1 = v; y2 = y1; y1 = out;
                v = out;
            }
        }
        return y;
    }

    // Peak of y[from, to) in dB against a reference level.
    inline double peakDb (const std::vector<double>& y, int from, int to, double reference)
    {
        double peak = 1e-30;
        for (int i = from; i < to; ++i)
            peak = std::fmax (peak, std::abs (y[(size_t) i]));
        return 20.0 * std::log10 (peak / reference);
    }
}
