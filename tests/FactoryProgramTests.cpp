/*
 * Checks the 64 factory programs through the processor's host-facing calls: the name list, the
 * parameters a program sets, the program index and preset identity reported afterwards, and how
 * old preset keys are brought up to date. The tests share one hand-written name table, indexed by
 * program number, and one helper that snapshots the parameters. Each test builds its own
 * processors, so no state passes between tests. Within a test the order matters: parameters are
 * disturbed first, a program is then selected, and only after that are values, name and index read
 * back.
 */
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <map>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // Collects the normalised values (0 to 1) in the processor's own parameter order, so two
    // snapshots can be compared element by element without knowing any parameter ID.
    std::vector<float> values (BrakmoorProcessor& p)
    {
        std::vector<float> v;
        for (auto* parameter : p.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }

    // The index is the program number: entry i belongs to bank i / 8 at position i % 8 + 1.
    // Program 12 gives bank 1, position 5, hence "Wooden Room 5". Two spaces separate the position
    // from the rest, and they count, because the same text follows "factory:" in preset IDs.
    // Reordering or respelling an entry changes what several tests below expect.
    const char* const expectedNames[64] = {
        "Bedroom 1  MRT 000", "Bedroom 2  GBS J45", "Bedroom 3  TLR 414", "Bedroom 4  MRT OM28",
        "Bedroom 5  GBS J45+MRT 000", "Bedroom 6  MRT 000+MRT OM28", "Bedroom 7  TLR 414+YMH LL16",
        "Bedroom 8  MRT OM28+GBS J45", "Wooden Room 1  MRT OM28", "Wooden Room 2  GLD D260",
        "Wooden Room 3  YMH LL16", "Wooden Room 4  GLD D260", "Wooden Room 5  MRT OM28+GBS J45",
        "Wooden Room 6  GLD D260+YMH LL16", "Wooden Room 7  LKW D32+MRT 000", "Wooden Room 8  GBS HB+GLD D260",
        "Studio A 1  MRT OM28", "Studio A 2  GBS SJ200", "Studio A 3  TLR 614", "Studio A 4  GBS J45",
        "Studio A 5  GBS SJ200+GBS J45", "Studio A 6  MRT OM28+TLR 614", "Studio A 7  TLR 414+MRT OM28",
        "Studio A 8  CRT A8+TLR 614", "Nashville 1  GBS J45", "Nashville 2  GBS HB", "Nashville 3  GLD D260",
        "Nashville 4  GBS SJ200", "Nashville 5  GBS J45+GBS HB", "Nashville 6  GBS SJ200+GLD D260",
        "Nashville 7  GBS HB+MRT 000", "Nashville 8  GLD D260+YMH LL16", "Scandinavian 1  TLR 414",
        "Scandinavian 2  MRT OM28", "Scandinavian 3  TLR 614", "Scandinavian 4  CRT A8",
        "Scandinavian 5  TLR 614+MRT OM28", "Scandinavian 6  LKW D32+CRT A8", "Scandinavian 7  TLR 414+MRT OM28",
        "Scandinavian 8  YMH LL16+MRT 000", "Chapel 1  MRT 000", "Chapel 2  LKW D32", "Chapel 3  MRT OM28",
        "Chapel 4  TLR 414", "Chapel 5  MRT 000+LKW D32", "Chapel 6  TLR 414+GLD D260",
        "Chapel 7  MRT OM28+TLR 614", "Chapel 8  GBS J45+TLR 614", "Concert Hall 1  GBS SJ200",
        "Concert Hall 2  GLD D260", "Concert Hall 3  LKW D32", "Concert Hall 4  TLR 614",
        "Concert Hall 5  GBS SJ200+TLR 414", "Concert Hall 6  GLD D260+MRT OM28",
        "Concert Hall 7  LKW D32+YMH LL16", "Concert Hall 8  MRT OM28+TLR 614", "Lo-Fi Room 1  OVT CE44",
        "Lo-Fi Room 2  MRT 000", "Lo-Fi Room 3  GBS J45", "Lo-Fi Room 4  YMH LL16",
        "Lo-Fi Room 5  OVT CE44+GBS J45", "Lo-Fi Room 6  GBS J45+OVT CE44", "Lo-Fi Room 7  MRT 000+CRT A8",
        "Lo-Fi Room 8  GLD D260+GBS HB",
    };
}

