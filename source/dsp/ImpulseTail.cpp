/*
 * Scans each channel backwards for the point where its own tail energy passes the threshold, and
 * returns the latest such point in seconds, or 0 for an empty or silent impulse.
 */
#include "dsp/ImpulseTail.h"

#include <cmath>

namespace corvantis
{

double ImpulseTail::seconds (const juce::AudioBuffer<float>& impulse, double sampleRate, double belowDb)
{
    const int length = impulse.getNumSamples();
    // A ratio of energies, hence the 10: -90 dB gives 1e-9.
    const double fraction = std::pow (10.0, belowDb / 10.0);
    int last = 0;
    for (int c = 0; c < impulse.getNumChannels(); ++c)
    {
        const float* x = impulse.getReadPointer (c);
        double total = 0.0;
        for (int i = 0; i < length; ++i)
            total += (double) x[i] * x[i];
        if (total <= 0.0)
            continue;

        // From the end back to where the remaining energy first exceeds the fraction.
        double remaining = 0.0;
        // Samples before last cannot lengthen the result, so a later channel stops there.
        for (int i = length - 1; i >= last; --i)
        {
            remaining += (double) x[i] * x[i];
            if (remaining > fraction * total)
            {
                last = i + 1;
                break;
            }
        }
    }
    return last / sampleRate;
}

} // namespace corvantis
