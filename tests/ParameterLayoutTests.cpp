/*
 * Pins the processor's parameter set, so that a reordered, renamed or re-defaulted parameter fails
 * a test. A hand-written table in creation order is walked index by index against the processor's
 * own list, checking both the parameter object and the raw value in its tree. The other two tests
 * look parameters up by ID, for a few ranges and skews and for the exact choice texts. Each test
 * builds its own processor, so none depends on values another has left.
 */
#include "processor/Processor.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace
{
    // A row's position is part of the check: row i is compared with the processor's parameter i. A
    // new parameter needs its row at the index where it is created, and the count of 73 in the
    // test moves with it.
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;   // in parameter units (bool 0/1, choice index)
    };

    // Creation order, names and defaults of all 73 parameters.
    const Expected expected[] = {
        { "custom", "Use custom IR A", 0 }, { "customB", "Use custom IR B", 0 }, { "input", "Input", 0 },
        { "blend", "Dry / Wet", 100 }, { "output", "Output", 0 }, { "bypass", "Bypass", 0 },
        { "irMix", "IR A / B", 0 }, { "invertB", "Invert IR B polarity", 0 }, { "mic", "Microphone Colour", 0 },
        { "eqOn", "EQ enabled", 0 }, { "lowCut", "Low Cut", 70 }, { "lowGain", "Low Shelf", 0 },
        { "midGain", "Mid Gain", 0 }, { "midFreq", "Mid Frequency", 900 }, { "midQ", "Mid Q", 1 },
        { "highGain", "High Shelf", 0 }, { "compOn", "Compressor enabled", 0 }, { "threshold", "Threshold", -18 },
        { "ratio", "Ratio", 3 }, { "attack", "Attack", 15 }, { "release", "Release", 150 },
        { "makeup", "Makeup", 0 }, { "reverbOn", "Reverb enabled", 0 }, { "reverbMix", "Reverb Mix", 15 },
        { "preDelay", "Pre-delay", 15 }, { "width", "Reverb Width", 100 }, { "extraIR", "Guitar A", 0 },
        { "extraIRB", "Guitar B", 1 }, { "reverbType", "Reverb Space", 0 },
        { "reverbLowCut", "Reverb Low Cut", 150 }, { "reverbHighCut", "Reverb High Cut", 9000 },
        { "bOffset", "IR B Relative Timing", 0 }, { "alignOn", "IR timing enabled", 1 },
        { "preampOn", "Preamp enabled", 0 }, { "drive", "Preamp Drive", 6 }, { "preampTone", "Preamp Tone", 0 },
        { "preampMix", "Preamp Blend", 100 }, { "preampOutput", "Preamp Output", 0 },
        { "compMix", "Compressor Blend", 100 }, { "doublerOn", "Doubler enabled", 0 },
        { "doubleAmount", "Doubler Amount", 25 }, { "doubleTiming", "Doubler Timing", 16 },
        { "doubleDetune", "Doubler Detune", 6 }, { "doubleWidth", "Doubler Width", 100 },
        { "bassFreq", "Low Shelf Frequency", 120 }, { "airFreq", "High Shelf Frequency", 6000 },
        { "presenceFreq", "Mid 2 Frequency", 3200 }, { "presenceGain", "Mid 2 Gain", 0 },
        { "presenceQ", "Mid 2 Q", 1 }, { "notchOn", "Notch enabled", 0 }, { "notchFreq", "Notch Frequency", 180 },
        { "notchDepth", "Notch Depth", 12 }, { "notchQ", "Notch Q", 10 }, { "dual", "Dual guitars", 0 },
        { "mic2", "Microphone 2", 3 }, { "mic2On", "Second microphone", 0 }, { "pos1", "Mic 1 position", 0 },
        { "pos2", "Mic 2 position", 55 }, { "dist1", "Mic 1 distance", 35 }, { "dist2", "Mic 2 distance", 50 },
        { "level1", "Mic 1 level", 0 }, { "level2", "Mic 2 level", -9 }, { "pan1", "Mic 1 pan", 0 },
        { "pan2", "Mic 2 pan", 45 }, { "micAlign", "Align microphone arrivals", 1 },
        { "micFlip", "Invert microphone 2", 0 }, { "studioWidth", "Mic stereo width", 100 },
        { "early", "Studio room amount", 0 }, { "space", "Studio space", 1 },
        { "technique", "Stereo technique", 0 }, { "mic1On", "First microphone", 1 },
        { "autoPair", "Automatic factory IR polarity", 1 }, { "alignDry", "Align dry to wet", 1 },
    };

    juce::RangedAudioParameter& param (BrakmoorProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return *parameter;
    }
}

