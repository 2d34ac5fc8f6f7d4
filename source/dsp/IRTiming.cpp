/*
 * Delays one of two buffers in place through two ring buffers that share one write position.
 * prepare sizes and clears the rings and must run before process. Once the offset has settled at
 * zero, process just records the input; otherwise it runs both buffers through their rings sample
 * by sample, the undelayed one with a delay of 0.
 */
#include "dsp/IRTiming.h"

namespace corvantis
{

void BrakmoorIRTiming::prepare (double newSampleRate, int numChannels, float initialOffsetMs)
{
    sampleRate = newSampleRate;
    position = 0;
    // Room for 20 ms plus the older neighbour the interpolation reads: 964 samples at 48 kHz.
    // Offsets must stay within 20 ms either way.
    lineLength = (int) std::ceil (0.02 * newSampleRate) + 4;

    lineA.setSize (juce::jmax (1, numChannels), lineLength);
    lineB.setSize (juce::jmax (1, numChannels), lineLength);
    lineA.clear();
    lineB.clear();

    offsetMs.reset ((int) std::floor (0.05 * newSampleRate));
    offsetMs.setCurrentAndTargetValue (initialOffsetMs);
}

void BrakmoorIRTiming::process (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int n, float offset) noexcept
{
    offsetMs.setTargetValue (offset);

    // A ramp back to zero has to finish in the loop below first, or the sound would jump.
    if (offset == 0.0f && ! offsetMs.isSmoothing())
    {
        // No shift: only keep the histories current, so a later offset plays the real past.
        for (auto [buffer, line] : { std::pair { &a, &lineA }, std::pair { &b, &lineB } })
        {
            int done = 0;
            int pos = position;
            while (done < n)
            {
                // Split at the ring's end: lineLength 964, position 900 and n = 128 give two
                // pieces of 64.
                const int piece = juce::jmin (n - done, lineLength - pos);
                for (int c = 0; c < buffer->getNumChannels(); ++c)
                {
                    if (buffer->hasBeenCleared())
                        line->clear (c, pos, piece);
                    else
                        line->copyFrom (c, pos, *buffer, c, done, piece);
                }
                done += piece;
                pos = (pos + piece) % lineLength;
            }
        }

        position = (position + n) % lineLength;
        return;
    }

    const float msToSamples = (float) (sampleRate * 0.001);
    const int channelsA = a.getNumChannels();
    const int channelsB = b.getNumChannels();

    for (int i = 0; i < n; ++i)
    {
        const float o = offsetMs.getNextValue();

        auto shift = [this, i] (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& line, int channels, float d)
        {
            // For d = 2.25, whole is 2 and f is 0.25: three quarters of the sample 2 back plus a
            // quarter of the one 3 back.
            const int whole = (int) std::floor (d);
            const int r = (lineLength + position - whole) % lineLength;
            const int rPrev = (lineLength + r - 1) % lineLength;
            const float f = d - (float) whole;

            for (int c = 0; c < channels; ++c)
            {
                float* history = line.getWritePointer (c);
                float* data = buffer.getWritePointer (c, 0);
                // Written before the read, so that a delay of 0 returns the current sample.
                history[position] = data[i];
                data[i] = history[r] * (1.0f - f) + history[rPrev] * f;
            }
        };

        shift (a, lineA, channelsA, juce::jmax (-o, 0.0f) * msToSamples);
        shift (b, lineB, channelsB, juce::jmax (o, 0.0f) * msToSamples);
        position = (position + 1) % lineLength;
    }
}

} // namespace corvantis
