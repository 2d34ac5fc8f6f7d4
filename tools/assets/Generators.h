#pragma once

#include <juce_core/juce_core.h>

// The factory resource generators. Each builds one resource file (by its file
// name, e.g. "extra_3.wav") from the recipes in recipeDir, deterministically.
// They are called from several threads at once; the only state they share is
// the guitar bodies' polarity solution, computed once per recipe text under a
// lock (all twelve bodies are solved together).
namespace AssetGen
{
    bool generateImpulse (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error);
    bool generateArtwork (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error);

    // Review renders: a contact sheet of all artwork, and one plot per impulse
    // (magnitude response and decay), from the plain resources in plainDir.
    bool renderContactSheet (const juce::File& plainDir, const juce::File& outFile, juce::String& error);
    bool renderImpulsePlots (const juce::File& plainDir, const juce::File& outFile, juce::String& error);
}
