#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Geometry of the virtual microphone pair: the table of stereo techniques and
// the per-microphone, per-band gains, delays and allpass coefficients.
namespace StereoRig
{
    struct Setup
    {
        const char* name;
        int mic1, mic2;
        float pos1, pos2;
        float dist1, dist2;
        float angle1, angle2;
        float level1, level2;
        float pan1, pan2;
        bool align;
    };

    constexpr int numSetups = 8;
    extern const Setup setups[numSetups];

    // Sensitivity in dB of each microphone model (0 ... 9) and band at 0, 5, ... 180 degrees.
    extern const float polarDB[10][2][37];

    bool isPairTechnique (int technique) noexcept;

    struct Field
    {
        using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

        Ramp gain[2][2];       // [microphone][band]
        Ramp delay[2][2];      // samples
        Ramp midSide;
        Ramp pair;
        Ramp pairPosition[2];
        Ramp allpass[2];
        Ramp neckBody;
        float splitState[2][2] {};
        float splitCoeff = 0.0f;
        double sampleRate = 48000.0;

        void update (int technique, int mic, int mic2, float pos1, float pos2, float dist1, float dist2,
                     bool both, bool aligned, bool force) noexcept;

        // Advances every ramp by n samples without reading them.
        void skip (int numSamples) noexcept;
    };
}
