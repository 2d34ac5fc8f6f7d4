#pragma once

#include "ArtworkRecipe.h"

namespace corvantis
{

// felt.png (the board's felt) and analog.png (the pedal board itself, with
// the knob face, footswitches, jacks, cables and the gain-reduction meter
// where the editor cuts them out).
namespace PedalBoard
{
    bool renderFelt (const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);
    bool renderBoard (const ArtworkRecipe& recipe, juce::Image& out, juce::String& error);

    // The felt alone, shared by both pictures so they match where they meet.
    juce::Image felt (const ArtworkRecipe& recipe);
}

} // namespace corvantis
