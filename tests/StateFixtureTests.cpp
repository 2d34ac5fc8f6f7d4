#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvantis;

using namespace corvantis::test;

// State blocks and preset files as older versions (and this one) wrote them,
// committed under tests/fixtures/state: every run restores each through the
// processor and checks what it must give.
namespace
{
    // Built from the source directory macro, so the tests find the files from any working
    // directory.
    juce::File fixture (const juce::String& name)
    {
        return juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("tests/fixtures/state").getChildFile (name);
    }

    // A file that cannot be read records a failure and gives an empty block, so callers carry on
    // with no bytes.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes;
    }

    // A processor away from its defaults, so a restore that merges instead of replacing shows.
    void moveAway (BrakmoorProcessor& p)
    {
        p.setCurrentProgram (9);
        // None of the listed early values is 55, and ratio is listed nowhere, so it is covered by
        // the check against defaults.
        setParameter (p, "early", 55.0f);
        setParameter (p, "ratio", 8.0f);
    }

    // Restores a state block, or loads a preset file, as the host or the editor would.
    bool load (BrakmoorProcessor& p, const juce::File& file, juce::String& error)
    {
        // The extension picks the route. A preset goes in as a file, because its path can supply
        // the preset key; anything else is passed as raw bytes.
        if (file.hasFileExtension ("brakmoor"))
            return p.loadPreset (file, error);
        const auto bytes = bytesOf (file);
        return p.restore (bytes.getData(), (int) bytes.getSize(), error);
    }

    // Shared by the version 16 block and the Evening Session preset, which must restore to the
    // same identity.
    const char* const currentKey = "user:23c8a82e6cf546108b20e0fde35ae33e";

    // The block the writer gives for a stored block of this version: the same
    // bytes, and after the stored parameters those added since (at the end of
    // the layout, by the rule for new parameters), at their defaults.
    juce::MemoryBlock withParametersAddedSince (const juce::MemoryBlock& stored)
    {
        // The binary XML form: "VC2!", the size of the text, the text and a terminating zero.
        const auto text = juce::String::fromUTF8 ((const char*) stored.getData() + 8, (int) stored.getSize() - 9);
        juce::String added;
        BrakmoorProcessor fresh;
        for (auto* parameter : fresh.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (! text.contains ("<PARAM id=\"" + ranged->getParameterID() + "\""))
                added << "<PARAM id=\"" << ranged->getParameterID() << "\" value=\""
                      << juce::String (ranged->convertFrom0to1 (ranged->getDefaultValue()), 1) << "\"/>";
        }
        const auto extended = text.replace ("</BRAKMOOR>", added + "</BRAKMOOR>");

        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) extended.getNumBytesAsUTF8());
        out.write (extended.toRawUTF8(), extended.getNumBytesAsUTF8() + 1);
        return out.getMemoryBlock();
    }
}