// The static preset list and the per-instance program names are compared with the same table, so
// the two cannot drift apart unnoticed.
TEST (FactoryProgram, SixtyFourNamesAndClamping)
{
    BrakmoorProcessor p;
    const auto names = BrakmoorProcessor::factoryPresets();
    // Asserted rather than expected, because the loop below indexes the list up to 63.
    ASSERT_EQ (names.size(), 64);
    EXPECT_EQ (p.getNumPrograms(), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (names[i], expectedNames[i]) << i;
        EXPECT_EQ (p.getProgramName (i), expectedNames[i]) << i;
    }
    // Out-of-range indices give the nearest end of the list: -5 reads as program 0 and 99 as
    // program 63.
    EXPECT_EQ (p.getProgramName (-5), "Bedroom 1  MRT 000");
    EXPECT_EQ (p.getProgramName (99), "Lo-Fi Room 8  GLD D260+GBS HB");

    // Renaming is accepted as a call but has no effect; the name stays the one in the table.
    p.changeProgramName (3, "Renamed");
    EXPECT_EQ (p.getProgramName (3), "Bedroom 4  MRT OM28");

    // Init is no factory program; the program list has no entry for none, so a
    // fresh instance reports the first.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Index 0 alone therefore does not prove that the first program was loaded; the preset name
    // and ID tell the two situations apart.
    EXPECT_EQ (p.getPresetName(), "Init");
    EXPECT_EQ (p.getPresetId(), "user:Init");
}

