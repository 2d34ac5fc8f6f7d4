#include "processor/XmlReader.h"

namespace XmlReader
{
    namespace
    {
        // True when "<?" appears anywhere but in a declaration that opens the text.
        bool hasStrayProcessingInstruction (const juce::String& text)
        {
            auto start = text.getCharPointer();
            if (*start == 0xfeff)
                ++start;
            start.incrementToEndOfWhitespace();

            auto rest = start;
            if (rest.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
            {
                const int close = rest.indexOf (juce::CharPointer_ASCII ("?>"));
                if (close < 0)
                    return true;
                rest += close + 2;
            }
            return rest.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        if (hasStrayProcessingInstruction (text))
            return nullptr;
        return juce::XmlDocument::parse (text);
    }

    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return nullptr;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length <= 0)
            return nullptr;

        return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)));
    }
}
