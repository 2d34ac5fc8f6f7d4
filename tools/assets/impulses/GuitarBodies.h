#pragma once

#include "DspKit.h"
#include "Recipe.h"

#include <cstdint>
#include <vector>

namespace corvantis
{

// Guitar body impulses: a modal body model (air, top, back and dipole modes,
// higher plate modes, a dense statistical region) behind an onset made of narrow
// frequency bands.
//
// The band pulses are the same for every guitar; only their gains differ. The
// factory pair table says which pairs are inverted; it cannot be met by one
// polarity per guitar, so each band serves one "polarity set", a group of
// guitars whose relative polarities are consistent, and a guitar starts by
// playing the bands of its sets with its sign in that set. Two guitars then share
// only bands whose product has the tabled sign. A seeded search then refines all
// gains against the correlation of the complete impulses (onsets and tails) so
// that every pair peaks at lag 0 with its tabled sign, clear of every other lag
// within +-20 ms. Before that, the low modes of each guitar are turned in phase
// (all-pass and sign) so that the dual factory programs' blends keep their bass
// below the air modes, and the bass keeps the dry signal's polarity.
namespace GuitarBodies
{
    struct PolarityPlan
    {
        int numSets = 0;
        // sign[g][s]: +1 / -1 when guitar g plays set s with that sign, 0 when not at all.
        std::vector<std::vector<int>> sign;
    };

    // The fewest balanced groups that cover every pair of guitars, best shared
    // fraction first; deterministic for a given table.
    PolarityPlan solvePolarity (const std::uint32_t* inverted, int numGuitars);

    // The impulse of guitar index g (0-based) from the recipe (guitars.txt); the
    // microphone colours (microphones.txt) take part in setting the bodies' bass.
    bool render (int guitar, const Recipe& recipe, const Recipe& microphones, DspKit::Signal& out, juce::String& error);
}

} // namespace corvantis
