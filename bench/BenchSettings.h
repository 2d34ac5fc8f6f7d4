#pragma once

#include "processor/Processor.h"

#include <utility>
#include <vector>

namespace corvantis
{

// A named setting of the plug-in that the benchmarks measure: a factory
// program or the defaults, then a stereo technique, then parameter values in
// their own units, applied in that order.
struct BenchSetting
{
    juce::String name;
    int program = -1;     // a factory program first, or none
    int technique = -1;   // applyTechnique after the program, or none
    std::vector<std::pair<juce::String, float>> values;
    bool stereoSource = false;   // independent left and right input instead of the mono DI on both

    void applyTo (BrakmoorProcessor& processor) const;

    // Guitar A only, everything else at its default.
    static BenchSetting defaults();
    // Dual guitars, two microphones in a pair technique, room 50 %, equalizer,
    // compressor, preamp, doubler and reverb on.
    static BenchSetting heavy();
    // The heavy setting with a stereo source.
    static BenchSetting heavyStereo();
    static BenchSetting factory (int program);
    // The defaults with the room of one studio space at 50 %.
    static BenchSetting room (int space);
    // The defaults with one reverb space on.
    static BenchSetting reverb (int type);

    static juce::StringArray spaceNames();
    static juce::StringArray reverbNames();
};

} // namespace corvantis
