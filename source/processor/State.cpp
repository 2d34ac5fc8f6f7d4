#include "processor/Processor.h"
#include "processor/FactoryPrograms.h"
#include "processor/StateDocument.h"
#include "processor/StateMigration.h"
#include "processor/StateSchema.h"

namespace corvantis
{

// The live setting as a document of its own: what a preset file holds.
std::unique_ptr<juce::XmlElement> BrakmoorProcessor::settingXml()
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
    }
    presets.writeInto (state);
    state.setProperty ("version", StateDocument::currentVersion, nullptr);
    return state.createXml();
}

void BrakmoorProcessor::getSettingInformation (juce::MemoryBlock& destData)
{
    if (auto xml = settingXml())
        copyXmlToBinary (*xml, destData);
}

// The live setting, the window's size, and A/B: which is live and the other
// setting, both left out while A is live and B equals it (the block is then the
// live setting's alone, as a preset file holds it).
void BrakmoorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = settingXml();
    if (xml == nullptr)
        return;
    std::unique_ptr<juce::XmlElement> compare;
    {
        const juce::ScopedLock sl (stateLock);
        const bool same = compareOther == nullptr || compareOther->isEquivalentTo (xml.get(), false);
        if (compareSlot != 0 || ! same)
        {
            compare = std::make_unique<juce::XmlElement> ("COMPARE");
            compare->setAttribute ("live", compareSlot == 0 ? "A" : "B");
            if (! same)
                compare->addChildElement (new juce::XmlElement (*compareOther));
        }
    }
    if (const float scale = editorScale.load(); scale > 0.0f)
        xml->setAttribute ("editorScale", scale);
    if (compare != nullptr)
        xml->addChildElement (compare.release());
    copyXmlToBinary (*xml, destData);
}

void BrakmoorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String error;
    if (restore (data, sizeInBytes, error))
        edits.clear();
}

bool BrakmoorProcessor::restore (const void* data, int sizeInBytes, juce::String& error)
{
    bool carriesPresetKey = false;
    return restore (data, sizeInBytes, error, carriesPresetKey, true);
}

bool BrakmoorProcessor::restoreSetting (const void* data, int sizeInBytes, juce::String& error)
{
    bool carriesPresetKey = false;
    return restore (data, sizeInBytes, error, carriesPresetKey, false);
}

bool BrakmoorProcessor::restore (const void* data, int sizeInBytes, juce::String& error, bool& carriesPresetKey,
                                 bool wholeState)
{
    const auto schema = StateSchema::of (*this);
    StateDocument document;
    if (! StateDocument::parse (data, sizeInBytes, schema, document, error))
        return false;

    carriesPresetKey = document.presetId.has_value();
    StateMigration::migrate (document, schema);
    auto other = document.compareOther != nullptr ? std::make_unique<juce::XmlElement> (*document.compareOther) : nullptr;
    const int live = document.compareLive;
    applyState (std::move (document), schema);

    if (wholeState)
    {
        // A state without the other setting (an older one, a preset) compares the live one with itself.
        if (other == nullptr)
            other = settingXml();
        const juce::ScopedLock sl (stateLock);
        compareOther = std::move (other);
        compareSlot = live;
    }
    return true;
}

int BrakmoorProcessor::getCompareSlot() const
{
    const juce::ScopedLock sl (stateLock);
    return compareSlot;
}

void BrakmoorProcessor::selectCompareSlot (int slot)
{
    slot = slot != 0 ? 1 : 0;
    if (slot == getCompareSlot())
        return;
    auto live = settingXml();
    std::unique_ptr<juce::XmlElement> other;
    {
        const juce::ScopedLock sl (stateLock);
        other = std::move (compareOther);
    }
    if (other != nullptr)
    {
        juce::MemoryBlock block;
        copyXmlToBinary (*other, block);
        juce::String error;
        restoreSetting (block.getData(), (int) block.getSize(), error);
    }
    const juce::ScopedLock sl (stateLock);
    compareOther = std::move (live);
    compareSlot = slot;
}

void BrakmoorProcessor::copyAToB()
{
    if (getCompareSlot() == 0)
    {
        auto live = settingXml();
        const juce::ScopedLock sl (stateLock);
        compareOther = std::move (live);
        return;
    }
    // B is live: it becomes what A holds.
    juce::MemoryBlock block;
    {
        const juce::ScopedLock sl (stateLock);
        if (compareOther == nullptr)
            return;
        copyXmlToBinary (*compareOther, block);
    }
    juce::String error;
    restoreSetting (block.getData(), (int) block.getSize(), error);
}

bool BrakmoorProcessor::compareSettingsDiffer()
{
    auto live = settingXml();
    const juce::ScopedLock sl (stateLock);
    return compareOther != nullptr && live != nullptr && ! compareOther->isEquivalentTo (live.get(), false);
}

// The one place a document becomes the processor's state: parameters without
// gestures, the custom impulses, the preset identity and program, in one step.
void BrakmoorProcessor::applyState (StateDocument&& document, const StateSchema& schema)
{
    const auto values = document.parameterValues (schema);

    {
        const juce::ScopedLock sl (stateLock);
        for (int i = 0; i < 2; ++i)
        {
            customWav[i] = std::move (document.wav[i]);
            customName[i] = document.wavName[i];
        }

    }

    ++changeCount;

    setParameterValuesWithoutGestures (schema, values);

    presets.becomeRestored (document.presetName, document.presetId, document.program);
    if (document.editorScale.has_value())
        editorScale = *document.editorScale;
    showSelections();   // before the worker decodes, or without one (a program with no audio device)

    for (int i = 0; i < numSlots; ++i)
        ++worker.slot (i).version;
    worker.wake();
}

// Every parameter at once, by ID through the tree: the tree is replaced in one
// step, then each parameter that changed tells the host, without gestures.
void BrakmoorProcessor::setParameterValuesWithoutGestures (const StateSchema& schema, const std::vector<double>& values)
{
    // values[i] belongs to schema.parameters[i], so the list must be in schema order and no longer
    // than the schema.
    juce::ValueTree next ("BRAKMOOR");
    for (size_t i = 0; i < values.size(); ++i)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", schema.parameters[i].id, nullptr);
        param.setProperty ("value", (float) values[i], nullptr);
        next.appendChild (param, nullptr);
    }

    parameters.replaceState (next);

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto child = next.getChildWithProperty ("id", ranged->getParameterID());
        if (! child.isValid())
            continue;

        // Both sides of the comparison are normalised, so a parameter that already holds its
        // target is not written again.
        const float target = ranged->convertTo0to1 ((float) child.getProperty ("value"));
        if (ranged->getValue() != target)
            ranged->setValueNotifyingHost (target);
    }
}

} // namespace corvantis