TEST (FactoryProgram, WorkedExamplesSetTheirParametersAndResetTheRest)
{
    struct Case
    {
        // Zero-based index, also used to look up the output trim and the expected name.
        int program;
        // Parameter ID to value in the parameter's own units, not normalised. A microphone rig
        // parameter left out of this map goes unchecked for that program.
        std::map<juce::String, float> expected;
    };

    // In these cases "space" equals the program number divided by 8, rounded down: 0 and 7 give 0,
    // 12 gives 1 and 59 gives 7.
    const Case cases[] = {
        { 0, { { "extraIR", 2 }, { "extraIRB", 1 }, { "dual", 0 }, { "irMix", 0 }, { "space", 0 }, { "early", 14 },
               { "technique", 0 }, { "mic", 6 }, { "pos1", 52 }, { "dist1", 20 }, { "pan2", 0 }, { "mic2On", 0 } } },
        { 7, { { "extraIR", 3 }, { "extraIRB", 4 }, { "dual", 1 }, { "irMix", 35 }, { "space", 0 }, { "early", 31 },
               { "technique", 2 }, { "mic", 2 }, { "mic2", 2 }, { "pos1", -40 }, { "pos2", 40 }, { "dist1", 52 },
               { "dist2", 52 }, { "level1", -1 }, { "level2", -1 }, { "pan1", -100 }, { "pan2", 100 },
               { "micAlign", 0 }, { "mic2On", 1 }, { "studioWidth", 104 } } },
        { 12, { { "extraIR", 3 }, { "extraIRB", 4 }, { "dual", 1 }, { "irMix", 40 }, { "space", 1 }, { "early", 26 },
                { "technique", 1 }, { "mic", 5 }, { "mic2", 5 }, { "pos1", 0 }, { "pos2", 0 }, { "dist1", 33 },
                { "dist2", 33 }, { "pan1", -100 }, { "pan2", 100 }, { "micAlign", 1 }, { "mic2On", 1 },
                { "studioWidth", 92 } } },
        // Position 3 of the last bank: one guitar with an X/Y pair, the largest bank shift.
        { 59, { { "extraIR", 0 }, { "dual", 0 }, { "irMix", 0 }, { "space", 7 }, { "early", 17 }, { "technique", 1 },
                { "dist1", 39 }, { "dist2", 39 }, { "studioWidth", 88 } } },
    };

    for (const auto& c : cases)
    {
        // Every program sets its own output, its trim to the dry loudness.
        auto expected = c.expected;
        // Adding the trim to the map also exempts "output" from the check against defaults further
        // down.
        expected["output"] = FactoryPrograms::outputTrim[c.program];

        // A new processor for each case, so the only leftovers are the ones set just below.
        BrakmoorProcessor p;
        // Leftovers that every program must put back to their defaults.
        for (auto [id, v] : { std::pair { "eqOn", 1.0f }, { "lowGain", 6.0f }, { "reverbOn", 1.0f }, { "reverbMix", 70.0f },
                              { "input", -6.0f }, { "compOn", 1.0f }, { "bypass", 1.0f }, { "mic2On", 1.0f },
                              { "invertB", 1.0f }, { "pan2", 30.0f }, { "level1", -20.0f } })
            setParameter (p, id, v);
        // Makes the later check for an unmodified state meaningful: the flag has to go from true
        // to false when the program is applied.
        ASSERT_TRUE (p.isModified());

        p.setCurrentProgram (c.program);

        for (const auto& [id, value] : expected)
            EXPECT_NEAR (parameterValue (p, id.toRawUTF8()), value, 1e-4) << c.program << " " << id;

        // Everything outside the microphone rig and the listed targets is back at its default.
        const juce::StringArray rig { "mic", "mic2", "pos1", "pos2", "dist1", "dist2", "level1", "level2",
                                      "pan1", "pan2", "extraIRB", "micAlign", "mic2On", "studioWidth" };
        // The reverse of the loop above: it walks the processor's parameters instead of the
        // expected map, so a parameter added later is covered without editing this test.
        for (auto* parameter : p.getParameters())
        {
            // Relies on every parameter being a RangedAudioParameter, since the result is used
            // directly for the ID.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            // Program 0 lists "pan2" and "mic2On" as 0, so their leftovers of 30 and 1 are caught
            // by the first loop; program 59 lists neither, and this condition skips them.
            if (expected.count (id) == 0 && ! rig.contains (id))
            {
                // Both sides are normalised, so they can be compared exactly, without the
                // tolerance used for values in units.
                EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << c.program << " " << id;
            }
        }

        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_EQ (p.getPresetName(), expectedNames[c.program]);
        EXPECT_EQ (p.getPresetId(), juce::String ("factory:") + expectedNames[c.program]);
        EXPECT_FALSE (p.isModified());

        // An edit after loading adds " *" to the displayed name, so program 0 reads "Bedroom 1
        // MRT 000 *", while the index is kept.
        setParameter (p, "output", -2.0f);
        EXPECT_EQ (p.getPresetName(), juce::String (expectedNames[c.program]) + " *");
        EXPECT_EQ (p.getCurrentProgram(), c.program);   // still the program the host shows

        // Choosing it again applies it again.
        p.setCurrentProgram (c.program);
        // Selecting the index that is already current must not be skipped as a no-op, or the
        // edited -2 would remain.
        EXPECT_NEAR (parameterValue (p, "output"), FactoryPrograms::outputTrim[c.program], 1e-4) << c.program;
        EXPECT_EQ (p.getPresetName(), expectedNames[c.program]);
    }
}

