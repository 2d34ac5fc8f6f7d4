#pragma once

#include "DspKit.h"
#include "Recipe.h"

#include <cstdint>
#include <vector>

// Guitar body impulses: a modal body model (air, top, back and dipole modes,
// higher plate modes, a dense statistical region) behind a short onset pulse.
//
// The onset is built from narrow frequency bands that are the same pulses for
// every guitar; each band belongs to one "polarity set", a group of guitars
// whose relative polarities are consistent (a balanced group of the factory
// pair table). A guitar plays, with its group sign, only the bands of the sets
// it belongs to. Two guitars then share only bands in which their signs agree
// with the table, so their cross-correlation is a sum of band autocorrelations
// of one sign: it peaks at lag 0 with the table's polarity, whatever the tails do
// as long as the onset dominates them.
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

    // The impulse of guitar index g (0-based) from the recipe (guitars.txt).
    bool render (int guitar, const Recipe& recipe, DspKit::Signal& out, juce::String& error);
}
