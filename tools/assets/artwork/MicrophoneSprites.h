#pragma once

#include "ArtworkRecipe.h"

namespace corvantis
{

// capsules.png: the eight studio microphones, 4 x 2 cells, each standing
// upright with its centre in the middle of the cell.
namespace MicrophoneSprites
{
    bool render (const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);
}

} // namespace corvantis
