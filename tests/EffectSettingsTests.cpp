/*
 * Checks the mapping from parameter identifiers to the fields of the effect settings. Tables pair
 * each identifier with a pointer to the member it should fill, and the same tables drive two
 * passes: first an untouched tree is compared with default-constructed settings, then every
 * control is set and the settings are read again. A new control needs a row in the table of its
 * type, or nothing here covers it.
 */
#include "processor/Parameters.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

using namespace corvantis;

// The plain settings the processor hands the effect block: every control
// reaches its own field, and an untouched tree reads as the default settings.
TEST (EffectSettings, EveryControlReachesItsOwnField)
{
    using Effects = BrakmoorEffects::Settings;
    using Pedals = BrakmoorPedals::Settings;
    // A pointer to member lets one loop check fields of different names. The pedal settings are a
    // nested struct, so their fields need a pointer type and tables of their own.
    struct Float { const char* id; float Effects::* field; float value; };
    struct PedalFloat { const char* id; float Pedals::* field; float value; };
    struct Switch { const char* id; bool Effects::* field; };
    struct PedalSwitch { const char* id; bool Pedals::* field; };

    // No two rows here or in the pedal table share a value, so a control wired to the wrong field
    // shows up as a mismatch. Values must lie within the parameter's range and survive its
    // rounding, because they are compared exactly later; whole numbers, halves and quarters are
    // exact as floats.
    const Float floats[] = {
        { "lowCut", &Effects::lowCut, 101.0f }, { "lowGain", &Effects::lowGain, 2.5f },
        { "midGain", &Effects::midGain, -3.5f }, { "midFreq", &Effects::midFreq, 1234.0f },
        { "midQ", &Effects::midQ, 2.25f }, { "highGain", &Effects::highGain, 4.5f },
        { "bassFreq", &Effects::bassFreq, 222.0f }, { "airFreq", &Effects::airFreq, 7777.0f },
        { "presenceFreq", &Effects::presenceFreq, 4321.0f }, { "presenceGain", &Effects::presenceGain, -5.5f },
        { "presenceQ", &Effects::presenceQ, 3.75f }, { "notchFreq", &Effects::notchFreq, 555.0f },
        { "notchDepth", &Effects::notchDepth, 7.5f }, { "notchQ", &Effects::notchQ, 12.5f },
        { "threshold", &Effects::threshold, -27.5f }, { "ratio", &Effects::ratio, 5.5f },
        { "attack", &Effects::attack, 33.5f }, { "release", &Effects::release, 444.0f },
        { "makeup", &Effects::makeup, 6.5f }, { "reverbMix", &Effects::reverbMix, 42.5f },
        { "preDelay", &Effects::preDelay, 61.5f }, { "width", &Effects::width, 71.5f },
        { "reverbLowCut", &Effects::reverbLowCut, 333.0f }, { "reverbHighCut", &Effects::reverbHighCut, 12345.0f },
    };
    const PedalFloat pedalFloats[] = {
        { "drive", &Pedals::drive, 11.5f }, { "preampTone", &Pedals::preampTone, -2.5f },
        { "preampMix", &Pedals::preampMix, 64.5f }, { "preampOutput", &Pedals::preampOutput, 3.5f },
        { "compMix", &Pedals::compMix, 57.5f }, { "doubleAmount", &Pedals::doubleAmount, 17.5f },
        { "doubleTiming", &Pedals::doubleTiming, 22.5f }, { "doubleDetune", &Pedals::doubleDetune, 9.5f },
        { "doubleWidth", &Pedals::doubleWidth, 81.5f },
    };
    const Switch switches[] = { { "eqOn", &Effects::eqOn }, { "notchOn", &Effects::notchOn },
                                { "compOn", &Effects::compOn }, { "reverbOn", &Effects::reverbOn } };
    const PedalSwitch pedalSwitches[] = { { "preampOn", &Pedals::preampOn }, { "doublerOn", &Pedals::doublerOn } };

    // The host owns the tree the parameters are built on, so it is declared first and outlives
    // them.
    corvantis::test::ParameterHost host;
    const BrakmoorParameters parameters (host.tree);

    // Untouched: the layout's defaults are the settings' defaults (to the float
    // rounding of a default stored through a skewed range).
    const Effects defaults;
    // A snapshot: the changes made further down do not reach it.
    const auto fresh = parameters.effectSettings();
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ (fresh.*f.field, defaults.*f.field) << f.id;
    for (const auto& f : pedalFloats)
        EXPECT_FLOAT_EQ (fresh.pedals.*f.field, defaults.pedals.*f.field) << f.id;
    for (const auto& s : switches)
        EXPECT_EQ (fresh.*s.field, defaults.*s.field) << s.id;
    for (const auto& s : pedalSwitches)
        EXPECT_EQ (fresh.pedals.*s.field, defaults.pedals.*s.field) << s.id;
    // The reverb type is an integer, the one setting here that fits none of the tables, so it is
    // handled by hand in both passes.
    EXPECT_EQ (fresh.reverbType, defaults.reverbType);

    // Every control set to a value of its own arrives in its own field.
    for (const auto& f : floats)
        host.set (f.id, f.value);
    for (const auto& f : pedalFloats)
        host.set (f.id, f.value);
    for (const auto& s : switches)
        host.set (s.id, 1.0f);
    for (const auto& s : pedalSwitches)
        host.set (s.id, 1.0f);
    host.set ("reverbType", 1.0f);

    // Read from the same parameters object as before, so this also shows that it follows later
    // changes to the tree.
    const auto set = parameters.effectSettings();
    // Exact this time, unlike the defaults: for example 2.25 set on midQ has to come back as 2.25.
    for (const auto& f : floats)
        EXPECT_EQ (set.*f.field, f.value) << f.id;
    for (const auto& f : pedalFloats)
        EXPECT_EQ (set.pedals.*f.field, f.value) << f.id;
    for (const auto& s : switches)
        EXPECT_TRUE (set.*s.field) << s.id;
    for (const auto& s : pedalSwitches)
        EXPECT_TRUE (set.pedals.*s.field) << s.id;
    EXPECT_EQ (set.reverbType, 1);
}
