#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parses XML that comes from outside (state blocks, preset and favourites files).
// JUCE's parser never returns on a processing instruction followed by text inside
// an element (it rolls back to the instruction and reads it again), so a crafted
// file could hang the host. The project's documents carry one XML declaration at
// the start and no other processing instruction: anything else is refused.
namespace XmlReader
{
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // The text of a JUCE binary XML block (AudioProcessor::copyXmlToBinary), parsed
    // as above; null when the block is not one.
    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
}
