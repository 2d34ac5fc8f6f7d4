/*
 * Builds the settings that the benchmarks measure and writes them into a processor. The factory
 * functions only fill in a description, and applyTo later carries it out on a given processor.
 * Names of spaces and reverbs come from the processor's own choice parameters, so an index means
 * the same in a name and in a value.
 */
#include "BenchSettings.h"

#include <cstdio>
#include <cstdlib>

namespace corvantis
{

// A program or technique of -1 is skipped. Values come last, so they override what the program and
// technique have set.
void BenchSetting::applyTo (BrakmoorProcessor& processor) const
{
    if (program >= 0)
        processor.setCurrentProgram (program);
    if (technique >= 0)
        processor.applyTechnique (technique);
    for (const auto& [id, value] : values)
    {
        const auto* handle = processor.typedParameters().find (id);
        // An unknown id ends the run, since going on would measure a different setting under this
        // name.
        if (handle == nullptr)
        {
            std::fprintf (stderr, "bench setting %s: no parameter \"%s\"\n", name.toRawUTF8(), id.toRawUTF8());
            std::abort();
        }
        processor.setParam (*handle, value);
    }
}

BenchSetting BenchSetting::defaults()
{
    return { "defaults", -1, -1, {} };
}

BenchSetting BenchSetting::heavy()
{
    // ORTF places both microphones with real models; the equalizer gets
    // gains away from 0 dB, as a user who turns it on would set.
    return { "heavy", -1, 3,
             { { "dual", 1.0f }, { "irMix", 50.0f }, { "early", 50.0f },
               { "eqOn", 1.0f }, { "lowGain", 2.0f }, { "midGain", -3.0f }, { "highGain", 2.5f },
               { "compOn", 1.0f }, { "preampOn", 1.0f }, { "doublerOn", 1.0f }, { "reverbOn", 1.0f } } };
}

// The parameters stay those of heavy; applyTo ignores stereoSource, which callers read to choose
// the input they feed.
BenchSetting BenchSetting::heavyStereo()
{
    auto setting = heavy();
    setting.name = "heavy stereo";
    setting.stereoSource = true;
    return setting;
}

BenchSetting BenchSetting::factory (int program)
{
    // Padded to two digits: 4 becomes "program 04".
    return { "program " + juce::String (program).paddedLeft ('0', 2), program, -1, {} };
}

BenchSetting BenchSetting::room (int space)
{
    return { "room " + spaceNames()[space], -1, -1, { { "early", 50.0f }, { "space", (float) space } } };
}

BenchSetting BenchSetting::reverb (int type)
{
    return { "reverb " + reverbNames()[type], -1, -1, { { "reverbOn", 1.0f }, { "reverbType", (float) type } } };
}

namespace
{
    juce::StringArray choicesOf (const char* id)
    {
        BrakmoorProcessor processor;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
        // A missing parameter, or one that is not a choice, gives an empty list.
        return choice != nullptr ? choice->choices : juce::StringArray();
    }
}

juce::StringArray BenchSetting::spaceNames()
{
    // Built once, on the first call, because choicesOf creates a whole processor to read the list.
    static const auto names = choicesOf ("space");
    return names;
}

juce::StringArray BenchSetting::reverbNames()
{
    static const auto names = choicesOf ("reverbType");
    return names;
}

} // namespace corvantis
