#pragma once

#include "editor/Favourites.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace corvantis
{

// Everything the preset browser lists, in its order: the factory programs bank
// by bank, the user's preset files (the presets folder), then favourites that
// are neither (a favourite keeps its whole state). Each entry says what it is
// made of (room, one or two guitars, one microphone or a pair's technique), so
// that the browser can filter; the folder is read again when it changes.
class PresetCatalogue
{
public:
    enum class Source { factory, file, favourite };

    struct Entry
    {
        juce::String key;      // the preset key the processor shows when it is loaded
        juce::String name;
        juce::String group;    // the factory bank's room, "User presets" or "Favourites"
        Source source = Source::factory;
        int program = -1;      // a factory program
        juce::File file;       // a preset file
        int room = -1;         // the studio space, -1 unknown
        bool dual = false;
        int technique = -1;    // -1: one microphone; else the technique of the pair
        bool favourite = false;
    };

    // What the browser's search field and filters ask for.
    struct Filter
    {
        juce::String search;       // every word must occur in the name, any case
        int room = -1;             // -1 any
        int guitars = 0;           // 0 any, 1 single, 2 dual
        int microphones = -2;      // -2 any, -1 one microphone, else a pair's technique
        bool favouritesOnly = false;

        bool matches (const Entry&) const;
        bool isEmpty() const { return search.trim().isEmpty() && room < 0 && guitars == 0 && microphones == -2 && ! favouritesOnly; }
    };

    explicit PresetCatalogue (const juce::File& presetsFolder);

    // Reads the folder again if its files changed and marks the favourites;
    // true when the list changed.
    bool refresh (const BrakmoorFavourites&);

    const std::vector<Entry>& entries() const noexcept { return all; }
    // The entries the filter lets through, as indices into entries().
    std::vector<int> filtered (const Filter&) const;
    int indexOf (const juce::String& key) const;

    const juce::File& folder() const noexcept { return presetsFolder; }

private:
    struct Scanned
    {
        juce::Time modified;
        juce::int64 size = 0;
        Entry entry;
    };
    static bool describe (const void* data, size_t size, Entry& entry);

    juce::File presetsFolder;
    std::vector<Entry> all;
    std::map<juce::String, Scanned> scanned;   // by full path
    juce::String signature;                    // of the last listing, to tell a change
};

} // namespace corvantis
