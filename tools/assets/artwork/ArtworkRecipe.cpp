/*
 * Turns recipe text into an ordered list of named sections and converts values only when they are
 * asked for. load reads the file and hands it to parse; generators then look sections up by name
 * or prefix and pass their own defaults. Sections are handed out as references and pointers into
 * the recipe, so they hold only while it lives and is not parsed again.
 */
#include "ArtworkRecipe.h"
#include "ArtworkCommon.h"

namespace corvantis
{

bool ArtworkRecipe::Section::has (const juce::String& key) const
{
    return values.containsKey (key);
}

juce::String ArtworkRecipe::Section::text (const juce::String& key, const juce::String& fallback) const
{
    return values.containsKey (key) ? values[key] : fallback;
}

float ArtworkRecipe::Section::number (const juce::String& key, float fallback) const
{
    // The fallback covers only a missing key; a value that is present but not numeric reads as 0.
    return values.containsKey (key) ? values[key].getFloatValue() : fallback;
}

int ArtworkRecipe::Section::integer (const juce::String& key, int fallback) const
{
    return values.containsKey (key) ? values[key].getIntValue() : fallback;
}

bool ArtworkRecipe::Section::flag (const juce::String& key, bool fallback) const
{
    if (! values.containsKey (key))
        return fallback;
    const auto v = values[key].trim().toLowerCase();
    // Any other word counts as false, even when the fallback is true.
    return v == "yes" || v == "true" || v == "on" || v == "1";
}

juce::Colour ArtworkRecipe::Section::colour (const juce::String& key, juce::Colour fallback) const
{
    return values.containsKey (key) ? Art::parseColour (values[key], fallback) : fallback;
}

std::vector<float> ArtworkRecipe::Section::numbers (const juce::String& key) const
{
    std::vector<float> out;
    for (auto& item : juce::StringArray::fromTokens (values[key], ",", {}))
        if (item.trim().isNotEmpty())
            out.push_back (item.trim().getFloatValue());
    return out;
}

std::vector<juce::Colour> ArtworkRecipe::Section::colours (const juce::String& key) const
{
    std::vector<juce::Colour> out;
    for (auto& item : juce::StringArray::fromTokens (values[key], ",", {}))
        if (item.trim().isNotEmpty())
            out.push_back (Art::parseColour (item, juce::Colours::magenta));
    return out;
}

bool ArtworkRecipe::load (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "missing recipe " + file.getFullPathName();
        return false;
    }
    return parse (file.loadFileAsString(), error);
}

// Replaces earlier contents at once. On an error it stops there, and the sections read so far
// remain.
bool ArtworkRecipe::parse (const juce::String& text, juce::String& error)
{
    sections.clear();
    juce::StringArray lines;
    lines.addLines (text);
    Section* current = nullptr;
    int number = 0;

    for (auto line : lines)
    {
        // Counted before comments and blank lines are skipped, so messages give the line's
        // position in the text, from 1.
        ++number;
        // '#' starts a comment only at the start of a line: values such as "#rrggbb" use it too
        if (line.trimStart().startsWithChar ('#'))
            continue;
        line = line.trim();
        if (line.isEmpty())
            continue;

        if (line.startsWithChar ('['))
        {
            if (! line.endsWithChar (']'))
            {
                error = "recipe line " + juce::String (number) + ": unclosed section header";
                return false;
            }
            sections.push_back ({ line.substring (1, line.length() - 1).trim(), {} });
            // push_back may move the sections, so the pointer is taken again after each one.
            current = &sections.back();
            continue;
        }

        const auto eq = line.indexOfChar ('=');
        // Rejects both a missing '=' (-1) and an empty key (0). The split is at the first '=', so
        // a value may contain more of them.
        if (eq <= 0 || current == nullptr)
        {
            error = "recipe line " + juce::String (number) + ": expected key = value inside a section";
            return false;
        }
        current->values.set (line.substring (0, eq).trim(), line.substring (eq + 1).trim());
    }
    return true;
}

const ArtworkRecipe::Section& ArtworkRecipe::section (const juce::String& name) const
{
    // The first match wins when a header is repeated; later sections of that name are reached
    // through sectionsStartingWith.
    for (auto& s : sections)
        if (s.name == name)
            return s;
    return empty;
}

std::vector<const ArtworkRecipe::Section*> ArtworkRecipe::sectionsStartingWith (const juce::String& prefix) const
{
    std::vector<const Section*> out;
    for (auto& s : sections)
        if (s.name.startsWith (prefix))
            out.push_back (&s);
    return out;
}

} // namespace corvantis
