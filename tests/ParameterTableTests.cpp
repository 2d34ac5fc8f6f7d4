/*
 * Checks the typed parameter table laid over the JUCE value tree: its handles match the layout in
 * order, ID and kind, wrong bindings stop the program, values come out in units or as clamped
 * enums, and the settings structs carry the right parameters. Tests that read through a table
 * build it over a ParameterHost's tree first, then move values in the host and read them back. The
 * table's reads must therefore follow changes made after its construction.
 */
#include "processor/Parameters.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvantis;

using corvantis::test::ParameterHost;
using Kind = BrakmoorParameters::Kind;

namespace
{
    // Derives the kind from the JUCE class alone, as evidence independent of the handle's own
    // kind(). What is neither bool nor choice is expected to be a float; another type records a
    // failure but still returns floating, so the caller goes on.
    Kind kindOf (juce::AudioProcessorParameter* p)
    {
        if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
            return Kind::boolean;
        if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
            return Kind::choice;
        EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
        return Kind::floating;
    }

    // Moves every parameter away from its default, each to a different place in its
    // range, so a field filled from the wrong parameter cannot read the right value.
    void spreadEveryParameter (ParameterHost& host)
    {
        const auto& all = host.getParameters();
        // Parameters other than bools step by 0.071 and wrap: index 12 gets 0.982, index 13 gets
        // 0.053. As 71 and 1000 share no factor, no place comes twice among the 73.
        for (int i = 0; i < all.size(); ++i)
        {
            auto* p = all[i];
            // A bool has only two places, so it is flipped from its default. The notifying setter
            // is needed because the tree's raw values follow a parameter through its listeners.
            if (kindOf (p) == Kind::boolean)
                p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
            else
                p->setValueNotifyingHost (std::fmod (0.13f + 0.071f * (float) i, 1.0f));
        }
    }

    float treeValue (ParameterHost& host, const char* id)
    {
        auto* raw = host.tree.getRawParameterValue (id);
        EXPECT_NE (raw, nullptr) << id;
        // A missing ID has already failed above; returning a number lets the remaining fields
        // still be compared.
        return raw != nullptr ? raw->load() : -12345.0f;
    }

    // Ties an ID to one member of a settings struct. Exactly one of number and flag is set, the
    // other being nullptr, and a non-null number means the field is read as a float.
    template <typename Settings>
    struct Field
    {
        const char* id;
        float Settings::*number;
        bool Settings::*flag;
    };

    // Every float and bool field of a block's settings against the tree's value of its ID.
    template <typename Settings>
    void expectFields (ParameterHost& host, const Settings& s, std::initializer_list<Field<Settings>> fields)
    {
        for (const auto& f : fields)
        {
            // Floats are compared exactly, because a field is to hold the very value in the tree;
            // a bool is that value cut at 0.5.
            const float expected = treeValue (host, f.id);
            if (f.number != nullptr)
                EXPECT_EQ (s.*(f.number), expected) << f.id;
            else
                EXPECT_EQ (s.*(f.flag), expected > 0.5f) << f.id;
        }
    }
}

TEST (ParameterTable, CoversEveryParameterOfTheLayoutWithItsKind)
{
    ParameterHost host;
    const BrakmoorParameters table (host.tree);

    std::vector<const BrakmoorParameters::Handle*> handles;
    // forEach has to visit the handles in layout order, as the loop below pairs them by index. The
    // pointers stay valid because the table outlives them.
    table.forEach ([&] (const BrakmoorParameters::Handle& h) { handles.push_back (&h); });

    const auto& layout = host.getParameters();
    ASSERT_EQ (handles.size(), (size_t) layout.size());
    ASSERT_EQ (layout.size(), 73);

    for (int i = 0; i < layout.size(); ++i)
    {
        auto* expected = dynamic_cast<juce::RangedAudioParameter*> (layout[i]);
        ASSERT_NE (expected, nullptr);
        const auto& h = *handles[(size_t) i];
        SCOPED_TRACE (expected->paramID.toStdString());

        EXPECT_EQ (h.id(), expected->paramID);
        EXPECT_EQ (&h.parameter(), expected);
        EXPECT_EQ (h.kind(), kindOf (expected));

        // Bound to the live value, not a copy taken at construction.
        const float moved = expected->convertFrom0to1 (0.75f);
        // Writes the tree's atomic directly and leaves the parameter object where it was, so the
        // check is on that atomic.
        host.tree.getRawParameterValue (expected->paramID)->store (moved);
        EXPECT_EQ (h.raw(), moved);
    }
}

