#pragma once

// Loudness and peak figures as a mixing engineer reads them: BS.1770-4
// integrated loudness (K-weighting, 400 ms blocks, absolute and relative
// gates), the sample peak and the true peak (4x oversampled below 96 kHz),
// measured with libebur128.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvantis::test
{
    struct LoudnessFigures
    {
        double integrated = 0.0;   // LUFS; -infinity when every block is gated away
        double samplePeak = 0.0;   // dBFS, the largest |sample| of any channel
        double truePeak = 0.0;     // dBTP
    };

    // One or two channels (left, right) of samples [start, start + length);
    // a length below 0 means to the end of the buffer.
    LoudnessFigures measureLoudness (const juce::AudioBuffer<float>& audio, double sampleRate, int start = 0,
                                     int length = -1);

    inline double integratedLoudness (const juce::AudioBuffer<float>& audio, double sampleRate, int start = 0,
                                      int length = -1)
    {
        return measureLoudness (audio, sampleRate, start, length).integrated;
    }

    // Mean, standard deviation (population) and range of a set of figures.
    struct Spread
    {
        double mean = 0.0, deviation = 0.0, lowest = 0.0, highest = 0.0;
        double range() const { return highest - lowest; }
    };
    Spread spreadOf (const std::vector<double>& values);
}
