/*
 * Tests the favourites list kept in an XML file that several stores, threads and processes may
 * share. A store takes in the file with reload, and toggle adds or removes one entry and writes
 * the file under a named lock. The tests look at the entries in memory and, through a second
 * store, at what reached the disk. For contention between processes, Child starts this same binary
 * again with a filter for one disabled helper test, passing paths and settings in environment
 * variables. Files that appear on disk tell each side when the other is ready.
 */
#include "editor/Favourites.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    using Entry = BrakmoorFavourites::Entry;

    // Must match the text that toggle reports, letter for letter: toggleRetrying compares against
    // it to tell a held lock from a real failure.
    const juce::String busy = "Favourites are busy. Please try again.";

    // Leaves the state empty, which is stored as "0.", since the name in the id already identifies
    // the program.
    Entry factoryEntry (const juce::String& name) { return { "factory:" + name, name, {} }; }

    // The bytes depend only on the index and the key's length, so the same call gives the same
    // state again. With a key of 37 characters they start 37, 74, 111, and byte 6 wraps from 259
    // to 3.
    Entry userEntry (const juce::String& key, int bytes)
    {
        juce::MemoryBlock state ((size_t) bytes);
        for (int i = 0; i < bytes; ++i)
            static_cast<juce::uint8*> (state.getData())[i] = (juce::uint8) (i * 37 + key.length());
        return { key, "Preset " + key, state };
    }

    // Keeps the list's order, so comparing two results also checks the order of the entries.
    juce::StringArray ids (const BrakmoorFavourites& store)
    {
        juce::StringArray list;
        for (const auto& e : store.entries)
            list.add (e.id);
        return list;
    }

    // Reads through a new store, so the result shows what was written and not what the store under
    // test still holds in memory.
    juce::StringArray idsOnDisk (const juce::File& file)
    {
        BrakmoorFavourites reader (file);
        reader.reload();
        return ids (reader);
    }

    // Toggles until the write succeeds; another writer may hold the lock for a while.
    bool toggleRetrying (BrakmoorFavourites& store, const Entry& e, juce::String& error)
    {
        // No pause is needed between attempts, because a busy toggle has itself waited for the
        // lock. Repeating is correct only because a failed toggle leaves the list unchanged;
        // otherwise the next attempt could take the entry out again.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (store.toggle (e, error))
                return true;
            // Any other error would not go away by waiting, so it is handed back at once with its
            // message.
            if (error != busy)
                return false;
        }
        // The attempts are used up, and error still holds the busy message.
        return false;
    }

    // The same test binary, run again to be a second process on the same file.
    struct Child
    {
        // Open to the tests, so that a failure message can include what the child printed.
        juce::ChildProcess process;

        // The child inherits its variables from this process, so they are set here, just before
        // the start, and removed after it. That changes the environment of the whole process, so
        // call this while no other thread may be reading it. The test name must include its
        // DISABLED_ prefix, as the filter is built from it. The result says only that the process
        // was started; finish tells how its test went.
        bool start (const char* testName, const std::map<juce::String, juce::String>& env)
        {
            // The child must run its one test whatever sharding or report file this run uses.
            std::map<juce::String, juce::String> saved;
            for (const char* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT" })
                if (const char* v = std::getenv (name))
                {
                    // Remembered so that the rest of this run gets its own settings back.
                    saved[name] = v;
                    unsetenv (name);
                }

            for (const auto& [name, v] : env)
                setenv (name.toRawUTF8(), v.toRawUTF8(), 1);
            const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
            // The result is kept instead of returned at once, so the environment is put back after
            // a failed start too.
            const bool ok = process.start (juce::StringArray { self.getFullPathName(),
                                                               "--gtest_also_run_disabled_tests",
                                                               juce::String ("--gtest_filter=FavouritesChild.") + testName },
                                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            for (const auto& [name, v] : env)
                unsetenv (name.toRawUTF8());
            for (const auto& [name, v] : saved)
                setenv (name.toRawUTF8(), v.toRawUTF8(), 1);
            return ok;
        }

        // True when the child ran its test and it passed.
        bool finish (juce::String& output)
        {
            // Reading comes before waiting: it empties the pipe until the child closes it, so a
            // child with much output cannot stall on a full pipe while this side waits for its
            // exit.
            output = process.readAllProcessOutput();
            // Exit code 0 is not enough, because GoogleTest also returns it when the filter
            // matches nothing or the test was skipped. The summary line shows that one test really
            // ran and passed.
            return process.waitForProcessToFinish (60000) && process.getExitCode() == 0
                   && output.contains ("[  PASSED  ] 1 test");
        }
    };

    // The named lock leaves a small file behind on Linux; each test's favourites path is new.
    struct LockFileCleanup
    {
        // The lock's file name is derived from this path. Declare the cleanup before the store
        // that uses the path, so that it is destroyed after the store and the lock file goes last.
        juce::File favourites;
        ~LockFileCleanup()
        {
            // The lock file may be in either folder; deleting one that is not there does no harm.
            for (const char* folder : { "/var/tmp", "/tmp" })
                juce::File (folder).getChildFile (BrakmoorFavourites::lockName (favourites)).deleteFile();
        }
    };

    // An unset and an empty variable both give an empty string, which the child helpers take as a
    // sign that no parent test started them.
    juce::String env (const char* name)
    {
        const char* v = std::getenv (name);
        return v != nullptr ? juce::String (v) : juce::String();
    }

    // Looks every 5 ms, and looks for the file before the clock, so a file that is already there
    // gives true even with a timeout of 0.
    bool waitForFile (const juce::File& f, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! f.exists())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }
}

