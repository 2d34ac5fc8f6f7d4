/*
 * Keeps an in-memory list of presets in step with an XML file that other stores may also rewrite.
 * Loading compares time stamp and size, then rebuilds the list from whatever elements pass the
 * checks. Toggling takes a process-wide mutex, then the inter-process lock, re-reads the file,
 * changes the list and writes it back, so changes saved by others are merged and not overwritten.
 * The list is public and unguarded: the locks order writers of the file, not threads sharing one
 * store.
 */
#include "editor/Favourites.h"

#include "processor/Base64Text.h"
#include "processor/FileReplacement.h"
#include "processor/Processor.h"
#include "processor/SizeLimits.h"
#include "processor/XmlReader.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace corvantis
{

namespace
{
    constexpr juce::int64 maxFileBytes = SizeLimits::maxFavouritesFileBytes;
    constexpr size_t maxStateBytes = SizeLimits::maxStateBytes;
    constexpr int lockWaitMs = 500;

    // Record locks belong to the process, so the inter-process lock does not keep
    // two stores of the same host process apart; this mutex does.
    std::mutex& processWriteLock()
    {
        static std::mutex m;
        return m;
    }

    // Waits for the mutex up to the deadline, polling, so the wait has the
    // same budget as the inter-process lock's.
    bool lockWithin (std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline)
    {
        // The lock is tried before the deadline is tested, so even an expired deadline gets one
        // attempt.
        while (! lock.try_lock())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }
}

BrakmoorFavourites::BrakmoorFavourites (const juce::File& favouritesFile)
    : file (favouritesFile)
{
}

juce::String BrakmoorFavourites::lockName (const juce::File& favouritesFile)
{
    // Hashing the full path gives stores of the same path the same lock name, without path
    // separators in it.
    return "BRAKMOOR-favourites-" + juce::String::toHexString (favouritesFile.getFullPathName().hashCode64());
}

bool BrakmoorFavourites::contains (const juce::String& id) const
{
    for (const auto& e : entries)
        if (e.id == id)
            return true;
    return false;
}

bool BrakmoorFavourites::reload()
{
    const auto modifiedTime = file.getLastModificationTime();
    const auto size = file.getSize();

    if (loaded && modifiedTime == lastModified && size == lastSize)
        return false;

    // The stamp is recorded before the file is read and even if it proves unusable. A bad file
    // then gives an empty list and is not parsed again until it changes, while a change during the
    // read shows up at the next call.
    entries.clear();
    loaded = true;
    lastModified = modifiedTime;
    lastSize = size;

    if (size > maxFileBytes || ! file.existsAsFile())
        return true;

    // Parsed from text so that nothing in the file can make the parser open other files.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto xml = XmlReader::parse (bytes.getData(), bytes.getSize());
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("BRAKMOOR_FAVOURITES"))
        return true;

    for (auto* child : xml->getChildIterator())
    {
        if (child->isTextElement())
            continue;

        auto id = child->getStringAttribute ("id");
        auto name = child->getStringAttribute ("name");
        // This runs before the checks below, so the id that is tested for duplicates is the one
        // that gets stored. Of two elements with the same id the first wins.
        BrakmoorProcessor::updateFactoryName (id, name);

        if (id.isEmpty() || contains (id))
            continue;

        juce::MemoryBlock state;
        // An empty state is written as "0." and decodes back to an empty block, so entries without
        // a state survive the round trip; malformed or oversized text drops only its own entry.
        if (! Base64Text::decode (child->getAllSubText(), state, maxStateBytes))
            continue;

        entries.push_back ({ id, name, std::move (state) });
    }

    return true;
}

bool BrakmoorFavourites::write() const
{
    juce::XmlElement root ("BRAKMOOR_FAVOURITES");
    for (const auto& e : entries)
    {
        auto* preset = root.createNewChildElement ("PRESET");
        preset->setAttribute ("id", e.id);
        preset->setAttribute ("name", e.name);
        preset->addTextElement (e.state.toBase64Encoding());
    }

    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());

    // Creating a directory that already exists counts as success, so this fails only when the
    // folder cannot be made.
    if (! file.getParentDirectory().createDirectory())
        return false;

    return replaceFileContents (file, text.getData(), text.getDataSize());
}

bool BrakmoorFavourites::toggle (const Entry& entry, juce::String& error)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> local (processWriteLock(), std::defer_lock);

    if (! lockWithin (local, start + std::chrono::milliseconds (lockWaitMs)))
    {
        error = "Favourites are busy. Please try again.";
        return false;
    }

    // Both waits share one budget: after 120 ms spent on the mutex, 380 ms remain for the file
    // lock. The floor of 0 means a single try, since a negative timeout would wait without limit.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    juce::InterProcessLock lock (lockName (file));
    if (! lock.enter (juce::jmax (0, lockWaitMs - (int) waited.count())))
    {
        error = "Favourites are busy. Please try again.";
        return false;
    }

    // Clearing the flag forces a real read, because a rewrite within the time stamp's resolution
    // and of equal size would otherwise go unnoticed.
    loaded = false;
    reload();
    // The copy is taken after the re-read, so a failed write leaves the list matching what was
    // read from disk.
    const auto backup = entries;

    const auto existing = std::find_if (entries.begin(), entries.end(),
                                        [&] (const Entry& e) { return e.id == entry.id; });
    if (existing != entries.end())
        entries.erase (existing);
    else
        entries.push_back (entry);

    const bool ok = write();

    // Taken before the lock is left: another writer may replace the file right after.
    if (ok)
    {
        lastModified = file.getLastModificationTime();
        lastSize = file.getSize();
    }

    // Released in reverse order, so the next store in this process finds the file lock already
    // free.
    lock.exit();
    local.unlock();

    if (! ok)
    {
        entries = backup;
        error = "Could not save favourites.";
        return false;
    }
    return true;
}

} // namespace corvantis
