/*
 * Screens XML text before JUCE's parser gets it: the size is limited, the text is cut at its first
 * NUL, and malformed UTF-8 or a stray processing instruction refuses it. Binary blocks are
 * unwrapped first and then go through parse, so both entries apply the same checks.
 */
#include "processor/XmlReader.h"
#include "processor/StrictUtf8.h"

#include <string_view>

namespace corvantis
{

namespace XmlReader
{
    namespace
    {
        // True when "<?" appears anywhere but in a declaration that opens the text.
        bool hasStrayProcessingInstruction (std::string_view text)
        {
            size_t start = 0;
            if (text.substr (0, 3) == "\xef\xbb\xbf")
                start = 3;
            while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
                ++start;

            // Skipping the byte order mark and white space cannot take start beyond text.size(),
            // which compare needs so as not to throw.
            if (text.compare (start, 2, "<?") == 0)
            {
                const auto close = text.find ("?>", start + 2);
                if (close == std::string_view::npos)
                    return true;
                start = close + 2;
            }
            return text.find ("<?", start) != std::string_view::npos;
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes)
    {
        // The upper limit keeps the cast to int for fromUTF8 in range.
        if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
            return nullptr;

        // A NUL ends the text, as it would for JUCE.
        std::string_view text (static_cast<const char*> (utf8), numBytes);
        text = text.substr (0, text.find ('\0'));

        if (! isStrictUtf8 (text.data(), text.size()) || hasStrayProcessingInstruction (text))
            return nullptr;

        return juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return nullptr;

        // The block starts with two little-endian words, the magic number and the text length.
        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length <= 0)
            return nullptr;

        // The smaller length wins: a 108-byte block that claims 500 has 100 bytes parsed.
        return parse (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
    }
}

} // namespace corvantis
