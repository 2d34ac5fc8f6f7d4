/*
 * Parses a text recipe into an ordered list of sections and answers lookups on it. load fills the
 * list; each keyed lookup then goes through owner, which starts at the named section and follows
 * its "like" chain. Values stay text until a caller asks for numbers, so a malformed number is
 * reported at lookup, with the line stored by load. Callers can pass one error string through
 * several lookups and test it once at the end.
 */
#include "Recipe.h"

namespace corvantis
{

// Sections read before a faulty line stay in the list, so after a false return the recipe can be
// partly filled.
bool Recipe::load (const juce::File& file, juce::String& error)
{
    sections.clear();
    fileName = file.getFileName();
    if (! file.existsAsFile())
    {
        error = "missing recipe " + file.getFullPathName();
        return false;
    }

    juce::StringArray lines;
    file.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        // The comment is cut before anything else is tested, so "[hall] # big" still ends in ']'.
        // It also means that no value can contain a '#'.
        auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        if (line.startsWithChar ('['))
        {
            if (! line.endsWithChar (']'))
            {
                error = fileName + ":" + juce::String (i + 1) + ": unterminated section name";
                return false;
            }
            sections.push_back ({ line.substring (1, line.length() - 1).trim(), {} });
            continue;
        }
        // Testing for an empty list first also keeps sections.back() below valid.
        if (sections.empty() || ! line.containsChar ('='))
        {
            error = fileName + ":" + juce::String (i + 1) + ": expected \"key = value\" inside a section";
            return false;
        }
        // Only the first '=' splits: "a = b = c" gives key "a" and value "b = c". The stored line
        // number counts from 1.
        sections.back().entries.push_back ({ line.upToFirstOccurrenceOf ("=", false, false).trim(),
                                             line.fromFirstOccurrenceOf ("=", false, false).trim(), i + 1 });
    }
    return true;
}

const Recipe::Section* Recipe::find (const juce::String& name) const
{
    // With two sections of one name the first wins. The pointer leads into sections, so it holds
    // only until the next load.
    for (const auto& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

juce::String Recipe::fingerprint() const
{
    // Line numbers are left out and load has already dropped comments and outer spaces, so only
    // names, keys, values and their order count.
    juce::String text;
    for (const auto& s : sections)
    {
        text << "[" << s.name << "]\n";
        for (const auto& e : s.entries)
            text << e.key << "=" << e.value << "\n";
    }
    return text;
}

bool Recipe::hasSection (const juce::String& section) const { return find (section) != nullptr; }

const Recipe::Section* Recipe::owner (const juce::String& section, const juce::String& key) const
{
    auto name = section;
    for (int depth = 0; depth < 16; ++depth) // bounded: a "like" cycle ends here
    {
        const auto* s = find (name);
        if (s == nullptr)
            return nullptr;
        juce::String parent;
        for (const auto& e : s->entries)
        {
            // A section's own key is returned before its parent is looked at, so it overrides the
            // inherited one.
            if (e.key == key)
                return s;
            if (e.key == "like")
                parent = e.value;
        }
        if (parent.isEmpty())
            return nullptr;
        name = parent;
    }
    return nullptr;
}

bool Recipe::has (const juce::String& section, const juce::String& key) const
{
    return owner (section, key) != nullptr;
}

juce::String Recipe::text (const juce::String& section, const juce::String& key, const juce::String& fallback) const
{
    if (const auto* s = owner (section, key))
        for (auto it = s->entries.rbegin(); it != s->entries.rend(); ++it)
            if (it->key == key)
                return it->value;
    return fallback;
}

bool Recipe::parseNumbers (const Entry& entry, int minCount, std::vector<double>& out, juce::String& error) const
{
    out.clear();
    // Commas become spaces first, so "98, 22,14" and "98 22 14" both give three tokens.
    auto tokens = juce::StringArray::fromTokens (entry.value.replaceCharacter (',', ' '), " \t", {});
    tokens.removeEmptyStrings();
    for (const auto& t : tokens)
    {
        // getDoubleValue reports no failure, so the characters are tested first: "12dB" is refused
        // for its letters, a lone "-" for having no digit.
        if (! t.containsOnly ("0123456789+-.eE") || ! t.containsAnyOf ("0123456789"))
        {
            error = fileName + ":" + juce::String (entry.line) + ": \"" + entry.key + "\" expects numbers, not \"" + t + "\"";
            return false;
        }
        out.push_back (t.getDoubleValue());
    }
    // out keeps the numbers it has, so a caller must test error before it indexes up to minCount.
    if ((int) out.size() < minCount)
    {
        error = fileName + ":" + juce::String (entry.line) + ": \"" + entry.key + "\" needs at least "
                + juce::String (minCount) + " numbers";
        return false;
    }
    return true;
}

std::vector<double> Recipe::numbers (const juce::String& section, const juce::String& key, int minCount,
                                     juce::String& error) const
{
    std::vector<double> out;
    if (const auto* s = owner (section, key))
    {
        for (auto it = s->entries.rbegin(); it != s->entries.rend(); ++it)
            if (it->key == key)
            {
                parseNumbers (*it, minCount, out, error);
                return out;
            }
    }
    // An error from an earlier lookup is kept, so the first problem is the one reported.
    if (error.isEmpty())
        error = fileName + ": [" + section + "] has no \"" + key + "\"";
    return out;
}

double Recipe::number (const juce::String& section, const juce::String& key, double fallback, juce::String& error) const
{
    // The fallback covers only a missing key; a key with a malformed value sets error.
    if (! has (section, key))
        return fallback;
    const auto v = numbers (section, key, 1, error);
    return v.empty() ? fallback : v[0];
}

std::vector<std::vector<double>> Recipe::all (const juce::String& section, const juce::String& key, int minCount,
                                              juce::String& error) const
{
    std::vector<std::vector<double>> out;
    // A key that is missing from the whole chain gives an empty list and no error, unlike numbers.
    if (const auto* s = owner (section, key))
        for (const auto& e : s->entries)
            if (e.key == key)
            {
                std::vector<double> v;
                if (! parseNumbers (e, minCount, v, error))
                    return {};
                out.push_back (std::move (v));
            }
    return out;
}

} // namespace corvantis
