#pragma once

#include "dsp/Studio.h"
#include "processor/ImpulseDecoder.h"

namespace corvantis
{

// Where, and in which phase, the dry of the dry/wet blend should sound so that
// the blend does not comb, per output channel. The wet path's impulse response
// (the guitar mix through each microphone's colour, the studio and its room)
// is cross-correlated with the dry as the A/B alignment correlates guitar B
// with A; its peak lines the attacks up. A body is too dispersed for that
// alone (it leaves combs of 3 to 5 dB), so around the peak the lag, the
// polarity and up to three first-order allpasses for the dry's low-frequency
// phase are chosen that keep the 50 % blend furthest above the power sum of
// its halves minus 3 dB in its worst sixth of an octave (a band below 100 Hz
// counting its dip twice: a thinned bass is heard first). Off the audio
// thread; it allocates.
namespace DryAlignment
{
    // What the wet path's timing depends on.
    struct Setting
    {
        BrakmoorStudio::Settings studio;
        float mixB = 0.0f;       // the A/B mix, 0 (A only) ... 1 (B only)
        float signB = 1.0f;      // B's polarity
        float offsetMs = 0.0f;   // B's relative timing (positive delays B, negative A)
        int keys[5] {};          // the slots' selections: guitars A and B, microphones 1 and 2, the space
        int versions[5] {};

        bool operator== (const Setting& other) const noexcept;
        bool operator!= (const Setting& other) const noexcept { return ! (*this == other); }
    };

    // The dry's first-order allpasses: none or up to three alike at a corner of a grid.
    constexpr int maxAllpassStages = 3, numAllpassCorners = 24;
    // The allpass coefficient of a corner of the grid (40 Hz x 1.26^corner).
    double allpassCoefficient (int corner, double sampleRate) noexcept;

    struct Result
    {
        int delay[2] {};             // samples the dry waits, per channel
        float sign[2] { 1.0f, 1.0f };
        int allpassStages[2] {};     // 0 ... maxAllpassStages
        int allpassCorner[2] {};
    };

    // impulses: the five slots' (guitar A, guitar B, microphone 1, microphone 2, the space), at sampleRate.
    Result analyse (const DecodedImpulse (&impulses)[5], const Setting& setting, double sampleRate, int channels);
}

} // namespace corvantis