// Helpers run only inside a child process started by the tests below.
TEST (FavouritesChild, DISABLED_HoldLock)
{
    const auto file = env ("CORVANTIS_FAV_FILE");
    if (file.isEmpty())
        GTEST_SKIP();

    // The name has to come from the same path as the parent's store, or the two would use
    // different locks and never meet.
    juce::InterProcessLock lock (BrakmoorFavourites::lockName (juce::File (file)));
    ASSERT_TRUE (lock.enter (5000));
    // Created only once the lock is held, so the parent may rely on the lock as soon as it sees
    // this file.
    juce::File (env ("CORVANTIS_FAV_READY")).create();
    // The lock stays held until the parent creates the release file. The limit of 30 s ends the
    // child even if the parent has gone.
    EXPECT_TRUE (waitForFile (juce::File (env ("CORVANTIS_FAV_RELEASE")), 30000));
}

TEST (FavouritesChild, DISABLED_ToggleMany)
{
    const auto file = env ("CORVANTIS_FAV_FILE");
    if (file.isEmpty())
        GTEST_SKIP();

    // The extra parentheses matter: without them this line would declare a function instead of a
    // store.
    BrakmoorFavourites store ((juce::File (file)));
    store.reload();
    const auto prefix = env ("CORVANTIS_FAV_PREFIX");
    // Each writer needs a prefix of its own. Toggling a key that is already in the list would
    // remove it, and the final count would be wrong.
    for (int i = 0; i < env ("CORVANTIS_FAV_COUNT").getIntValue(); ++i)
    {
        juce::String error;
        ASSERT_TRUE (toggleRetrying (store, userEntry (prefix + juce::String (i), 40 + i), error)) << error;
    }
}

TEST (Favourites, ReloadStartsEmptyAndNoticesChangesOnDisk)
{
    TempFolder folder;
    const auto file = folder.file ("BRAKMOOR/favourites.xml");
    const LockFileCleanup cleanup { file };
    BrakmoorFavourites store (file);

    // The first reload reports a change even though there is no file yet; the second finds nothing
    // new and returns false.
    EXPECT_TRUE (store.reload());
    EXPECT_TRUE (store.entries.empty());
    EXPECT_FALSE (store.reload());

    BrakmoorFavourites other (file);
    other.reload();
    juce::String error;
    ASSERT_TRUE (other.toggle (factoryEntry ("Chapel 2  LKW D32"), error)) << error;
    EXPECT_FALSE (other.reload()); // its own write is not read again

    // The store learns of the other store's write only here, through reload.
    EXPECT_TRUE (store.reload());
    ASSERT_EQ (store.entries.size(), 1u);
    EXPECT_EQ (store.entries[0].id, "factory:Chapel 2  LKW D32");
    EXPECT_EQ (store.entries[0].name, "Chapel 2  LKW D32");
    EXPECT_FALSE (store.reload());

    // A foreign or broken file gives an empty list, never an error.
    file.replaceWithText ("<SOMETHING_ELSE><PRESET id=\"a\" name=\"b\">0.</PRESET></SOMETHING_ELSE>");
    EXPECT_TRUE (store.reload());
    EXPECT_TRUE (store.entries.empty());
    // Text that cannot be parsed counts as a change as well, although the list was already empty.
    file.replaceWithText ("not xml at all <<<");
    EXPECT_TRUE (store.reload());
    EXPECT_TRUE (store.entries.empty());
}

