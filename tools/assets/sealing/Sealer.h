#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

namespace AssetGen
{
    // Seals plain bytes with AES-256-GCM in the combined layout (nonce,
    // ciphertext, tag). The nonce is derived from the name and the content, so
    // sealing is deterministic and no two different files share a nonce.
    bool seal (const juce::String& name, const juce::MemoryBlock& plain, const juce::MemoryBlock& key,
               juce::MemoryBlock& sealed);

    // Writes BinaryData.cpp (table and lookups) and BinaryDataBlobs.S (the
    // sealed bytes, included by the assembler) for the files in catalogue order.
    bool writeBinaryData (const juce::StringArray& fileNames, const juce::File& sealedDir,
                          const juce::File& outDir, juce::String& error);
}

} // namespace corvantis
