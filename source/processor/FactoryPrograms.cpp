/*
 * Holds the factory programs as compact tables and expands a program number into a display name or
 * a list of parameter values. Number p splits into bank p / 8, which is also the studio space, and
 * position p % 8, which decides how many guitars and microphones are used. Names and targets read
 * the same rows, so an edit to a row changes both together.
 */
#include "processor/FactoryPrograms.h"

#include "dsp/StereoRig.h"
#include "processor/Choices.h"

namespace corvantis
{

// Columns 0-7 and 8-11 index shortNames, 12-19 hold the voicing and 20 the room base. Program 4
// (bank 0, position 4) reads guitar 4 from column 4, guitar 2 from column 8 and technique 4 from
// column 16.
const int FactoryPrograms::banks[numBanks][21] = {
    { 2, 4, 10, 3, 4, 2, 10, 3,    2, 3, 0, 4,     6, 3, 5, 1, 4, 5, 3, 2,  21 },
    { 3, 7, 0, 7, 3, 7, 9, 5,      4, 0, 2, 7,     5, 1, 6, 5, 1, 3, 4, 2,  24 },
    { 3, 6, 11, 4, 6, 3, 10, 8,    4, 11, 3, 11,   1, 2, 8, 3, 5, 1, 2, 4,  20 },
    { 4, 5, 7, 6, 4, 6, 5, 7,      5, 7, 2, 0,     1, 3, 4, 5, 4, 2, 1, 3,  25 },
    { 10, 3, 11, 8, 11, 9, 10, 0,  3, 8, 3, 2,     6, 5, 8, 3, 1, 5, 2, 4,  22 },
    { 2, 9, 3, 10, 2, 10, 3, 4,    9, 7, 11, 11,   6, 7, 1, 4, 3, 1, 5, 2,  27 },
    { 6, 7, 9, 11, 6, 7, 9, 3,     10, 3, 0, 11,   2, 1, 5, 2, 5, 4, 1, 3,  24 },
    { 1, 2, 4, 0, 1, 4, 2, 7,      4, 1, 8, 5,     4, 7, 3, 1, 4, 5, 3, 2,  17 },
};

const int FactoryPrograms::abMix[4] = { 40, 28, 47, 35 };
// Added to column 20 of the bank: bank 0 with its base of 21 runs from 14 at position 0 to 31 at
// position 7.
const int FactoryPrograms::roomOffset[8] = { -7, -3, 1, 0, 2, 4, 7, 10 };
const int FactoryPrograms::mic1Position[3] = { 52, -26, 79 };
const int FactoryPrograms::mic1Distance[3] = { 20, 32, 49 };

// One line per bank, indexed by the whole program number. A trim fits only its own program's
// sound, so changing a row in banks calls for new trims here.
const float FactoryPrograms::outputTrim[numPrograms] = {
    -5.7f, -5.0f, -2.5f, -2.2f, -0.1f, 3.0f, 1.8f, 1.9f,
    -5.7f, -3.5f, -2.5f, 1.2f, -0.2f, 0.3f, 0.1f, 2.9f,
    -5.6f, -3.4f, -1.9f, -0.7f, 1.8f, -0.4f, 1.2f, 0.2f,
    -4.7f, -3.4f, -3.4f, 1.3f, 0.9f, 1.4f, 0.7f, 0.3f,
    -5.4f, -3.6f, -1.9f, -1.2f, 0.8f, 2.6f, 1.2f, -0.1f,
    -5.4f, -4.3f, -3.0f, -2.0f, 1.0f, -0.6f, 3.0f, 1.9f,
    -5.1f, -3.3f, -1.7f, 1.7f, 2.9f, -0.1f, -1.0f, 0.7f,
    -6.6f, -4.5f, -2.4f, -1.7f, 0.2f, 1.9f, 0.6f, 1.9f,
};

const char* const FactoryPrograms::shortNames[12] = {
    "YMH LL16", "OVT CE44", "MRT 000", "MRT OM28", "GBS J45", "GBS HB",
    "GBS SJ200", "GLD D260", "CRT A8", "LKW D32", "TLR 414", "TLR 614"
};

namespace
{
    // One bank per studio space, named after it.
    juce::StringArray buildNames()
    {
        const auto spaceNames = BrakmoorChoices::spaces();
        juce::StringArray list;
        for (int p = 0; p < FactoryPrograms::numPrograms; ++p)
        {
            const int b = p / FactoryPrograms::bankSize;
            const int c = p % FactoryPrograms::bankSize;
            const auto& row = FactoryPrograms::banks[b];

            juce::String name;
            name << spaceNames[b] << " " << (c + 1) << "  " << FactoryPrograms::shortNames[row[c]];
            // Positions 4-7 find their second guitar in columns 8-11, hence 8 + c - 4.
            if (c >= 4)
                name << "+" << FactoryPrograms::shortNames[row[8 + c - 4]];
            list.add (name);
        }
        return list;
    }
}

const juce::StringArray& FactoryPrograms::names()
{
    static const juce::StringArray list = buildNames();
    return list;
}

juce::String FactoryPrograms::name (int program)
{
    return names()[juce::jlimit (0, numPrograms - 1, program)];
}

std::vector<FactoryPrograms::Target> FactoryPrograms::targets (int program)
{
    // Numbers out of range are clamped as in name(), so both describe the same program: -1 gives 0
    // and 64 gives 63.
    const int p = juce::jlimit (0, numPrograms - 1, program);
    const int b = p / bankSize;
    const int c = p % bankSize;
    const auto& row = banks[b];
    const bool twoGuitars = c >= 4;

    std::vector<Target> t;
    t.reserve (25);

    t.push_back ({ "extraIR", (float) row[c] });
    t.push_back ({ "extraIRB", twoGuitars ? (float) row[8 + c - 4] : 1.0f });
    t.push_back ({ "dual", twoGuitars ? 1.0f : 0.0f });
    t.push_back ({ "irMix", twoGuitars ? (float) abMix[c - 4] : 0.0f });
    t.push_back ({ "space", (float) b });
    t.push_back ({ "early", (float) (row[20] + roomOffset[c]) });
    t.push_back ({ "output", outputTrim[p] });

    // For positions 0-2 the same column holds a microphone, so it must not be read as a technique.
    // For positions 3-7 it must not be 0, because the single-microphone branch below indexes
    // arrays of three entries.
    const int technique = c >= 3 ? row[12 + c] : 0;
    t.push_back ({ "technique", (float) technique });

    if (technique != 0)
    {
        const auto& setup = StereoRig::setups[juce::jlimit (0, StereoRig::numSetups - 1, technique)];
        // Moves both microphones by the same amount, from -3 in bank 0 to +4 in bank 7, so banks
        // sharing a technique still differ.
        const float bankShift = (float) (b - 3);

        t.push_back ({ "mic2On", 1.0f });
        t.push_back ({ "micAlign", setup.align ? 1.0f : 0.0f });
        t.push_back ({ "studioWidth", (float) (76 + 4 * c) });
        t.push_back ({ "mic", (float) setup.mic1 });
        t.push_back ({ "pos1", setup.pos1 });
        t.push_back ({ "level1", setup.level1 });
        t.push_back ({ "pan1", setup.pan1 });
        t.push_back ({ "dist1", setup.dist1 + bankShift });
        t.push_back ({ "mic2", (float) setup.mic2 });
        t.push_back ({ "pos2", setup.pos2 });
        t.push_back ({ "level2", setup.level2 });
        t.push_back ({ "pan2", setup.pan2 });
        t.push_back ({ "dist2", setup.dist2 + bankShift });
    }
    else
    {
        t.push_back ({ "mic", (float) row[12 + c] });
        t.push_back ({ "pos1", (float) mic1Position[c] });
        t.push_back ({ "dist1", (float) (mic1Distance[c] + b) });
        t.push_back ({ "pan2", 0.0f });
    }

    return t;
}

} // namespace corvantis