TEST (Favourites, FileFormatAndTogglingTwiceRestoresTheFile)
{
    TempFolder folder;
    const auto file = folder.file ("BRAKMOOR/favourites.xml");
    const LockFileCleanup cleanup { file };
    BrakmoorFavourites store (file);
    store.reload();

    juce::String error;
    // A state of 3000 bytes, so that the round trip covers more than a few characters of text.
    const auto user = userEntry ("user:0123456789abcdef0123456789abcdef", 3000);
    ASSERT_TRUE (store.toggle (factoryEntry ("Bedroom 1  MRT 000"), error)) << error;
    ASSERT_TRUE (store.toggle (user, error)) << error;
    ASSERT_TRUE (store.toggle (factoryEntry ("Nashville 2  GBS HB"), error)) << error;

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BRAKMOOR_FAVOURITES");
    // The elements stand in the order in which the entries were toggled on.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PRESET");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "factory:Bedroom 1  MRT 000");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "Bedroom 1  MRT 000");
    // JUCE writes a block as its size in decimal, a dot and then the data, so an empty state comes
    // out as "0.".
    EXPECT_EQ (xml->getChildElement (0)->getAllSubText(), "0.");
    EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), user.state.toBase64Encoding());

    // Toggling an entry on and off again leaves the same entries in the same order.
    const auto before = idsOnDisk (file);
    ASSERT_TRUE (store.toggle (factoryEntry ("Chapel 8  GBS J45+TLR 614"), error)) << error;
    EXPECT_EQ (idsOnDisk (file).size(), 4);
    ASSERT_TRUE (store.toggle (factoryEntry ("Chapel 8  GBS J45+TLR 614"), error)) << error;
    EXPECT_EQ (idsOnDisk (file), before);
    // The list in memory must match the file after the removal too.
    EXPECT_EQ (ids (store), before);

    // Removing one from the middle keeps the others' order; states come back intact.
    ASSERT_TRUE (store.toggle (user, error)) << error;
    EXPECT_EQ (idsOnDisk (file), juce::StringArray ({ "factory:Bedroom 1  MRT 000", "factory:Nashville 2  GBS HB" }));
    // An entry that is toggled on again goes to the end, not back to its old place in the middle.
    // That is why the user entry is expected at index 2 below.
    ASSERT_TRUE (store.toggle (user, error)) << error;
    BrakmoorFavourites reader (file);
    reader.reload();
    ASSERT_EQ (reader.entries.size(), 3u);
    EXPECT_EQ (reader.entries[2].name, user.name);
    EXPECT_TRUE (reader.entries[2].state == user.state);
    EXPECT_TRUE (reader.entries[0].state.isEmpty());

    // Only the file is there: the temporary files were moved, not left behind.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (Favourites, BrokenEntriesAreSkippedOneByOne)
{
    TempFolder folder;
    const auto file = folder.file ("favourites.xml");
    const LockFileCleanup cleanup { file };
    // Encoded by JUCE with the size in front, here 5, so the entries that use it can be decoded.
    const auto good = juce::MemoryBlock ("state", 5).toBase64Encoding();

    // 24 * 1024 * 1024 + 1 bytes, one byte more than 24 MiB.
    juce::MemoryBlock huge ((size_t) 25165825, true);
    const auto hugeText = huge.toBase64Encoding();

    juce::String text;
    // Of the eleven elements four survive. Dropped are the one without an id, the second "user:a",
    // the empty text and the text without a count, the negative count, the count larger than its
    // data, and the state over 24 MiB. The root tag is in lower case here and FAVOURITE stands in
    // for PRESET, and neither keeps the good entries from being read.
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<brakmoor_favourites>\n"
         << "<PRESET name=\"no id\">" << good << "</PRESET>\n"
         << "<PRESET id=\"user:a\" name=\"First A\">" << good << "</PRESET>\n"
         << "<PRESET id=\"user:a\" name=\"Second A\">" << good << "</PRESET>\n"
         << "<PRESET id=\"user:empty\" name=\"empty text\"></PRESET>\n"
         << "<PRESET id=\"user:nocount\" name=\"no count\">AAAA</PRESET>\n"
         << "<PRESET id=\"user:negative\" name=\"negative count\">-8.AAAA</PRESET>\n"
         << "<PRESET id=\"user:short\" name=\"count beyond data\">900000.AAAA</PRESET>\n"
         << "<PRESET id=\"user:huge\" name=\"over 24 MiB\">" << hugeText << "</PRESET>\n"
         << "<FAVOURITE id=\"user:b\" name=\"Other tag\">" << good << "</FAVOURITE>\n"
         << "<PRESET id=\"factory:Studio A 3  OLD\" name=\"Old name\">0.</PRESET>\n"
         << "<PRESET id=\"factory:Nashville 7  GBS HB+MRT 000\">0.</PRESET>\n"
         << "</brakmoor_favourites>\n";
    file.replaceWithText (text);

    BrakmoorFavourites store (file);
    EXPECT_TRUE (store.reload());
    // Of two entries with the same id the first one wins, and the survivors keep their order in
    // the file.
    ASSERT_EQ (ids (store), juce::StringArray ({ "user:a", "user:b", "factory:Studio A 3  TLR 614",
                                                 "factory:Nashville 7  GBS HB+MRT 000" }));
    EXPECT_EQ (store.entries[0].name, "First A");
    EXPECT_TRUE (store.entries[0].state == juce::MemoryBlock ("state", 5));
    // The old key was brought up to date by its bank and position, and the name was replaced along
    // with it.
    EXPECT_EQ (store.entries[2].name, "Studio A 3  TLR 614");
    // This element has no name attribute; its name is the part of the key after "factory:".
    EXPECT_EQ (store.entries[3].name, "Nashville 7  GBS HB+MRT 000");
    EXPECT_TRUE (store.contains ("user:b"));
    EXPECT_FALSE (store.contains ("user:huge"));
}

