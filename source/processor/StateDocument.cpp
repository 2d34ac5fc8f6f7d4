#include "processor/StateDocument.h"
#include "processor/Base64Text.h"
#include "processor/ImpulseDecoder.h"
#include "processor/SizeLimits.h"
#include "processor/XmlReader.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>

#if JUCE_MAC
 #include <xlocale.h>
#endif

namespace corvantis
{

namespace
{
    // No embedded WAV can be larger than the state block that carries it.
    constexpr size_t maxEmbeddedBytes = (size_t) SizeLimits::maxStateBytes;

    const char* const switchIds[2] = { "custom", "customB" };

    // strtod honours the process locale, which a host may have changed; values are
    // always written with a '.', so they are read in the C locale.
    locale_t numericLocale()
    {
        static const locale_t c = newlocale (LC_NUMERIC_MASK, "C", (locale_t) nullptr);
        return c;
    }

    // A complete, finite number and nothing else.
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto utf8 = text.toStdString();
        const char* begin = utf8.c_str();
        char* end = nullptr;
        value = numericLocale() != (locale_t) nullptr ? strtod_l (begin, &end, numericLocale())
                                                      : std::strtod (begin, &end);
        return end != begin && *end == '\0' && std::isfinite (value);
    }

    // The XML reader accepts a document cut off in the middle, so a block whose text
    // is shorter than its header says (or is followed by anything but the zero byte)
    // is refused rather than restored half-way.
    bool isComplete (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return false;
        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
        return end <= sizeInBytes && (end == sizeInBytes || bytes[end] == 0);
    }

    bool readEmbeddedWav (const juce::XmlElement& root, const char* attribute,
                          juce::MemoryBlock& bytes, juce::String& error)
    {
        const auto text = root.getStringAttribute (attribute);
        if (text.isEmpty())
            return true;

        if (! Base64Text::decode (text, bytes, maxEmbeddedBytes))
        {
            error = "Invalid embedded IR: ";
            return false;
        }

        juce::String decodeError;
        DecodedImpulse check;
        if (bytes.getSize() > 0 && ! ImpulseDecoder::decode (bytes, check, decodeError, true))
        {
            error = "Invalid embedded IR: " + decodeError;
            return false;
        }
        return true;
    }
}

bool StateDocument::parse (const void* data, int sizeInBytes, const StateSchema& schema,
                           StateDocument& out, juce::String& error)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > SizeLimits::maxStateBytes)
    {
        error = "Invalid preset size.";
        return false;
    }

    const auto xml = isComplete (data, sizeInBytes) ? XmlReader::fromBinary (data, sizeInBytes) : nullptr;
    if (xml == nullptr || xml->getTagName() != "BRAKMOOR")
    {
        error = "Unsupported preset file.";
        return false;
    }

    StateDocument document;
    document.version = xml->getIntAttribute ("version", 0);

    // The first PARAM of an id is the one that counts; later ones are not even checked.
    std::set<juce::String> seen;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        if (! seen.insert (id).second)
            continue;

        if (child->hasAttribute ("value"))
            document.writtenTexts[id] = child->getStringAttribute ("value");

        if (schema.find (id) == nullptr)
            continue;

        double v = 0.0;
        if (! parseNumber (child->getStringAttribute ("value"), v))
        {
            error = "Preset has an invalid parameter.";
            return false;
        }
        document.values[id] = v;
    }

    const char* const wavAttributes[2] = { "customWav", "customWavB" };
    const char* const nameAttributes[2] = { "customName", "customNameB" };
    for (int i = 0; i < 2; ++i)
    {
        if (! readEmbeddedWav (*xml, wavAttributes[i], document.wav[i], error))
            return false;
        document.wavName[i] = xml->getStringAttribute (nameAttributes[i]);
    }

    if (xml->hasAttribute ("presetId"))
        document.presetId = xml->getStringAttribute ("presetId");
    if (xml->hasAttribute ("presetName"))
        document.presetName = xml->getStringAttribute ("presetName");
    document.program = xml->getIntAttribute ("program", 0);
    // Only a window size within reason is kept; any other is ignored, not refused.
    if (double scale = 0.0; xml->hasAttribute ("editorScale") && parseNumber (xml->getStringAttribute ("editorScale"), scale)
                            && scale >= 0.5 && scale <= 4.0)
        document.editorScale = (float) scale;

    // The other compared setting is checked like the live one before anything changes.
    if (auto* compare = xml->getChildByName ("COMPARE"))
    {
        document.compareLive = compare->getStringAttribute ("live") == "B" ? 1 : 0;
        if (auto* other = compare->getChildByName ("BRAKMOOR"))
        {
            auto copy = std::make_unique<juce::XmlElement> (*other);
            copy->deleteAllChildElementsWithTagName ("COMPARE");
            copy->removeAttribute ("editorScale");
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*copy, block);
            StateDocument check;
            if (! parse (block.getData(), (int) block.getSize(), schema, check, error))
                return false;
            document.compareOther = std::shared_ptr<const juce::XmlElement> (std::move (copy));
        }
    }

    out = std::move (document);
    return true;
}

double StateDocument::value (const StateSchema::Parameter& parameter) const
{
    const auto found = values.find (parameter.id);
    return found != values.end() ? parameter.toRange (found->second) : parameter.defaultValue;
}

std::vector<double> StateDocument::parameterValues (const StateSchema& schema) const
{
    std::vector<double> result;
    result.reserve (schema.parameters.size());
    for (const auto& parameter : schema.parameters)
    {
        double v = value (parameter);
        // The custom switch cannot stay on without a file.
        for (int i = 0; i < 2; ++i)
            if (parameter.id == switchIds[i] && wav[i].isEmpty())
                v = 0.0;
        result.push_back (v);
    }
    return result;
}

double StateDocument::writtenValue (const juce::String& id, double fallback) const
{
    const auto found = writtenTexts.find (id);
    return found != writtenTexts.end() ? found->second.getDoubleValue() : fallback;
}

} // namespace corvantis
