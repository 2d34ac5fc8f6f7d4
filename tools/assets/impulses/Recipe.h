#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvantis
{

// A recipe file: sections of "key = value" lines.
//
//   # comment (also after a value)
//   [section name]
//   key = 98 22 14          numbers separated by spaces or commas
//   like = other section    missing keys are looked up there (and on)
//
// A key may repeat inside a section (e.g. several filter stages); single-value
// lookups take its last occurrence.
class Recipe
{
public:
    bool load (const juce::File& file, juce::String& error);

    bool hasSection (const juce::String& section) const;
    // All sections and entries as text: equal for recipes that read the same.
    juce::String fingerprint() const;
    bool has (const juce::String& section, const juce::String& key) const;

    juce::String text (const juce::String& section, const juce::String& key, const juce::String& fallback = {}) const;
    // The numbers of a key; error is set when the key is missing (and no
    // fallback was given), holds other than numbers, or has too few of them.
    std::vector<double> numbers (const juce::String& section, const juce::String& key, int minCount,
                                 juce::String& error) const;
    double number (const juce::String& section, const juce::String& key, double fallback, juce::String& error) const;
    // Every occurrence of a key, in file order (from the first section in the
    // chain that has it at all).
    std::vector<std::vector<double>> all (const juce::String& section, const juce::String& key, int minCount,
                                          juce::String& error) const;

private:
    struct Entry
    {
        juce::String key, value;
        int line;
    };
    struct Section
    {
        juce::String name;
        std::vector<Entry> entries;
    };

    const Section* find (const juce::String& name) const;
    // The section of the chain that holds key, or null.
    const Section* owner (const juce::String& section, const juce::String& key) const;
    bool parseNumbers (const Entry& entry, int minCount, std::vector<double>& out, juce::String& error) const;

    juce::String fileName;
    std::vector<Section> sections;
};

} // namespace corvantis