TEST (Favourites, OversizedFileGivesAnEmptyList)
{
    TempFolder folder;
    const auto file = folder.file ("favourites.xml");
    const LockFileCleanup cleanup { file };
    {
        juce::FileOutputStream out (file);
        // The file starts with a complete, well-formed list, so an empty result comes from the
        // size and not from broken XML at the front.
        out.writeText ("<BRAKMOOR_FAVOURITES><PRESET id=\"user:x\" name=\"x\">0.</PRESET></BRAKMOOR_FAVOURITES>",
                       false, false, nullptr);
        // 256 MiB. Moving the position does not lengthen the file by itself; the single space
        // written next does, and takes the size to 268435457 bytes, one over 256 MiB.
        ASSERT_TRUE (out.setPosition (268435456));
        out.writeText (" ", false, false, nullptr);
    }
    BrakmoorFavourites store (file);
    EXPECT_TRUE (store.reload());
    EXPECT_TRUE (store.entries.empty());
}

TEST (Favourites, MissingFolderIsCreatedAndAnImpossibleOneFails)
{
    TempFolder folder;
    // Two folder levels are missing, so the first toggle has to create both.
    const auto file = folder.file ("Application Support/BRAKMOOR/favourites.xml");
    const LockFileCleanup cleanup { file };
    BrakmoorFavourites store (file);
    store.reload();

    juce::String error;
    ASSERT_TRUE (store.toggle (factoryEntry ("Lo-Fi Room 1  OVT CE44"), error)) << error;
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (idsOnDisk (file), juce::StringArray ({ "factory:Lo-Fi Room 1  OVT CE44" }));

    // A parent path that runs through a regular file cannot be created, even by root.
    const auto blocker = folder.write ("blocker", juce::MemoryBlock ("x", 1));
    // This path has a lock name of its own, so it needs a second cleanup.
    const LockFileCleanup cleanupImpossible { blocker.getChildFile ("BRAKMOOR/favourites.xml") };
    BrakmoorFavourites impossible (blocker.getChildFile ("BRAKMOOR/favourites.xml"));
    impossible.reload();
    // Cleared so that the message checked below can only come from the failing call.
    error.clear();
    EXPECT_FALSE (impossible.toggle (factoryEntry ("Chapel 1  MRT 000"), error));
    EXPECT_EQ (error, "Could not save favourites.");
    // The entry must not stay in memory when it could not be saved.
    EXPECT_TRUE (impossible.entries.empty());
}

