#pragma once

#include "processor/StateSchema.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis
{

// A state block as read from its bytes: parsed and validated, with nothing of
// the processor touched. Parameter values are kept as the document wrote them
// (not yet brought forward or into range), so the migration sees what an older
// version meant.
class StateDocument
{
public:
    static constexpr int currentVersion = 17;

    // Reads a block; false with the message for the user when it is refused.
    // Every check happens here, so a document that parses can be applied.
    static bool parse (const void* data, int sizeInBytes, const StateSchema& schema,
                       StateDocument& out, juce::String& error);

    // What the parameter takes from the document: its stored value in range, or its default.
    double value (const StateSchema::Parameter& parameter) const;

    // Every schema parameter's value, in schema order, as the plug-in will hold it.
    std::vector<double> parameterValues (const StateSchema& schema) const;

    // A parameter as a version without strict checks read it (JUCE's lenient
    // number), for any PARAM whatever its id; the fallback when absent.
    double writtenValue (const juce::String& id, double fallback) const;

    bool sets (const juce::String& id) const { return values.count (id) > 0; }

    int version = 0;
    // The schema parameters the document sets, as finite numbers in parameter units.
    std::map<juce::String, double> values;
    // The value text of the first PARAM of each id that has one, known or not.
    std::map<juce::String, juce::String> writtenTexts;

    // Custom impulses of guitar slots A and B: the embedded WAV bytes (empty for
    // none) and their file names.
    juce::MemoryBlock wav[2];
    juce::String wavName[2];

    std::optional<juce::String> presetId, presetName;
    int program = 0;   // as stored, not clamped
    // A/B compare: the setting that is not live (a document of one setting, checked
    // like this one), or none when it equals the live one; which is live, 0 A or 1 B.
    std::shared_ptr<const juce::XmlElement> compareOther;
    int compareLive = 0;
    // The window's size as a scale of its layout, when the state keeps one (a sane one).
    std::optional<float> editorScale;
};

} // namespace corvantis