TEST (StateFixtures, EveryStoredFormRestoresToItsExpectedState)
{
    struct Expected
    {
        const char* file;
        std::vector<std::pair<const char*, float>> values;
        bool othersAtDefault;          // every parameter not listed holds its default
        const char* name;
        const char* id;                // nullptr: the legacy key of the file's path
        int program;                   // as the rewritten block stores it
        const char* customName[2];
        const char* customWav[2];      // fixture WAV the slot must hold, nullptr for none
    };

    const Expected cases[] = {
        { "version-0.state",
          { { "input", -2.0f }, { "extraIR", 11.0f }, { "extraIRB", 2.0f }, { "dual", 0.0f }, { "autoPair", 0.0f },
            { "bOffset", 1.5f }, { "reverbType", 0.0f }, { "space", 2.0f }, { "mic", 4.0f }, { "early", 30.0f } },
          true, "Fingerpicked", "user:Fingerpicked", 3, { "", "" }, { nullptr, nullptr } },
        { "version-11.state",
          { { "extraIR", 6.0f }, { "extraIRB", 11.0f }, { "irMix", 47.0f }, { "dual", 1.0f }, { "invertB", 1.0f },
            { "autoPair", 0.0f }, { "space", 6.0f }, { "early", 28.0f }, { "reverbType", 1.0f }, { "reverbOn", 1.0f } },
          true, "Concert Hall 5  GBS SJ200+TLR 414", "factory:Concert Hall 5  GBS SJ200+TLR 414", 52,
          { "", "" }, { nullptr, nullptr } },
        { "version-13.state",
          { { "input", 24.0f }, { "custom", 1.0f }, { "customB", 0.0f }, { "extraIR", 7.0f }, { "extraIRB", 7.0f },
            { "irMix", 20.0f }, { "dual", 0.0f }, { "invertB", 1.0f }, { "autoPair", 1.0f }, { "space", 2.0f },
            { "early", 12.0f }, { "reverbType", 0.0f } },
          true, "Spruce Top", "user:5f0c2e6a9b1d4c7e8a3f6b2d1e9c0a74", 0,
          { "Spruce Top.wav", "" }, { "body-a.wav", nullptr } },
        { "version-14.state",
          { { "extraIR", 5.0f }, { "extraIRB", 0.0f }, { "irMix", 35.0f }, { "dual", 1.0f }, { "space", 2.0f },
            { "reverbType", 1.0f }, { "reverbOn", 1.0f }, { "early", 40.0f }, { "autoPair", 1.0f } },
          true, "Plate Strum", "user:9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a", 12, { "", "" }, { nullptr, nullptr } },
        { "version-16.state",
          { { "extraIR", 10.0f }, { "extraIRB", 3.0f }, { "dual", 1.0f }, { "irMix", 47.0f }, { "space", 2.0f },
            { "technique", 2.0f }, { "input", -3.5f }, { "output", -2.0f }, { "lowCut", 95.0f }, { "reverbOn", 1.0f },
            { "threshold", -24.0f }, { "pan1", -40.0f }, { "drive", 7.5f }, { "custom", 1.0f }, { "customB", 1.0f },
            { "alignDry", 1.0f } },   // added since: at its default
          false, "Evening Session", currentKey, 22, { "body-a.wav", "body-b.wav" }, { "body-a.wav", "body-b.wav" } },
        { "Old Favourite.brakmoor",
          { { "extraIR", 4.0f }, { "extraIRB", 1.0f }, { "space", 2.0f }, { "drive", 9.0f }, { "dual", 0.0f },
            { "autoPair", 1.0f } },
          true, "Old Favourite", nullptr, 7, { "", "" }, { nullptr, nullptr } },
        { "Evening Session.brakmoor",
          { { "extraIR", 10.0f }, { "input", -3.5f }, { "output", 0.0f }, { "drive", 7.5f }, { "custom", 1.0f },
            { "alignDry", 1.0f } },
          false, "Evening Session", currentKey, 22, { "body-a.wav", "body-b.wav" }, { "body-a.wav", "body-b.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = fixture (c.file);
        ASSERT_TRUE (file.existsAsFile());

        BrakmoorProcessor p;
        moveAway (p);
        juce::String error;
        ASSERT_TRUE (load (p, file, error)) << error;

        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            std::optional<float> expected;
            for (const auto& [listed, value] : c.values)
                if (id == listed)
                    expected = value;
            if (! expected && c.othersAtDefault)
                expected = ranged->convertFrom0to1 (ranged->getDefaultValue());
            if (expected)
            {
                EXPECT_NEAR (parameterValue (p, id.toRawUTF8()), *expected, 1e-4) << id;
            }
        }

        EXPECT_EQ (p.getPresetName(), c.name);
        const auto legacy = "user:legacy:" + juce::String::toHexString (file.getFullPathName().hashCode64());
        EXPECT_EQ (p.getPresetId(), c.id != nullptr ? juce::String (c.id) : legacy);
        EXPECT_FALSE (p.isModified());

        const auto written = xmlOf (stateOf (p));
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getIntAttribute ("version"), 17);
        EXPECT_EQ (written->getIntAttribute ("program"), c.program);

        const char* const wavAttributes[2] = { "customWav", "customWavB" };
        const char* const nameAttributes[2] = { "customName", "customNameB" };
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (p.hasCustomIR (i), c.customWav[i] != nullptr) << i;
            EXPECT_EQ (written->getStringAttribute (nameAttributes[i]), c.customName[i]) << i;
            juce::MemoryBlock embedded;
            ASSERT_TRUE (embedded.fromBase64Encoding (written->getStringAttribute (wavAttributes[i]))) << i;
            EXPECT_TRUE (embedded == (c.customWav[i] != nullptr ? bytesOf (fixture (c.customWav[i])) : juce::MemoryBlock()))
                << "embedded WAV " << i;
        }
    }
}

// Hosts and preset files keep these bytes: the same state must give the same
// block, from a fresh instance and after restoring what this version wrote
// (with the parameters added since written at their defaults).
TEST (StateFixtures, TheWriterGivesTheStoredBytesForTheSameState)
{
    struct Case
    {
        const char* file;
        bool restoreFirst;
    };
    const Case cases[] = { { "init-17.state", false }, { "version-17.state", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = fixture (c.file);
        const auto stored = withParametersAddedSince (bytesOf (file));
        ASSERT_GT (stored.getSize(), 8u);

        BrakmoorProcessor p;
        if (c.restoreFirst)
        {
            moveAway (p);
            juce::String error;
            ASSERT_TRUE (load (p, file, error)) << error;
        }

        const auto written = stateOf (p);
        EXPECT_EQ (written.getSize(), stored.getSize());
        EXPECT_TRUE (written == stored) << "first difference at byte " << [&] {
            const auto n = std::min (written.getSize(), stored.getSize());
            size_t i = 0;
            while (i < n && written[i] == stored[i])
                ++i;
            return i;
        }();
    }
}