TEST (Favourites, LockHeldByAnotherProcessMakesToggleBusy)
{
    TempFolder folder;
    const auto file = folder.file ("BRAKMOOR/favourites.xml");
    const LockFileCleanup cleanup { file };
    BrakmoorFavourites store (file);
    store.reload();
    juce::String error;
    ASSERT_TRUE (store.toggle (factoryEntry ("Bedroom 2  GBS J45"), error)) << error;
    // Kept to show that a busy toggle leaves the file exactly as it was.
    const auto bytesBefore = file.loadFileAsString();

    // Both signal files lie beside the BRAKMOOR folder, not in it, so the favourites folder holds
    // nothing of the test's own.
    const auto ready = folder.file ("ready"), release = folder.file ("release");
    Child holder;
    ASSERT_TRUE (holder.start ("DISABLED_HoldLock", { { "CORVANTIS_FAV_FILE", file.getFullPathName() },
                                                      { "CORVANTIS_FAV_READY", ready.getFullPathName() },
                                                      { "CORVANTIS_FAV_RELEASE", release.getFullPathName() } }));
    // Going on before the child holds the lock would let the toggle below succeed.
    ASSERT_TRUE (waitForFile (ready, 20000)) << holder.process.readAllProcessOutput();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (store.toggle (factoryEntry ("Chapel 1  MRT 000"), error));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (error, busy);
    EXPECT_GE (waited, 450.0); // it waited for the lock instead of giving up at once
    // The refused entry is absent from the list in memory as well as from the file.
    EXPECT_EQ (ids (store), juce::StringArray ({ "factory:Bedroom 2  GBS J45" }));
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);

    release.create();
    juce::String output;
    // Waits for the child to exit, so the lock is free again before the next toggle.
    EXPECT_TRUE (holder.finish (output)) << output;

    // The same store works again without a reload: being busy leaves nothing behind that blocks
    // later toggles.
    ASSERT_TRUE (store.toggle (factoryEntry ("Chapel 1  MRT 000"), error)) << error;
    EXPECT_EQ (idsOnDisk (file), juce::StringArray ({ "factory:Bedroom 2  GBS J45", "factory:Chapel 1  MRT 000" }));
}

TEST (Favourites, ConcurrentTogglesFromProcessesAndThreadsLoseNothing)
{
    TempFolder folder;
    const auto file = folder.file ("BRAKMOOR/favourites.xml");
    const LockFileCleanup cleanup { file };
    constexpr int perWriter = 20;

    // The children are started before the threads exist, because start changes the environment of
    // this whole process for a moment.
    Child children[2];
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE (children[c].start ("DISABLED_ToggleMany", { { "CORVANTIS_FAV_FILE", file.getFullPathName() },
                                                                 { "CORVANTIS_FAV_PREFIX", "user:process" + juce::String (c) + "-" },
                                                                 { "CORVANTIS_FAV_COUNT", juce::String (perWriter) } }));

    // Each thread writes only its own element, and the values are read after the join, so no lock
    // is needed.
    bool threadOk[2] = { false, false };
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread ([&, t]
        {
            // A store for each thread, all on the same file, so threads within one process compete
            // for the lock just as the processes do.
            BrakmoorFavourites store (file);
            store.reload();
            bool ok = true;
            for (int i = 0; i < perWriter && ok; ++i)
            {
                juce::String error;
                // Succeeds without losses only if toggle takes in what others have written before
                // it writes its own list; a list kept from the first reload would overwrite their
                // entries.
                ok = toggleRetrying (store, userEntry ("user:thread" + juce::String (t) + "-" + juce::String (i), 10 + i), error);
            }
            threadOk[t] = ok;
        });

    for (auto& t : threads)
        t.join();
    for (auto& c : children)
    {
        juce::String output;
        EXPECT_TRUE (c.finish (output)) << output;
    }
    EXPECT_TRUE (threadOk[0]);
    EXPECT_TRUE (threadOk[1]);

    BrakmoorFavourites reader (file);
    reader.reload();
    // Four writers with 20 entries each make 80. Together with the search for each of the 80
    // different keys below, this count also rules out duplicates and strays.
    ASSERT_EQ (reader.entries.size(), (size_t) (4 * perWriter));
    for (const auto* prefix : { "user:process0-", "user:process1-", "user:thread0-", "user:thread1-" })
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE (reader.contains (prefix + juce::String (i))) << prefix << i;
}
