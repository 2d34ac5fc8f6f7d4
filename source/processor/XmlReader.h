#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvantis
{

// Parses XML that comes from outside (state blocks, preset and favourites files).
// JUCE's parser trusts its input more than a file from disk deserves: it never
// returns on a processing instruction followed by text inside an element (it rolls
// back to the instruction and reads it again), and it steps past the end of the
// text on malformed UTF-8. The project's documents are valid UTF-8 with one XML
// declaration at the start and no other processing instruction: anything else is
// refused before JUCE sees it.
namespace XmlReader
{
    // UTF-8 bytes, not necessarily terminated.
    std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);

    // The text of a JUCE binary XML block (AudioProcessor::copyXmlToBinary), parsed
    // as above; null when the block is not one.
    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
}

} // namespace corvantis
