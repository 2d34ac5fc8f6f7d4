#pragma once

// Small signal measurements shared by the DSP tests.

#include "support/ParameterHost.h"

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
}
