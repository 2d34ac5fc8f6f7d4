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

    void applyTo (BrakmoorProcessor& processor) const;

    // Guitar A only, everything else at its default.
    static BenchSetting defaults();
    // Dual guitars, two microphones in a pair technique, room 50 %, equalizer,
    // compressor, preamp, doubler and reverb on.
    static BenchSetting heavy();
    static BenchSetting factory (int program);
    // The defaults with the room of one studio space at 50 %.
    static BenchSetting room (int space);
    // The defaults with one reverb space on.
    static BenchSetting reverb (int type);

    static juce::StringArray spaceNames();
    static juce::StringArray reverbNames();
};

} // namespace corvantis
