/*
 * Holds the guitar names and their pairwise polarity masks, both indexed by the same guitar
 * number, so reordering guitars means permuting the mask entries and the bits inside each mask.
 */
#include "processor/ImpulseLibrary.h"

namespace corvantis
{

const BrakmoorLibrary::Entry BrakmoorLibrary::guitars[BrakmoorLibrary::numGuitars] = {
    { "YMH LL16" },    { "OVT CE44" },        { "MRT 000-10E" }, { "MRT OM-28" },
    { "GBS J-45" },    { "GBS Hummingbird" }, { "GBS SJ-200" },  { "GLD D-260ce" },
    { "CRT Gold A8" }, { "LKW D-32CP" },      { "TLR 414ce" },   { "TLR 614ce" },
};

juce::StringArray BrakmoorLibrary::choices()
{
    juce::StringArray names;
    for (const auto& guitar : guitars)
        names.add (guitar.name);
    return names;
}

// Entry 0 is 260 = 256 + 4, bits 8 and 2, so guitars 2 and 8 are inverted against guitar 0.
const std::uint32_t FactoryPairs::inverted[BrakmoorLibrary::numGuitars] = {
    260, 3072, 3801, 36, 260, 1032, 260, 260, 721, 260, 38, 6,
};

} // namespace corvantis
