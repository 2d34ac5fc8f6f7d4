#pragma once

#include "dsp/Ramp.h"

namespace corvantis
{

// Geometry of the virtual microphone pair: the table of stereo techniques and
// the per-microphone, per-band gains, delays and allpass coefficients.
namespace StereoRig
{
    // The stereo techniques, in the order of the technique parameter's choices.
    enum class Technique { manual, xy, ab, ortf, midSide, neckBody, din, nos };

    // The microphone models, in the order of the microphone parameters' choices.
    // The last is not a choice: the omnidirectional capsule of the C414 model,
    // which the spaced pair plays instead of the cardioid one.
    enum class Microphone { originalIR, u87, c414, r121, sm57, km184, cmc6, c4038, c800g, c414Omni };
    constexpr int numMicrophoneChoices = 9;

    // The model a microphone plays for the chosen one under a technique.
    constexpr Microphone playedModel (Technique technique, Microphone chosen) noexcept
    {
        return technique == Technique::ab && chosen == Microphone::c414 ? Microphone::c414Omni : chosen;
    }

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

    // The share of each model's pattern that answers the pressure gradient
    // (0 omnidirectional, 0.5 cardioid, 1 figure-of-eight): how strongly its
    // bass rises close to the source.
    extern const float gradientShare[10];

    bool isPairTechnique (int technique) noexcept;

    struct Field
    {
        using Ramp = corvantis::Ramp;

        Ramp gain[2][2];       // [microphone][band]
        Ramp delay[2][2];      // samples
        Ramp midSide;
        Ramp pair;
        Ramp pairPosition[2];
        Ramp allpass[2];
        Ramp neckBody;
        Ramp spacing;          // cm between the two capsules while both are on, else 0
        Ramp gradient[2];      // each microphone's gradientShare, for its proximity effect
        float splitState[2][2] {};
        float splitCoeff = 0.0f;
        double sampleRate = 48000.0;

        void update (Technique technique, Microphone mic, Microphone mic2, float pos1, float pos2, float dist1,
                     float dist2, bool both, bool aligned, bool force) noexcept;

        // Advances every ramp by n samples without reading them.
        void skip (int numSamples) noexcept;
    };
}

} // namespace corvantis
