#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Reads JUCE's own base-64 form ("<byte count>.<data>") defensively.
// MemoryBlock::fromBase64Encoding trusts the byte count: a negative or huge count
// allocates whatever it says, and a non-numeric one silently gives an empty block.
// Stored documents come from disk or a host, so the count is checked first: it must
// be plain decimal digits, within maxBytes, and no larger than the encoded text can
// hold.
namespace Base64Text
{
    inline bool decode (const juce::String& encoded, juce::MemoryBlock& out, size_t maxBytes)
    {
        const auto text = encoded.trim();
        const int dot = text.indexOfChar ('.');
        if (dot <= 0)
            return false;

        const auto count = text.substring (0, dot);
        if (! count.containsOnly ("0123456789") || count.length() > 12)
            return false;

        const auto bytes = (juce::uint64) count.getLargeIntValue();
        const auto dataChars = (juce::uint64) (text.length() - dot - 1);
        if (bytes > (juce::uint64) maxBytes || bytes > dataChars * 6 / 8)
            return false;

        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (text))
            return false;

        out = std::move (block);
        return true;
    }
}

} // namespace corvantis
