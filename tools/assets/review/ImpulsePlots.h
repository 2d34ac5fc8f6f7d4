#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Review render of the impulses: per impulse of plainDir its magnitude
// response and its decay, one panel each, on one PNG.
namespace AssetGen
{
    bool renderImpulsePlots (const juce::File& plainDir, const juce::File& outFile, juce::String& error);
}

} // namespace corvantis
