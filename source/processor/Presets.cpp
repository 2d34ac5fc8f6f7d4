#include "processor/Processor.h"
#include "processor/FactoryPrograms.h"
#include "processor/FileReplacement.h"

namespace
{
    constexpr juce::int64 maxPresetBytes = 25165824;
}

juce::StringArray BrakmoorProcessor::factoryPresets()
{
    return FactoryPrograms::names();
}

int BrakmoorProcessor::getNumPrograms()
{
    return FactoryPrograms::names().size();
}

int BrakmoorProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String BrakmoorProcessor::getProgramName (int index)
{
    return FactoryPrograms::name (index);
}

void BrakmoorProcessor::changeProgramName (int, const juce::String&)
{
}

void BrakmoorProcessor::setCurrentProgram (int index)
{
    const int p = juce::jlimit (0, FactoryPrograms::numPrograms - 1, index);
    const auto targets = FactoryPrograms::targets (p);

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        float target = ranged->getDefaultValue();
        for (const auto& t : targets)
            if (ranged->getParameterID() == t.id)
                target = ranged->convertTo0to1 (t.value);

        if (ranged->getValue() != target)
            ranged->setValueNotifyingHost (target);
    }

    currentProgram = p;
    {
        const juce::ScopedLock sl (stateLock);
        presetName = FactoryPrograms::name (p);
        presetId = "factory:" + presetName;
    }
    modified = false;
    notify();
}

juce::String BrakmoorProcessor::getPresetName() const
{
    const juce::ScopedLock sl (stateLock);
    return modified.load() ? presetName + " *" : presetName;
}

juce::String BrakmoorProcessor::getPresetId() const
{
    const juce::ScopedLock sl (stateLock);
    return presetId;
}

void BrakmoorProcessor::updateFactoryName (juce::String& id, juce::String& name)
{
    if (! id.startsWith ("factory:"))
        return;

    auto prefix = id.substring (8);
    const int gap = prefix.indexOf ("  ");
    if (gap >= 0)
        prefix = prefix.substring (0, gap + 2);

    for (const auto& program : FactoryPrograms::names())
    {
        if (program.startsWith (prefix))
        {
            name = program;
            id = "factory:" + program;
            return;
        }
    }
}

bool BrakmoorProcessor::savePreset (const juce::File& file, juce::String& error)
{
    const auto key = "user:" + juce::Uuid().toString();
    const auto name = file.getFileNameWithoutExtension();

    juce::MemoryBlock block;
    getStateInformation (block);

    auto xml = getXmlFromBinary (block.getData(), (int) block.getSize());
    bool ok = xml != nullptr;
    if (ok)
    {
        xml->setAttribute ("presetId", key);
        xml->setAttribute ("presetName", name);
        copyXmlToBinary (*xml, block);
        ok = replaceFileContents (file, block.getData(), block.getSize());
    }

    if (! ok)
    {
        error = "Could not save preset.";
        return false;
    }

    {
        const juce::ScopedLock sl (stateLock);
        presetName = name;
        presetId = key;
    }
    modified = false;
    return true;
}

bool BrakmoorProcessor::loadPreset (const juce::File& file, juce::String& error)
{
    if (file.getSize() > maxPresetBytes)
    {
        error = "Preset is too large.";
        return false;
    }

    juce::MemoryBlock bytes;
    // The size is checked again on the bytes actually read: the file may have grown.
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxPresetBytes)
    {
        error = bytes.getSize() > (size_t) maxPresetBytes ? "Preset is too large." : "Could not open preset.";
        return false;
    }

    if (! restore (bytes.getData(), (int) bytes.getSize(), error))
        return false;

    const auto xml = getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    const bool hasKey = xml != nullptr && xml->hasAttribute ("presetId");

    const juce::ScopedLock sl (stateLock);
    presetName = file.getFileNameWithoutExtension();
    if (! hasKey)
        presetId = "user:legacy:" + juce::String::toHexString (file.getFullPathName().hashCode64());
    return true;
}
