#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis
{

// How the command line shows and reads a parameter's value: in its own units
// (the parameter's label: "dB", "Hz", "%", ":1", ...), a choice also by its
// text, a switch also as on/off, yes/no or true/false.
namespace ParameterText
{
    // One line for --list-parameters: ID, name, kind, range and default with
    // units, and a choice's texts.
    juce::String describe (const juce::RangedAudioParameter& parameter);

    // The normalised value that text gives the parameter. On failure returns
    // false with a message that says what the parameter takes.
    bool parse (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalised,
                juce::String& error);

    // A whole finite number (leading and trailing spaces allowed).
    bool parseNumber (const juce::String& text, double& value);

    // Lower case with every space removed: how names are compared, so that
    // case and spacing do not matter.
    juce::String key (const juce::String& name);

    // Edit distance between two texts (insertions, deletions, substitutions).
    int editDistance (const juce::String& a, const juce::String& b);
}

} // namespace corvantis
