#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvantis
{

// The user's favourite presets, kept in one XML file shared by every instance of
// the plug-in on the machine. The file on disk is the source of truth: the store
// re-reads it when its time stamp or size changes, and every write re-reads it
// under a named inter-process lock and then replaces it in one move.
class BrakmoorFavourites
{
public:
    struct Entry
    {
        juce::String id;          // preset key, unique within the store
        juce::String name;        // display name
        juce::MemoryBlock state;  // plug-in state; empty for factory presets
    };

    explicit BrakmoorFavourites (const juce::File& favouritesFile);

    // Brings entries in line with the file; false when the file is unchanged since the last load.
    bool reload();

    // Adds the entry, or removes the one with its id, and writes the file.
    // On failure entries stay as they were and error says why.
    bool toggle (const Entry& entry, juce::String& error);

    bool contains (const juce::String& id) const;
    const juce::File& getFile() const noexcept { return file; }

    // Name of the inter-process lock that serialises writers of this file.
    static juce::String lockName (const juce::File& favouritesFile);

private:
    juce::File file;
    juce::Time lastModified;
    juce::int64 lastSize = -1;
    bool loaded = false;

public:
    std::vector<Entry> entries;

private:
    bool write() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorFavourites)
};

} // namespace corvantis
