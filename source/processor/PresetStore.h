#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <optional>

namespace corvantis
{

// The preset identity the plug-in shows and saves (a name, its key, the factory
// program it started from, the modified mark) and the preset files: a preset file
// holds exactly the plug-in's state block, with the file's key and name in it.
class PresetStore
{
public:
    // What the store needs of the processor.
    struct Links
    {
        std::function<juce::MemoryBlock()> state;   // the state block, as a host would get it
        // Restores a block; says whether it carried a preset key (old preset files do not).
        std::function<bool (const void* data, int size, juce::String& error, bool& carriesKey)> restore;
    };

    explicit PresetStore (Links links);

    // The name with " *" while modified.
    juce::String displayName() const;
    juce::String name() const;
    juce::String id() const;
    // The factory program last applied (0 on a fresh instance).
    int program() const noexcept { return current.load(); }
    bool isModified() const noexcept { return modified.load(); }

    // Any thread (a parameter changed).
    void markModified() noexcept { modified = true; }
    // The mark as an undone step had it.
    void setModified (bool isModified) noexcept { modified = isModified; }
    // A factory program was applied.
    void becomeProgram (int program);
    // A state was restored: its name and key as stored (the rules for a missing key
    // and for factory keys of older versions apply), its program.
    void becomeRestored (const std::optional<juce::String>& storedName, const std::optional<juce::String>& storedId,
                         int program);
    // The identity's attributes of a state block: presetId, presetName, program.
    void writeInto (juce::ValueTree& state) const;

    // Message thread. False with a message when the file cannot be written or read,
    // or its state is refused; a failure changes nothing.
    bool save (const juce::File& file, juce::String& error);
    bool load (const juce::File& file, juce::String& error);

    // Maps a factory key written by an older version onto the current program at the
    // same bank and position.
    static void updateFactoryName (juce::String& presetId, juce::String& presetName);

private:
    Links links;
    juce::CriticalSection lock;   // guards presetName and presetId
    juce::String presetName { "Init" };
    juce::String presetId { "user:Init" };
    std::atomic<int> current { 0 };
    std::atomic<bool> modified { false };
};

} // namespace corvantis
