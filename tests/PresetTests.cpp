/*
 * Saves and loads preset files in a temporary folder and checks both the processor and the bytes
 * on disk. A preset file is the processor's state block; its name comes from the file name, and
 * its key from the block, or from the path when the block holds none. The failure tests take an
 * Identity snapshot first and compare the processor with it after each refused call, because a
 * failed load or save must leave name, key, state and modified flag as they were.
 */
#include "processor/Processor.h"
#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    juce::MemoryBlock fileBytes (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    // Accepts "user:" followed by exactly 32 lowercase hex digits. The startsWith check is needed
    // because fromFirstOccurrenceOf would also find the prefix further into the text. A legacy key
    // such as "user:legacy:1f" is refused for its length and its letters.
    bool isUserKey (const juce::String& id)
    {
        const auto hex = id.fromFirstOccurrenceOf ("user:", false, false);
        return id.startsWith ("user:") && hex.length() == 32 && hex.containsOnly ("0123456789abcdef");
    }

    // Copies everything a failed call could disturb at the moment of construction, so it must be
    // built after the test's setup and before the call under test.
    struct Identity
    {
        juce::String name, id;
        juce::MemoryBlock state;
        bool modified;

        explicit Identity (BrakmoorProcessor& p)
            : name (p.getPresetName()), id (p.getPresetId()), state (stateOf (p)), modified (p.isModified()) {}

        void expectSame (BrakmoorProcessor& p, const juce::String& what) const
        {
            EXPECT_EQ (p.getPresetName(), name) << what;
            EXPECT_EQ (p.getPresetId(), id) << what;
            EXPECT_TRUE (stateOf (p) == state) << what;
            EXPECT_EQ (p.isModified(), modified) << what;
        }
    };

    // Makes every write to a regular file beyond a few bytes fail, for root too.
    struct FileSizeLimit
    {
        rlimit old {};
        void (*oldHandler) (int) = nullptr;

        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &old);
            // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the
            // signal ignored, the write returns an error instead, which is the failure the test
            // wants to see.
            oldHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit = old;
            // Only the soft limit drops. The hard limit stays, which lets the destructor raise the
            // soft one again without privileges.
            limit.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        ~FileSizeLimit()
        {
            // The limit goes back before the handler, so no write can meet the small limit while
            // the old signal action is in force.
            setrlimit (RLIMIT_FSIZE, &old);
            std::signal (SIGXFSZ, oldHandler);
        }
    };
}

TEST (Preset, EverySaveGivesANewKeyAndTheFileName)
{
    TempFolder folder;
    BrakmoorProcessor p;
    // The change makes the processor modified, so the later isModified() check shows that the save
    // cleared the flag.
    setParameter (p, "lowGain", 4.5f);
    ASSERT_TRUE (p.isModified());

    const auto target = folder.file ("Fingerstyle.brakmoor");
    juce::String error;
    ASSERT_TRUE (p.savePreset (target, error)) << error;
    const auto firstKey = p.getPresetId();
    EXPECT_TRUE (isUserKey (firstKey)) << firstKey;
    EXPECT_EQ (p.getPresetName(), "Fingerstyle");
    EXPECT_FALSE (p.isModified());

    // The file holds exactly the state block, with the new identity inside.
    const auto saved = fileBytes (target);
    EXPECT_TRUE (saved == stateOf (p));
    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetId"), firstKey);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Fingerstyle");

    // Nothing changed since the first save and the path is the same, yet this save must draw
    // another key and overwrite the file with it.
    ASSERT_TRUE (p.savePreset (target, error)) << error;
    EXPECT_TRUE (isUserKey (p.getPresetId()));
    EXPECT_NE (p.getPresetId(), firstKey);
    EXPECT_EQ (xmlOf (fileBytes (target))->getStringAttribute ("presetId"), p.getPresetId());

    // Only the target was written: no temporary files are left behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (Preset, LoadingShowsTheFileNameAndKeepsTheStoredKey)
{
    TempFolder folder;
    BrakmoorProcessor source;
    source.setCurrentProgram (20);
    setParameter (source, "threshold", -30.0f);
    juce::String error;
    const auto original = folder.file ("Original.brakmoor");
    ASSERT_TRUE (source.savePreset (original, error)) << error;

    const auto renamed = folder.file ("Renamed Copy.brakmoor");
    // The copy's bytes still carry the name "Original", so "Renamed Copy" below can only come from
    // the path, while the key must come from the bytes.
    ASSERT_TRUE (original.copyFileTo (renamed));

    BrakmoorProcessor p;
    // A value that differs from the preset's: the load has to replace it with the stored 0, not
    // merely apply the threshold.
    setParameter (p, "input", 2.0f);
    ASSERT_TRUE (p.loadPreset (renamed, error)) << error;
    EXPECT_EQ (p.getPresetName(), "Renamed Copy");
    EXPECT_EQ (p.getPresetId(), source.getPresetId());
    EXPECT_EQ (p.getCurrentProgram(), 20);   // the program the preset was made from
    EXPECT_FLOAT_EQ (parameterValue (p, "threshold"), -30.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "input"), 0.0f);
    EXPECT_FALSE (p.isModified());
}

