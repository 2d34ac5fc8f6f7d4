/*
 * Builds the list of presets and answers filter and key look-ups on it. refresh turns the factory
 * table, the preset files and the stored favourites into entries, with describe reading the
 * details of the last two out of their state blocks. A text signature skips needless rebuilds, and
 * a cache by path spares unchanged files a second reading. A rebuild replaces the entries, so
 * indices and references taken earlier must be fetched again.
 */
#include "editor/PresetCatalogue.h"

#include "processor/Choices.h"
#include "processor/FactoryPrograms.h"
#include "processor/SizeLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis
{

namespace
{
    // What a factory program is made of, from the program table.
    PresetCatalogue::Entry factoryEntry (int p)
    {
        PresetCatalogue::Entry e;
        const int bank = p / FactoryPrograms::bankSize, position = p % FactoryPrograms::bankSize;
        e.name = FactoryPrograms::name (p);
        e.key = "factory:" + e.name;
        e.group = BrakmoorChoices::spaces()[bank];
        e.source = PresetCatalogue::Source::factory;
        e.program = p;
        e.room = bank;
        e.dual = position >= 4;
        // Positions 0 to 2 in a bank have one microphone, 3 a pair on a single guitar, and 4
        // upwards a pair on two guitars. The technique of position 3 is in column 15 of the bank's
        // row.
        e.technique = position >= 3 ? FactoryPrograms::banks[bank][12 + position] : -1;
        return e;
    }
}

bool PresetCatalogue::Filter::matches (const Entry& e) const
{
    if (favouritesOnly && ! e.favourite)
        return false;
    if (room >= 0 && e.room != room)
        return false;
    // 1 turns away dual entries and 2 single ones.
    if (guitars != 0 && e.dual != (guitars == 2))
        return false;
    if (microphones != -2 && e.technique != microphones)
        return false;
    // Each word may be found in the name or in the group, and all of them must be found. An empty
    // search has no words and lets everything pass.
    for (const auto& word : juce::StringArray::fromTokens (search, " ", ""))
        if (word.isNotEmpty() && ! e.name.containsIgnoreCase (word) && ! e.group.containsIgnoreCase (word))
            return false;
    return true;
}

PresetCatalogue::PresetCatalogue (const juce::File& f) : presetsFolder (f) {}

// A state block's preset name and key and the settings the filters read; false
// when it is no state block of ours. Read leniently: loading it checks it fully.
bool PresetCatalogue::describe (const void* data, size_t size, Entry& e)
{
    // Checked before the size is narrowed to int for JUCE.
    if (size < 9 || size > (size_t) SizeLimits::maxStateBytes)
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    if (xml == nullptr || ! xml->hasTagName ("BRAKMOOR"))
        return false;
    auto value = [&xml] (const char* id, double fallback)
    {
        for (auto* p : xml->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return p->getDoubleAttribute ("value", fallback);
        return fallback;
    };
    // A state without a key leaves the caller's key in place, so the caller sets its own first.
    e.key = xml->getStringAttribute ("presetId", e.key);
    // Limited because the browser uses the room as an index into the space names. A missing
    // parameter takes the fallback.
    e.room = juce::jlimit (0, 7, (int) value ("space", 2));
    e.dual = value ("dual", 0) > 0.5;
    const bool pair = value ("mic1On", 1) > 0.5 && value ("mic2On", 0) > 0.5;
    // A technique counts only while both microphones are on; otherwise the stored one is ignored.
    e.technique = pair ? juce::jlimit (0, 7, (int) value ("technique", 0)) : -1;
    return true;
}

bool PresetCatalogue::refresh (const BrakmoorFavourites& favourites)
{
    juce::Array<juce::File> files;
    if (presetsFolder.isDirectory())
        files = presetsFolder.findChildFiles (juce::File::findFiles, false, "*.brakmoor");
    // Sorted so that the same files give the same signature whatever order the system lists them
    // in.
    files.sort();

    // The listing and the favourites, as one text: the list is rebuilt only when it changes.
    juce::String now;
    for (const auto& f : files)
        now << f.getFullPathName() << '|' << f.getLastModificationTime().toMilliseconds() << '|' << f.getSize() << '\n';
    for (const auto& fav : favourites.entries)
        now << fav.id << '|' << fav.name << '|' << (juce::int64) fav.state.getSize() << '\n';
    // The signature starts empty, as does the text when there are no files or favourites; the
    // check on the list still makes the first call build it.
    if (now == signature && ! all.empty())
        return false;
    signature = now;

    std::vector<Entry> next;
    for (int p = 0; p < FactoryPrograms::numPrograms; ++p)
        next.push_back (factoryEntry (p));

    std::map<juce::String, Scanned> kept;
    for (const auto& f : files)
    {
        const auto path = f.getFullPathName();
        const auto modified = f.getLastModificationTime();
        const auto size = f.getSize();
        auto found = scanned.find (path);
        if (found == scanned.end() || found->second.modified != modified || found->second.size != size)
        {
            Scanned s { modified, size, {} };
            s.entry.name = f.getFileNameWithoutExtension();
            s.entry.group = "User presets";
            s.entry.source = Source::file;
            s.entry.file = f;
            // A file without a key is known by its path, as the processor names it when loading.
            s.entry.key = "user:legacy:" + juce::String::toHexString (path.hashCode64());
            juce::MemoryBlock bytes;
            // A file that is too large, unreadable or no state of ours is left out of the list and
            // of the cache, so the next rebuild tries it again.
            if (size > (juce::int64) SizeLimits::maxStateBytes || ! f.loadFileAsData (bytes)
                || ! describe (bytes.getData(), bytes.getSize(), s.entry))
                continue;
            found = scanned.insert_or_assign (path, std::move (s)).first;
        }
        // Only files found this time are carried over, which drops deleted ones from the cache.
        kept.insert (*found);
        next.push_back (found->second.entry);
    }
    scanned = std::move (kept);

    // Favourites the lists above do not hold yet: recalled from their stored state.
    for (const auto& fav : favourites.entries)
    {
        if (fav.id.startsWith ("factory:"))
            continue;
        const bool listed = std::any_of (next.begin(), next.end(), [&fav] (const Entry& e) { return e.key == fav.id; });
        if (listed)
            continue;
        Entry e;
        e.key = fav.id;
        e.name = fav.name;
        e.group = "Favourites";
        e.source = Source::favourite;
        if (! describe (fav.state.getData(), fav.state.getSize(), e))
            e.room = -1;
        // describe may have put the state's own key here; the favourite's id is restored so that
        // it is found under that id. An unreadable state keeps room -1 and fails every room
        // filter.
        e.key = fav.id;
        next.push_back (e);
    }

    // Done on the new list, not in the cache, so a cached file never carries an old mark.
    for (auto& e : next)
        e.favourite = favourites.contains (e.key);
    all = std::move (next);
    return true;
}

std::vector<int> PresetCatalogue::filtered (const Filter& filter) const
{
    std::vector<int> out;
    for (int i = 0; i < (int) all.size(); ++i)
        if (filter.matches (all[(size_t) i]))
            out.push_back (i);
    return out;
}

int PresetCatalogue::indexOf (const juce::String& key) const
{
    for (int i = 0; i < (int) all.size(); ++i)
        if (all[(size_t) i].key == key)
            return i;
    return -1;
}

} // namespace corvantis
