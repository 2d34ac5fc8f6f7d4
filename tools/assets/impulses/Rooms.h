#pragma once

#include "DspKit.h"
#include "Recipe.h"

#include <vector>

namespace corvantis
{

// Studio spaces and the M7 reverb spaces (spaces.txt, reverbs.txt).
//
// A room is a shoebox: its early reflections come from an image-source model
// of the room's size and the absorption of its surfaces per octave band (with
// air absorption), the late field is decorrelated noise whose decay per
// frequency follows the room's reverberation time (Eyring, or the recipe's own
// values). A plate has no geometry: a dense, bright field from the first sample.
namespace Rooms
{
    // One impulse file: sources of the recipe section are the inputs, and every
    // file holds the two receivers' responses to one source.
    bool render (const juce::String& section, int source, const Recipe& recipe,
                 std::vector<DspKit::Signal>& channels, juce::String& error);

}

} // namespace corvantis
