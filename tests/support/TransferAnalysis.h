#pragma once

// Frequency-domain measurements of a rendered signal against its input: the
// transfer in third-octave bands (power ratio, so a room's late field counts
// as much as the direct sound), where that transfer falls a given amount
// below its level in a reference range, and the level of one tone.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvantis::test
{
    struct ThirdOctaveTransfer
    {
        std::vector<double> centres;   // band centres 1000 x 10^(k/10) Hz, 20 Hz ... 20 kHz (those whose band lies below Nyquist)
        std::vector<double> db;        // output power over input power per band, dB

        // Mean of the band levels whose centres lie within [low, high], dB.
        double meanDb (double low, double high) const;
        // The band level nearest a frequency.
        double atDb (double frequency) const;
    };

    // Power spectra by Welch's method (Hann frames of 8192 with half overlap)
    // of samples [start, start + length) of the input's first channel and of
    // the output's channels (their mean power), summed per band. A length
    // below 0 means to the end of the shorter buffer.
    ThirdOctaveTransfer thirdOctaveTransfer (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                             double sampleRate, int start = 0, int length = -1);

    // The frequency above referenceHigh at which the transfer first lies
    // dropDb below its mean over [referenceLow, referenceHigh], interpolated
    // between bands on a log-frequency scale; +infinity when no band up to
    // the highest analysed falls that far.
    double dropFrequency (const ThirdOctaveTransfer& transfer, double dropDb = 20.0, double referenceLow = 1000.0,
                          double referenceHigh = 5000.0);

    // Level of the component at `frequency` in `length` samples, Hann-windowed,
    // in dB against a full-scale sine.
    double toneLevelDb (const float* samples, int length, double frequency, double sampleRate);
}