TEST (ParameterTable, AWrongIdOrKindIsNeverReadAsZero)
{
    // Re-runs the test binary for each death check instead of carrying on in a bare fork, which
    // would copy only the calling thread.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    ParameterHost host;

    // The matching pair must be found, so that the nulls below can be put down to the ID or the
    // kind.
    EXPECT_NE (BrakmoorParameters::find (host.tree, "lowCut", Kind::floating), nullptr);
    EXPECT_EQ (BrakmoorParameters::find (host.tree, "lowcut", Kind::floating), nullptr);
    EXPECT_EQ (BrakmoorParameters::find (host.tree, "lowCut", Kind::boolean), nullptr);
    EXPECT_EQ (BrakmoorParameters::find (host.tree, "technique", Kind::floating), nullptr);
    EXPECT_EQ (BrakmoorParameters::find (host.tree, "", Kind::choice), nullptr);

    // Binding a handle to a misspelt or mistyped ID stops the program at once.
    EXPECT_DEATH (BrakmoorParameters::Float (host.tree, "lowcut"), "float parameter \"lowcut\"");
    // The second argument is a pattern for the child's error output, which names the kind asked
    // for, not the one the parameter has.
    EXPECT_DEATH (BrakmoorParameters::Bool (host.tree, "lowCut"), "bool parameter \"lowCut\"");
    EXPECT_DEATH (BrakmoorParameters::Choice<int> (host.tree, "eqOn"), "choice parameter \"eqOn\"");
}

TEST (ParameterTable, ValuesInTheirOwnUnitsAndChoicesAsClampedEnums)
{
    ParameterHost host;
    const BrakmoorParameters table (host.tree);

    host.set ("lowCut", 123.0f);
    host.set ("eqOn", 0.4f);
    EXPECT_EQ (table.lowCut.get(), 123.0f);
    EXPECT_FALSE (table.eqOn.get());
    host.set ("eqOn", 0.6f);
    EXPECT_TRUE (table.eqOn.get());

    struct Case
    {
        float raw;
        StereoRig::Technique technique;
    };
    // Truncated toward zero and kept inside the list.
    for (const auto& c : { Case { 3.0f, StereoRig::Technique::ortf }, Case { 4.9f, StereoRig::Technique::midSide },
                           Case { 99.0f, StereoRig::Technique::nos }, Case { -3.0f, StereoRig::Technique::manual } })
    {
        // With eight techniques the last index is 7: 4.9 becomes 4, where rounding would give 5,
        // 99 becomes 7 and -3 becomes 0.
        host.set ("technique", c.raw);
        EXPECT_EQ (table.technique.get(), c.technique) << c.raw;
    }

    host.set ("mic2", 2.0f);
    EXPECT_EQ (table.mic2Model.get(), StereoRig::Microphone::c414);
    host.set ("mic2", 20.0f);
    // Nine models are offered, so 20 is held at index 8.
    EXPECT_EQ (table.mic2Model.get(), StereoRig::Microphone::c800g);   // the rig's omni capsule is not a choice
    host.set ("space", 9.0f);
    EXPECT_EQ (table.space.index(), 7);
    EXPECT_EQ (table.guitarA.size(), 12);
}