TEST (ParameterLayout, SeventyThreeParametersInOrderWithNamesAndDefaults)
{
    BrakmoorProcessor p;
    const auto& all = p.getParameters();
    // Both size checks are fatal because the loop indexes the two lists up to 72.
    ASSERT_EQ (all.size(), 73);
    ASSERT_EQ (std::size (expected), 73u);

    for (int i = 0; i < 73; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i].id) << i;
        // The 100 is the longest text accepted, more than any name in the table needs, so names
        // are compared whole.
        EXPECT_EQ (ranged->getName (100), expected[i].name) << i;
        // JUCE gives the default normalised to 0..1, while the table is in units. For mic2, with
        // nine choices on a range of 0 to 8, 0.375 converts back to 3.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected[i].defaultValue)
            << expected[i].id;
        // The tree's raw value is already in units, and a freshly built processor has to start
        // with it at the default.
        EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (expected[i].id)->load(), expected[i].defaultValue)
            << expected[i].id;
        EXPECT_EQ (ranged->getVersionHint(), 1) << expected[i].id;
        // The right side is true for every ID but technique, so technique must refuse automation
        // and the other 72 must allow it.
        EXPECT_EQ (ranged->isAutomatable(), juce::String (expected[i].id) != "technique") << expected[i].id;
    }
}

TEST (ParameterLayout, RangesIntervalsAndSkews)
{
    BrakmoorProcessor p;
    auto& offset = param (p, "bOffset");
    EXPECT_FLOAT_EQ (offset.getNormalisableRange().interval, 0.001f);
    EXPECT_FLOAT_EQ (offset.getNormalisableRange().start, -20.0f);
    EXPECT_FLOAT_EQ (offset.getNormalisableRange().end, 20.0f);

    // Skew 0.5 puts the middle of the attack control near the low end.
    auto& attack = param (p, "attack");
    EXPECT_FLOAT_EQ (attack.getNormalisableRange().start, 0.1f);
    EXPECT_FLOAT_EQ (attack.getNormalisableRange().end, 100.0f);
    // A skew of 0.5 squares the control's position: 0.5 becomes 0.25, and 0.1 + 0.25 * 99.9 gives
    // 25.075, within the 0.1 allowed.
    EXPECT_NEAR (attack.convertFrom0to1 (0.5f), 25.1f, 0.1f);

    // A skew below 1 gives low values more of the control's travel: at 0.3 the middle lies about
    // 10% up the range, at 0.5 it lies 25% up, and at 1 exactly half.
    EXPECT_FLOAT_EQ (param (p, "notchFreq").getNormalisableRange().skew, 0.3f);
    EXPECT_FLOAT_EQ (param (p, "midFreq").getNormalisableRange().skew, 0.5f);
    EXPECT_FLOAT_EQ (param (p, "input").getNormalisableRange().skew, 1.0f);
}

TEST (ParameterLayout, ChoiceTextsExactly)
{
    BrakmoorProcessor p;
    auto choices = [&p] (const char* id)
    {
        // The cast to a reference throws std::bad_cast when the ID is not a choice parameter.
        return dynamic_cast<juce::AudioParameterChoice&> (param (p, id)).choices;
    };

    const juce::String deg = juce::String::fromUTF8 ("\xc2\xb0");
    // Position matters as much as text, since the parameter's value is the index: ORTF has to stay
    // at 3, where the parameter table's test expects its enum. The runs of spaces are compared
    // too.
    const juce::StringArray techniques { juce::String ("Manual"), "X/Y   90" + deg, "A/B   40 cm",
                                         "ORTF   110" + deg + " / 17 cm", "Mid/Side", "Neck + Body",
                                         "DIN   90" + deg + " / 20 cm", "NOS   90" + deg + " / 30 cm" };
    EXPECT_EQ (choices ("technique"), techniques);
    EXPECT_EQ (choices ("mic"), juce::StringArray ({ "Original IR", "NMN U87 Ai", "AK C414 XLS", "RYR R-121",
                                                     "SHR SM57", "NMN KM184", "SCH CMC6/MK4", "CLS 4038",
                                                     "SNY C800G" }));
    EXPECT_EQ (choices ("mic2"), choices ("mic"));
    EXPECT_EQ (choices ("extraIR"),
               juce::StringArray ({ "YMH LL16", "OVT CE44", "MRT 000-10E", "MRT OM-28", "GBS J-45",
                                    "GBS Hummingbird", "GBS SJ-200", "GLD D-260ce", "CRT Gold A8", "LKW D-32CP",
                                    "TLR 414ce", "TLR 614ce" }));
    EXPECT_EQ (choices ("extraIRB"), choices ("extraIR"));
    // Eight rooms make 7 the highest index, which is where the parameter table's test expects a
    // raw 9 to end.
    EXPECT_EQ (choices ("space"), juce::StringArray ({ "Bedroom", "Wooden Room", "Studio A", "Nashville",
                                                       "Scandinavian", "Chapel", "Concert Hall", "Lo-Fi Room" }));
    EXPECT_EQ (choices ("reverbType"), juce::StringArray ({ "M7 Small Wooden Room", "M7 London Plate" }));
    EXPECT_EQ (BrakmoorProcessor::microphones(), choices ("mic"));
}
