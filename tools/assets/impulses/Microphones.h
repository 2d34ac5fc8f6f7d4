#pragma once

#include "DspKit.h"
#include "Recipe.h"

namespace corvantis
{

// Microphone colour impulses: a magnitude response from the recipe
// (microphones.txt), turned into a short minimum-phase impulse with unit gain
// at 1 kHz, so that a colour never delays or smears the body's onset.
namespace Microphones
{
    bool render (const juce::String& fileName, const Recipe& recipe, DspKit::Signal& out, juce::String& error);
}

} // namespace corvantis
