/*
 * Keeps which preset is current and whether it has been modified, and saves and loads presets as
 * files. The state itself comes and goes through the links given at construction; this class adds
 * the identity, a name and an ID. The lock guards name and ID together, while the program number
 * and the modified flag are set outside it.
 */
#include "processor/PresetStore.h"
#include "processor/FactoryPrograms.h"
#include "processor/FileReplacement.h"
#include "processor/SizeLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis
{

PresetStore::PresetStore (Links l) : links (std::move (l)) {}

juce::String PresetStore::displayName() const
{
    const juce::ScopedLock sl (lock);
    return modified.load() ? presetName + " *" : presetName;
}

juce::String PresetStore::name() const
{
    const juce::ScopedLock sl (lock);
    return presetName;
}

juce::String PresetStore::id() const
{
    const juce::ScopedLock sl (lock);
    return presetId;
}

void PresetStore::becomeProgram (int program)
{
    current = program;
    {
        const juce::ScopedLock sl (lock);
        presetName = FactoryPrograms::name (program);
        presetId = "factory:" + presetName;
    }
    modified = false;
}

void PresetStore::becomeRestored (const std::optional<juce::String>& storedName,
                                  const std::optional<juce::String>& storedId, int program)
{
    {
        const juce::ScopedLock sl (lock);
        presetName = storedName.value_or ("Imported preset");
        // Without a stored ID the name decides: one on the factory list gives a factory ID, any
        // other a user ID.
        if (storedId.has_value())
            presetId = *storedId;
        else
            presetId = (FactoryPrograms::names().contains (presetName) ? "factory:" : "user:") + presetName;
        // Changes both members in place, so it has to run under the lock.
        updateFactoryName (presetId, presetName);
    }
    current = juce::jlimit (0, FactoryPrograms::numPrograms - 1, program);
    modified = false;
}

void PresetStore::writeInto (juce::ValueTree& state) const
{
    const juce::ScopedLock sl (lock);
    state.setProperty ("presetId", presetId, nullptr);
    state.setProperty ("presetName", presetName, nullptr);
    state.setProperty ("program", current.load(), nullptr);
}

void PresetStore::updateFactoryName (juce::String& id, juce::String& name)
{
    if (! id.startsWith ("factory:"))
        return;

    // 8 is the length of "factory:". If the rest holds two spaces in a row, only the part up to
    // and including them is compared, so "factory:03  Old" becomes the first program that starts
    // with "03" and two spaces, whatever follows them. With no match, name and ID stay as they
    // are.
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

bool PresetStore::save (const juce::File& file, juce::String& error)
{
    // A new ID for each save, even over the same file.
    const auto key = "user:" + juce::Uuid().toString();
    const auto fileName = file.getFileNameWithoutExtension();

    auto block = links.state();
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    bool ok = xml != nullptr;
    if (ok)
    {
        // Sets the identity in the copied state; the store's own name and ID change only after the
        // file is written.
        xml->setAttribute ("presetId", key);
        xml->setAttribute ("presetName", fileName);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        ok = replaceFileContents (file, block.getData(), block.getSize());
    }

    if (! ok)
    {
        error = "Could not save preset.";
        return false;
    }

    {
        const juce::ScopedLock sl (lock);
        presetName = fileName;
        presetId = key;
    }
    modified = false;
    return true;
}

bool PresetStore::load (const juce::File& file, juce::String& error)
{
    constexpr juce::int64 maxPresetBytes = SizeLimits::maxStateBytes;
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

    bool hasKey = false;
    if (! links.restore (bytes.getData(), (int) bytes.getSize(), error, hasKey))
        return false;

    // Done after restore, so the file's name wins over one stored in the state.
    const juce::ScopedLock sl (lock);
    presetName = file.getFileNameWithoutExtension();
    // With no key reported, the ID is derived from the full path, so the same file gets the same
    // ID at each load until it is moved.
    if (! hasKey)
        presetId = "user:legacy:" + juce::String::toHexString (file.getFullPathName().hashCode64());
    return true;
}

} // namespace corvantis
