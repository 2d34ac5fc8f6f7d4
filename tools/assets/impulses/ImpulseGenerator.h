#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// The factory impulse generator. It builds one impulse file (by its file name,
// e.g. "extra_3.wav") from the recipes in recipeDir, deterministically. It is
// called from several threads at once; the only state the calls share is the
// guitar bodies' polarity solution, computed once per recipe text under a lock
// (all twelve bodies are solved together).
namespace AssetGen
{
    bool generateImpulse (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error);
}

} // namespace corvantis