// The program reported as current is the one last applied, within the program
// list in every state (the VST3 program parameter's value and default come from it).
TEST (FactoryProgram, CurrentProgramIsTheLastAppliedAndAlwaysInTheList)
{
    BrakmoorProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (12);
    EXPECT_EQ (p.getCurrentProgram(), 12);
    // Saved before the edit below; the second state is saved after it, and the two differ in
    // whether "mic" still has program 12's value of 5.
    const auto intact = stateOf (p);

    setParameter (p, "mic", 2.0f);
    EXPECT_EQ (p.getCurrentProgram(), 12);
    const auto changed = stateOf (p);

    // Covers both ends and both sides beyond them: -7 becomes 0 and 200 becomes 63.
    for (const int index : { -7, 0, 63, 200 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), juce::jlimit (0, 63, index)) << index;
    }

    // Restored states come back with the program they were made from.
    struct Case { const char* what; const juce::MemoryBlock& block; bool modifiedBeforeSaving; };
    // The cases hold references to the two saved blocks, which therefore have to outlive this
    // loop.
    for (const Case& c : { Case { "intact", intact, false }, Case { "changed", changed, true } })
    {
        BrakmoorProcessor q;
        juce::String error;
        ASSERT_TRUE (q.restore (c.block.getData(), (int) c.block.getSize(), error)) << error;
        // The ID carries no modified mark, so both the intact and the edited state must report the
        // same one.
        EXPECT_EQ (q.getPresetId(), "factory:Wooden Room 5  MRT OM28+GBS J45") << c.what;
        EXPECT_EQ (q.getCurrentProgram(), 12) << c.what;
        // Compares two truth values: the edited state must come back with "mic" at 2, the intact
        // one with something else. Restoring must not reapply the program over the saved edit.
        EXPECT_EQ (parameterValue (q, "mic") == 2.0f, c.modifiedBeforeSaving) << c.what;
        // Index 12 is already current after restoring, yet selecting it has to reload the program
        // and bring "mic" back from 2 to 5.
        q.setCurrentProgram (12);
        EXPECT_EQ (q.getCurrentProgram(), 12) << c.what;
        EXPECT_FLOAT_EQ (parameterValue (q, "mic"), 5.0f) << c.what;
    }
}

TEST (FactoryProgram, ProgramsDoNotDependOnWhatCameBefore)
{
    // One instance goes up the list and the other down, so the same program is reached from
    // different neighbours: program 20 follows 19 in one and 21 in the other.
    BrakmoorProcessor forward, backward;
    std::vector<std::vector<float>> seen (64);

    for (int i = 0; i < 64; ++i)
    {
        forward.setCurrentProgram (i);
        seen[(size_t) i] = values (forward);
    }
    for (int i = 63; i >= 0; --i)
    {
        // An extra disturbance before each selection; a program that failed to set "pan2" would
        // leave 77 in the snapshot.
        setParameter (backward, "pan2", 77.0f);
        backward.setCurrentProgram (i);
        // Exact comparison of whole snapshots: a single parameter carried over from the previous
        // program fails it.
        EXPECT_EQ (values (backward), seen[(size_t) i]) << i;
    }

    // Indices outside the list are clamped.
    forward.setCurrentProgram (-4);
    EXPECT_EQ (forward.getCurrentProgram(), 0);
    EXPECT_EQ (values (forward), seen[0]);
    forward.setCurrentProgram (1000);
    EXPECT_EQ (forward.getCurrentProgram(), 63);
    EXPECT_EQ (values (forward), seen[63]);
}

// The part after the position is ignored when matching: "Studio A 3" is bank 2, position 3, so
// index 2 * 8 + 2 = 18, and both ID and name take that entry's text. A key that is already current
// still has its name replaced. A different letter case, an unknown bank or a "user:" prefix leaves
// both strings untouched.
TEST (FactoryProgram, UpdateFactoryNameMapsOldKeysByBankAndPosition)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* expectedId;
        const char* expectedName;
    };

    const Case cases[] = {
        { "factory:Studio A 3  OLD GUITAR", "old", "factory:Studio A 3  TLR 614", "Studio A 3  TLR 614" },
        { "factory:Lo-Fi Room 8  GLD D260+GBS HB", "x", "factory:Lo-Fi Room 8  GLD D260+GBS HB", "Lo-Fi Room 8  GLD D260+GBS HB" },
        { "factory:Chapel 1", "c", "factory:Chapel 1  MRT 000", "Chapel 1  MRT 000" },
        { "factory:studio A 3  TLR 614", "case", "factory:studio A 3  TLR 614", "case" },
        { "factory:Attic 1  MRT 000", "gone", "factory:Attic 1  MRT 000", "gone" },
        { "user:Studio A 3  X", "user", "user:Studio A 3  X", "user" },
    };

    for (const auto& c : cases)
    {
        // Fresh copies for each case, because the call rewrites both strings in place.
        juce::String id (c.id), name (c.name);
        BrakmoorProcessor::updateFactoryName (id, name);
        EXPECT_EQ (id, c.expectedId) << c.id;
        EXPECT_EQ (name, c.expectedName) << c.id;
    }
}
