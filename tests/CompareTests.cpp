// A/B compare in the processor: two complete settings, one live; switching and
// "copy A to B" keep the other as it was; the state keeps both (version 17), an
// older state loads as A with B equal to it, and a preset or favourite replaces
// the live setting only.

#include "processor/Processor.h"
#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    juce::File fixture (const juce::String& name)
    {
        return juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("tests/fixtures/state").getChildFile (name);
    }

    bool restoreFile (BrakmoorProcessor& p, const juce::String& name)
    {
        juce::MemoryBlock bytes;
        juce::String error;
        return fixture (name).loadFileAsData (bytes) && p.restore (bytes.getData(), (int) bytes.getSize(), error);
    }
}

TEST (Compare, SwitchingKeepsBothSettingsWhole)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.setCurrentProgram (22);
    setParameter (p, "drive", 7.5f);
    juce::String error;
    ASSERT_TRUE (p.importIR (folder.write ("A body.wav", makeImpulseWav()), error, 0)) << error;
    EXPECT_EQ (p.getCompareSlot(), 0);
    EXPECT_FALSE (p.compareSettingsDiffer());

    p.selectCompareSlot (1);   // B starts as a copy of A
    EXPECT_EQ (p.getCompareSlot(), 1);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 7.5f);
    p.setCurrentProgram (40);
    setParameter (p, "ratio", 8.0f);
    EXPECT_TRUE (p.compareSettingsDiffer());

    p.selectCompareSlot (0);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 7.5f);
    EXPECT_TRUE (p.typedParameters().customA.get());
    EXPECT_TRUE (p.hasCustomIR (0));
    EXPECT_EQ (p.getPresetName(), "Studio A 7  TLR 414+MRT OM28");
    p.selectCompareSlot (1);
    EXPECT_FLOAT_EQ (parameterValue (p, "ratio"), 8.0f);
    EXPECT_FALSE (p.typedParameters().customA.get());
    EXPECT_EQ (p.getPresetName(), "Chapel 1  MRT 000");

    // "copy A to B" from B: B becomes A; from A: B becomes the live A.
    p.copyAToB();
    EXPECT_EQ (p.getCompareSlot(), 1);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 7.5f);
    EXPECT_FALSE (p.compareSettingsDiffer());
    p.selectCompareSlot (0);
    setParameter (p, "makeup", 6.0f);
    p.copyAToB();
    p.selectCompareSlot (1);
    EXPECT_FLOAT_EQ (parameterValue (p, "makeup"), 6.0f);
}

TEST (Compare, TheStateKeepsBothAndOlderStatesLoadAsAWithBEqual)
{
    BrakmoorProcessor p;
    ASSERT_TRUE (restoreFile (p, "version-17.state"));
    EXPECT_EQ (p.getCompareSlot(), 1);
    EXPECT_EQ (p.getPresetName(), "Chapel 1  MRT 000");
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 3.0f);
    EXPECT_EQ (p.typedParameters().space.index(), 5);
    EXPECT_TRUE (p.compareSettingsDiffer());
    p.selectCompareSlot (0);
    EXPECT_EQ (p.getPresetName(), "Evening Session");
    EXPECT_FLOAT_EQ (parameterValue (p, "input"), -3.5f);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 7.5f);
    EXPECT_TRUE (p.typedParameters().customA.get());
    EXPECT_TRUE (p.typedParameters().customB.get());

    for (const char* older : { "version-16.state", "version-13.state", "version-0.state" })
    {
        SCOPED_TRACE (older);
        BrakmoorProcessor q;
        q.selectCompareSlot (1);
        ASSERT_TRUE (restoreFile (q, older));
        EXPECT_EQ (q.getCompareSlot(), 0);
        EXPECT_FALSE (q.compareSettingsDiffer());
        juce::MemoryBlock a;
        q.getSettingInformation (a);
        q.selectCompareSlot (1);
        juce::MemoryBlock b;
        q.getSettingInformation (b);
        EXPECT_TRUE (a == b);
    }

    // A broken other setting refuses the whole block, and nothing changes.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (fixture ("version-17.state").loadFileAsData (bytes));
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    ASSERT_NE (xml, nullptr);
    auto* other = xml->getChildByName ("COMPARE")->getChildByName ("BRAKMOOR");
    ASSERT_NE (other, nullptr);
    other->getChildByName ("PARAM")->setAttribute ("value", "nan");
    juce::MemoryBlock broken;
    juce::AudioProcessor::copyXmlToBinary (*xml, broken);
    BrakmoorProcessor r;
    setParameter (r, "drive", 5.0f);
    juce::String error;
    EXPECT_FALSE (r.restore (broken.getData(), (int) broken.getSize(), error));
    EXPECT_EQ (error, "Preset has an invalid parameter.");
    EXPECT_FLOAT_EQ (parameterValue (r, "drive"), 5.0f);
}

// A preset file holds the live setting alone, and loading one replaces only the live setting.
TEST (Compare, PresetsHoldAndReplaceTheLiveSettingOnly)
{
    TempFolder folder;
    BrakmoorProcessor p;
    setParameter (p, "drive", 4.0f);
    p.selectCompareSlot (1);
    setParameter (p, "drive", 11.0f);
    const auto file = folder.file ("B only.brakmoor");
    juce::String error;
    ASSERT_TRUE (p.savePreset (file, error)) << error;
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    EXPECT_EQ (savedXml->getChildByName ("COMPARE"), nullptr);

    p.selectCompareSlot (0);
    ASSERT_TRUE (p.loadPreset (file, error)) << error;
    EXPECT_EQ (p.getCompareSlot(), 0);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 11.0f);
    p.selectCompareSlot (1);
    EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 11.0f);   // B as it was
    p.selectCompareSlot (0);
    EXPECT_EQ (p.getPresetName(), "B only");
}