TEST (ParameterTable, BlockSettingsCarryEachParameterTheyRead)
{
    ParameterHost host;
    const BrakmoorParameters table (host.tree);
    // Has to run before the settings are taken, since their fields are plain values that do not
    // follow later changes.
    spreadEveryParameter (host);

    using St = BrakmoorStudio::Settings;
    const auto studio = table.studioSettings();
    expectFields<St> (host, studio, {
        { "pos1", &St::pos1, nullptr }, { "dist1", &St::dist1, nullptr }, { "level1", &St::level1, nullptr },
        { "pan1", &St::pan1, nullptr }, { "pos2", &St::pos2, nullptr }, { "dist2", &St::dist2, nullptr },
        { "level2", &St::level2, nullptr }, { "pan2", &St::pan2, nullptr },
        { "studioWidth", &St::studioWidth, nullptr }, { "early", &St::early, nullptr },
        { "mic1On", nullptr, &St::mic1On }, { "mic2On", nullptr, &St::mic2On },
        { "micAlign", nullptr, &St::micAlign }, { "micFlip", nullptr, &St::micFlip } });
    // The cast to int drops a fraction just as the table does, and the spread values lie inside
    // the lists, so clamping plays no part.
    EXPECT_EQ ((int) studio.technique, (int) treeValue (host, "technique"));
    EXPECT_EQ ((int) studio.mic, (int) treeValue (host, "mic"));
    EXPECT_EQ ((int) studio.mic2, (int) treeValue (host, "mic2"));

    using Ef = BrakmoorEffects::Settings;
    const auto effects = table.effectSettings();
    expectFields<Ef> (host, effects, {
        { "eqOn", nullptr, &Ef::eqOn }, { "lowCut", &Ef::lowCut, nullptr }, { "lowGain", &Ef::lowGain, nullptr },
        { "bassFreq", &Ef::bassFreq, nullptr }, { "midGain", &Ef::midGain, nullptr },
        { "midFreq", &Ef::midFreq, nullptr }, { "midQ", &Ef::midQ, nullptr },
        { "presenceGain", &Ef::presenceGain, nullptr }, { "presenceFreq", &Ef::presenceFreq, nullptr },
        { "presenceQ", &Ef::presenceQ, nullptr }, { "highGain", &Ef::highGain, nullptr },
        { "airFreq", &Ef::airFreq, nullptr }, { "notchOn", nullptr, &Ef::notchOn },
        { "notchFreq", &Ef::notchFreq, nullptr }, { "notchDepth", &Ef::notchDepth, nullptr },
        { "notchQ", &Ef::notchQ, nullptr }, { "compOn", nullptr, &Ef::compOn },
        { "threshold", &Ef::threshold, nullptr }, { "ratio", &Ef::ratio, nullptr },
        { "attack", &Ef::attack, nullptr }, { "release", &Ef::release, nullptr },
        { "makeup", &Ef::makeup, nullptr }, { "reverbOn", nullptr, &Ef::reverbOn },
        { "reverbMix", &Ef::reverbMix, nullptr }, { "preDelay", &Ef::preDelay, nullptr },
        { "width", &Ef::width, nullptr }, { "reverbLowCut", &Ef::reverbLowCut, nullptr },
        { "reverbHighCut", &Ef::reverbHighCut, nullptr } });
    EXPECT_EQ (effects.reverbType, (int) treeValue (host, "reverbType"));

    using Pd = BrakmoorPedals::Settings;
    // The pedal settings travel inside the effect settings. compMix is among them, although the
    // compressor's other controls are fields of the effects.
    expectFields<Pd> (host, effects.pedals, {
        { "preampOn", nullptr, &Pd::preampOn }, { "drive", &Pd::drive, nullptr },
        { "preampTone", &Pd::preampTone, nullptr }, { "preampMix", &Pd::preampMix, nullptr },
        { "preampOutput", &Pd::preampOutput, nullptr }, { "compMix", &Pd::compMix, nullptr },
        { "doublerOn", nullptr, &Pd::doublerOn }, { "doubleAmount", &Pd::doubleAmount, nullptr },
        { "doubleTiming", &Pd::doubleTiming, nullptr }, { "doubleDetune", &Pd::doubleDetune, nullptr },
        { "doubleWidth", &Pd::doubleWidth, nullptr } });
}
