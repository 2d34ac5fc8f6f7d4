#include "processor/Processor.h"
#include "processor/FactoryPrograms.h"
#include "processor/StateDocument.h"
#include "processor/StateMigration.h"
#include "processor/StateSchema.h"

namespace corvantis
{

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
    }
    presets.writeInto (state);
    if (const float scale = editorScale.load(); scale > 0.0f)
        state.setProperty ("editorScale", scale, nullptr);
    state.setProperty ("version", StateDocument::currentVersion, nullptr);

    if (auto xml = state.createXml())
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
    return restore (data, sizeInBytes, error, carriesPresetKey);
}

bool BrakmoorProcessor::restore (const void* data, int sizeInBytes, juce::String& error, bool& carriesPresetKey)
{
    const auto schema = StateSchema::of (*this);
    StateDocument document;
    if (! StateDocument::parse (data, sizeInBytes, schema, document, error))
        return false;

    carriesPresetKey = document.presetId.has_value();
    StateMigration::migrate (document, schema);
    applyState (std::move (document), schema);
    return true;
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

        const float target = ranged->convertTo0to1 ((float) child.getProperty ("value"));
        if (ranged->getValue() != target)
            ranged->setValueNotifyingHost (target);
    }
}

} // namespace corvantis
