#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// The factory artwork generator: one picture (by its file name, e.g.
// "felt.png") from the artwork recipe in recipeDir, deterministically and
// safe to call from several threads at once.
namespace AssetGen
{
    bool generateArtwork (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error);
}

} // namespace corvantis
