#pragma once

#include "ArtworkRecipe.h"

namespace corvantis
{

// The room photographs of the studio scene: interiors.png (Bedroom, Wooden
// Room, Scandinavian), sessions.png (Studio A, Nashville) and stages.png
// (Chapel, Concert Hall, Lo-Fi Room), one room per row.
namespace RoomSheets
{
    bool handles (const juce::String& fileName);
    bool render (const juce::String& fileName, const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);
}

} // namespace corvantis
