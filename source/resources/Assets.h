#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvantis
{

// Access to the sealed factory resources of the BinaryData table.
namespace Assets
{
    // Plain bytes of the named resource (e.g. "space_0_wav") in block; null and
    // size 0 when the resource is missing or cannot be opened.
    const char* read (const char* name, int& size, juce::MemoryBlock& block);

    // Decoded image of a sealed PNG from the table, cached per resource; an
    // invalid image when it cannot be opened.
    juce::Image image (const void* sealed, int sealedSize);

    // Opens sealed bytes into block; on failure the block is wiped, released and false returned.
    bool open (const void* sealed, int sealedSize, juce::MemoryBlock& block);
}

} // namespace corvantis
