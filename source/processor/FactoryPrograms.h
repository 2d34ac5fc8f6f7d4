#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvantis
{

// The 64 factory programs: eight banks (one per studio space) of eight positions.
// Positions 0-2 use one microphone and one guitar, position 3 two microphones and
// one guitar, positions 4-7 two microphones and two guitars.
struct FactoryPrograms
{
    static constexpr int numPrograms = 64;
    static constexpr int numBanks = 8;
    static constexpr int bankSize = 8;

    // Per bank: guitar A of positions 0-7, guitar B of positions 4-7, voicing of
    // positions 0-7 (microphone for 0-2, stereo technique for 3-7), room base.
    static const int banks[numBanks][21];
    static const int abMix[4];          // irMix of positions 4-7, %
    static const int roomOffset[8];     // added to the room base, %
    static const int mic1Position[3];   // pos1 of positions 0-2
    static const int mic1Distance[3];   // dist1 of positions 0-2, before the bank is added
    static const char* const shortNames[12];
    // The output of each program, dB: it brings the program to the loudness of
    // the dry pickup signal on a guitar's long-term spectrum, whatever its
    // guitars, microphones, technique and room add.
    static const float outputTrim[numPrograms];

    struct Target
    {
        const char* id;
        float value; // in the parameter's own units
    };

    // The 64 names in program order, built once on first use.
    static const juce::StringArray& names();

    // Name of the program, with the index clamped to 0 ... 63.
    static juce::String name (int program);

    // The parameters the program sets away from their defaults; every parameter not
    // listed takes its default value.
    static std::vector<Target> targets (int program);
};

} // namespace corvantis
