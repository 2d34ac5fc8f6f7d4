#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace corvantis
{

// The parameters a state document is read against, in parameter order: what a
// document may set, the value a parameter takes when it sets none, and how a
// stored number is brought into the parameter's range.
class StateSchema
{
public:
    struct Parameter
    {
        juce::String id;
        double defaultValue = 0.0;
        // The value as the parameter holds it: clamped into its range, choices rounded.
        std::function<double (double)> toRange;
    };

    // Every ranged parameter of the processor.
    static StateSchema of (const juce::AudioProcessor& processor);

    const Parameter* find (const juce::String& id) const noexcept;

    std::vector<Parameter> parameters;
};

} // namespace corvantis
