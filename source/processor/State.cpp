#include "processor/Processor.h"
#include "processor/Base64Text.h"
#include "processor/FactoryPrograms.h"
#include "processor/XmlReader.h"

#include <clocale>
#include <cmath>
#include <cstdlib>

#if JUCE_MAC
 #include <xlocale.h>
#endif

namespace
{
    constexpr int stateVersion = 16;
    constexpr int maxStateBytes = 25165824;
    // No embedded WAV can be larger than the state block that carries it.
    constexpr size_t maxEmbeddedBytes = (size_t) maxStateBytes;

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

    const juce::XmlElement* findParam (const juce::XmlElement& root, const juce::String& id)
    {
        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;
        return nullptr;
    }

    // Value of an older document's parameter, for deriving newer ones.
    double oldValue (const juce::XmlElement& root, const char* id, double fallback)
    {
        if (auto* child = findParam (root, id))
            if (child->hasAttribute ("value"))
                return child->getDoubleAttribute ("value", fallback);
        return fallback;
    }

    bool readEmbeddedWav (const juce::XmlElement& root, const char* attribute,
                          juce::MemoryBlock& bytes, juce::String& error)
    {
        const auto text = root.getStringAttribute (attribute);
        if (text.isEmpty())
            return true;

        juce::String decodeError;
        if (! Base64Text::decode (text, bytes, maxEmbeddedBytes))
        {
            error = "Invalid embedded IR: ";
            return false;
        }

        BrakmoorProcessor::Decoded check;
        if (bytes.getSize() > 0 && ! BrakmoorProcessor::decode (bytes, check, decodeError, true))
        {
            error = "Invalid embedded IR: " + decodeError;
            return false;
        }
        return true;
    }
}

void BrakmoorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The tree keeps its PARAM children sorted by ID; the block lists them in parameter order.
    const auto copy = parameters.copyState();
    juce::ValueTree state (copy.getType());
    state.copyPropertiesFrom (copy, nullptr);

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto param = copy.getChildWithProperty ("id", ranged->getParameterID()).createCopy();
        if (! param.isValid())
        {
            param = juce::ValueTree ("PARAM");
            param.setProperty ("id", ranged->getParameterID(), nullptr);
            param.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        }
        state.appendChild (param, nullptr);
    }

    {
        const juce::ScopedLock sl (stateLock);
        state.setProperty ("customWav", customWav[0].toBase64Encoding(), nullptr);
        state.setProperty ("customName", customName[0], nullptr);
        state.setProperty ("customWavB", customWav[1].toBase64Encoding(), nullptr);
        state.setProperty ("customNameB", customName[1], nullptr);
        state.setProperty ("presetId", presetId, nullptr);
        state.setProperty ("presetName", presetName, nullptr);
        state.setProperty ("program", currentProgram.load(), nullptr);
        state.setProperty ("version", stateVersion, nullptr);
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrakmoorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String error;
    restore (data, sizeInBytes, error);
}

bool BrakmoorProcessor::restore (const void* data, int sizeInBytes, juce::String& error)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxStateBytes)
    {
        error = "Invalid preset size.";
        return false;
    }

    // The XML reader accepts a document cut off in the middle, so a block whose text
    // is shorter than its header says (or is followed by anything but the zero byte)
    // is refused here rather than restored half-way.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    bool complete = sizeInBytes > 8;
    if (complete)
    {
        const auto end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
        complete = end <= sizeInBytes && (end == sizeInBytes || bytes[end] == 0);
    }

    const auto xml = complete ? XmlReader::fromBinary (data, sizeInBytes) : nullptr;
    if (xml == nullptr || xml->getTagName() != "BRAKMOOR")
    {
        error = "Unsupported preset file.";
        return false;
    }

    const int version = xml->getIntAttribute ("version", 0);
    juce::ValueTree next ("BRAKMOOR");

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        double v = ranged->convertFrom0to1 (ranged->getDefaultValue());

        if (auto* child = findParam (*xml, id))
        {
            if (! parseNumber (child->getStringAttribute ("value"), v))
            {
                error = "Preset has an invalid parameter.";
                return false;
            }

            // Up to version 13 guitar 0 meant "use the model switch" and the list started at 1.
            if (version <= 13 && (id == "extraIR" || id == "extraIRB"))
            {
                if (v >= 1.0)
                {
                    v -= 1.0;
                }
                else
                {
                    const bool isA = id == "extraIR";
                    const int model = (int) oldValue (*xml, isA ? "model" : "modelB", isA ? 0.0 : 1.0);
                    v = model == 2 ? 11.0 : (model == 1 ? 7.0 : 3.0);
                }
            }

            const float normalised = juce::jlimit (0.0f, 1.0f, ranged->convertTo0to1 ((float) v));
            v = ranged->convertFrom0to1 (normalised);
        }
        else if (id == "autoPair")
        {
            if (oldValue (*xml, "invertB", 0.0) > 0.5 || oldValue (*xml, "bOffset", 0.0) != 0.0)
                v = 0.0;
        }
        else if (id == "dual")
        {
            v = oldValue (*xml, "irMix", 0.0) > 0.0 ? 1.0 : 0.0;
        }
        else if (id == "reverbType")
        {
            v = oldValue (*xml, "roomSize", 40.0) >= 50.0 ? 1.0 : 0.0;
        }

        // Version 11 had a shorter space list; its third entry is today's "Concert Hall".
        if (id == "space" && version == 11 && v == 2.0)
            v = 6.0;

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        param.setProperty ("value", (float) v, nullptr);
        next.appendChild (param, nullptr);
    }

    juce::MemoryBlock wav[2];
    const char* const wavAttributes[2] = { "customWav", "customWavB" };
    const char* const nameAttributes[2] = { "customName", "customNameB" };
    const char* const switches[2] = { "custom", "customB" };

    for (int i = 0; i < 2; ++i)
    {
        if (! readEmbeddedWav (*xml, wavAttributes[i], wav[i], error))
            return false;

        // The custom switch cannot stay on without a file.
        if (wav[i].isEmpty())
            next.getChildWithProperty ("id", switches[i]).setProperty ("value", 0.0f, nullptr);
    }

    // Everything is valid: from here on the state is replaced.
    {
        const juce::ScopedLock sl (stateLock);
        for (int i = 0; i < 2; ++i)
        {
            customWav[i] = std::move (wav[i]);
            customName[i] = xml->getStringAttribute (nameAttributes[i]);
        }

        presetName = xml->hasAttribute ("presetName") ? xml->getStringAttribute ("presetName")
                                                      : juce::String ("Imported preset");
        if (xml->hasAttribute ("presetId"))
            presetId = xml->getStringAttribute ("presetId");
        else
            presetId = (FactoryPrograms::names().contains (presetName) ? "factory:" : "user:") + presetName;

        updateFactoryName (presetId, presetName);
    }

    ++changeCount;

    parameters.replaceState (next);
    setParameterValuesWithoutGestures (next);

    currentProgram = juce::jlimit (0, getNumPrograms() - 1, xml->getIntAttribute ("program", 0));
    modified = false;

    for (auto& slot : slots)
        ++slot.version;
    notify();

    return true;
}

void BrakmoorProcessor::setParameterValuesWithoutGestures (const juce::ValueTree& state)
{
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto child = state.getChildWithProperty ("id", ranged->getParameterID());
        if (! child.isValid())
            continue;

        const float target = ranged->convertTo0to1 ((float) child.getProperty ("value"));
        if (ranged->getValue() != target)
            ranged->setValueNotifyingHost (target);
    }
}
