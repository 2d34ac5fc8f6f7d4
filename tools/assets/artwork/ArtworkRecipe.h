#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace corvantis
{

// The artwork recipe: a plain text file of [section] headers and
// "key = value" lines (a line starting with "#" is a comment). Every generator reads its own
// sections; a missing key takes the default the generator passes in.
class ArtworkRecipe
{
public:
    struct Section
    {
        juce::String name;
        juce::StringPairArray values;

        bool has (const juce::String& key) const;
        juce::String text (const juce::String& key, const juce::String& fallback = {}) const;
        float number (const juce::String& key, float fallback) const;
        int integer (const juce::String& key, int fallback) const;
        bool flag (const juce::String& key, bool fallback) const;
        juce::Colour colour (const juce::String& key, juce::Colour fallback) const;
        std::vector<float> numbers (const juce::String& key) const;        // comma separated
        std::vector<juce::Colour> colours (const juce::String& key) const; // comma separated
    };

    bool load (const juce::File& file, juce::String& error);
    bool parse (const juce::String& text, juce::String& error);

    // The section of that name, or an empty one (so defaults apply).
    const Section& section (const juce::String& name) const;
    std::vector<const Section*> sectionsStartingWith (const juce::String& prefix) const;

private:
    std::vector<Section> sections;
    Section empty;
};

} // namespace corvantis