TEST (Preset, FileWithoutAKeyGetsAStableLegacyKeyPerPath)
{
    TempFolder folder;
    BrakmoorProcessor source;
    setParameter (source, "drive", 12.0f);
    auto xml = xmlOf (stateOf (source));
    xml->removeAttribute ("presetId");
    xml->setAttribute ("presetName", "Stored Inside");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    const auto a = folder.write ("Old One.brakmoor", block);
    const auto b = folder.write ("Old Two.brakmoor", block);
    // The key is the prefix plus the hash of the full path in hex, so it needs no storage: the
    // same path gives it again on every load, and another path gives another key.
    const auto expected = "user:legacy:" + juce::String::toHexString (a.getFullPathName().hashCode64());

    BrakmoorProcessor p;
    juce::String error;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (p.loadPreset (a, error)) << error;
        EXPECT_EQ (p.getPresetId(), expected);
        EXPECT_EQ (p.getPresetName(), "Old One");
        EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 12.0f);
    }

    ASSERT_TRUE (p.loadPreset (b, error)) << error;
    EXPECT_TRUE (p.getPresetId().startsWith ("user:legacy:"));
    EXPECT_NE (p.getPresetId(), expected);
    // 12 is the length of "user:legacy:", so this looks at the hash digits alone.
    EXPECT_TRUE (p.getPresetId().substring (12).containsOnly ("0123456789abcdef"));
}

TEST (Preset, FailedLoadsReportAndChangeNothing)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.setCurrentProgram (5);
    setParameter (p, "ratio", 6.0f);

    BrakmoorProcessor other;
    setParameter (other, "ratio", 2.0f);
    const auto valid = stateOf (other);

    const auto large = folder.file ("Large.brakmoor");
    {
        // The inner scope closes the stream, so the bytes are on disk before the size is read.
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        out.write (valid.getData(), valid.getSize());
        // 25165824 is 24 * 1024 * 1024; one byte written at that offset gives a file one byte over
        // 24 MiB. It begins with a valid state block, so the size is the reason for the refusal.
        ASSERT_TRUE (out.setPosition (25165824));
        out.writeByte (0);
    }
    ASSERT_EQ (large.getSize(), 25165825);

    auto withBadValue = xmlOf (valid);
    // The block still decodes as XML; only this one value is not a plain number.
    withBadValue->getChildElement (3)->setAttribute ("value", "12 dB");
    juce::MemoryBlock badValue;
    juce::AudioProcessor::copyXmlToBinary (*withBadValue, badValue);

    const auto directory = folder.file ("Folder.brakmoor");
    ASSERT_TRUE (directory.createDirectory());

    struct Case
    {
        juce::File file;
        const char* message;
    };
    const Case cases[] = {
        { large, "Preset is too large." },
        { folder.file ("Missing.brakmoor"), "Could not open preset." },
        { directory, "Could not open preset." },
        { folder.write ("Truncated.brakmoor", juce::MemoryBlock (valid.getData(), valid.getSize() / 2)), "Unsupported preset file." },
        { [&] { auto f = folder.file ("Empty.brakmoor"); f.create(); return f; }(), "Invalid preset size." },
        { folder.write ("Bad Value.brakmoor", badValue), "Preset has an invalid parameter." },
    };

    // One snapshot serves all cases: as none may change the processor, each starts from the same
    // state. Ratio 6 here against 2 in the files would reveal a load that was partly applied.
    const Identity before (p);
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (p.loadPreset (c.file, error)) << c.file.getFileName();
        EXPECT_EQ (error, c.message) << c.file.getFileName();
        before.expectSame (p, c.file.getFileName());
    }
}

TEST (Preset, FailedSavesReportAndKeepIdentityAndTheOldFile)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.setCurrentProgram (33);
    setParameter (p, "makeup", 3.0f);
    const Identity before (p);

    // A folder that cannot exist: its path runs through a regular file.
    const auto blocker = folder.write ("not a folder", juce::MemoryBlock ("x", 1));
    juce::String error;
    EXPECT_FALSE (p.savePreset (blocker.getChildFile ("Inside.brakmoor"), error));
    EXPECT_EQ (error, "Could not save preset.");
    before.expectSame (p, "through a file");

    // A write that fails half way (the file size limit holds for root as well):
    // the existing preset stays as it was and nothing else is left in the folder.
    const auto existing = folder.write ("Keep Me.brakmoor", juce::MemoryBlock ("old preset", 10));
    {
        const FileSizeLimit limit (64);
        // The failure above left the same message in the string; without clearing it, the check
        // below could pass on the old text.
        error.clear();
        EXPECT_FALSE (p.savePreset (existing, error));
    }
    EXPECT_EQ (error, "Could not save preset.");
    EXPECT_TRUE (fileBytes (existing) == juce::MemoryBlock ("old preset", 10));
    // The two entries are "not a folder" and "Keep Me.brakmoor"; a temporary file left by the
    // failed write would make three.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    before.expectSame (p, "failed write");

    ASSERT_TRUE (p.savePreset (existing, error)) << error;
    EXPECT_EQ (p.getPresetName(), "Keep Me");
}
