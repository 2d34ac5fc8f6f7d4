#pragma once

#include "ArtworkRecipe.h"
#include "GuitarModel.h"

namespace corvantis
{

// The five guitar sheets (wt, mart, cut, gibs, taylor): three guitars
// stacked in rows, each on a transparent ground, lying with the body on the
// left and the headstock on the right. Pictures the editor flips are stored
// upside down so they show upright.
namespace GuitarSheets
{
    bool handles (const juce::String& fileName);
    bool render (const juce::String& fileName, const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);

    // One guitar filling a cell of that size (as the editor draws it, 646 x 210
    // units stretched to the cell), not flipped.
    juce::Image renderGuitar (const GuitarDesign& design, int width, int height);
}

} // namespace corvantis
