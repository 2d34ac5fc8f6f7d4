#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis::test
{
    // A main-bus layout of one input and one output set, as a host asks for it.
    inline juce::AudioProcessor::BusesLayout busLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
}
