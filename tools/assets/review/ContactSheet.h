#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Review render of the artwork: every picture of plainDir with the places the
// editor cuts from it outlined, and the pages put together, on one PNG.
namespace AssetGen
{
    bool renderContactSheet (const juce::File& plainDir, const juce::File& outFile, juce::String& error);
}

} // namespace corvantis
