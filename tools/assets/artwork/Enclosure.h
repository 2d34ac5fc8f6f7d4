#pragma once

#include "ArtworkRecipe.h"

namespace corvantis
{

// The pedal enclosures: four sprites in sunset.png, each drawn so that it
// looks right after the editor's three-slice stretch into its window place.
// The same painter puts the enclosures into the pedal-board picture.
namespace Enclosure
{
    bool renderSheet (const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);

    // Paints sprite s as it appears on screen, in window coordinates. On the
    // board picture (onBoard) the meter bezel follows the board's meter face.
    void paint (juce::Graphics& g, int sprite, const ArtworkRecipe& recipe, bool onBoard);
}

} // namespace corvantis
