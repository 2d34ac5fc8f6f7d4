#pragma once

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace corvantis
{

// Typed handles on every parameter of the tree, bound once by ID when the
// processor is made. The audio thread and the worker read parameters only
// through these, so a misspelt or mistyped ID stops the program at
// construction instead of reading zero for ever.
class BrakmoorParameters
{
public:
    enum class Kind { floating, boolean, choice };

    // A bound parameter and its raw (denormalised) value.
    class Handle
    {
    public:
        Handle (juce::AudioProcessorValueTreeState& tree, const char* id, Kind kind);

        juce::RangedAudioParameter& parameter() const noexcept { return *bound; }
        const juce::String& id() const noexcept { return bound->paramID; }
        Kind kind() const noexcept { return handleKind; }
        float raw() const noexcept { return value->load (std::memory_order_relaxed); }

    private:
        juce::RangedAudioParameter* bound;
        std::atomic<float>* value;
        Kind handleKind;
    };

    // Value in the parameter's own units (dB, Hz, %, ms, ...).
    class Float : public Handle
    {
    public:
        Float (juce::AudioProcessorValueTreeState& tree, const char* id) : Handle (tree, id, Kind::floating) {}
        float get() const noexcept { return raw(); }
    };

    class Bool : public Handle
    {
    public:
        Bool (juce::AudioProcessorValueTreeState& tree, const char* id) : Handle (tree, id, Kind::boolean) {}
        bool get() const noexcept { return raw() > 0.5f; }
    };

    // A choice as its index (truncated, clamped to the list) or as the enum it stands for.
    template <typename Value>
    class Choice : public Handle
    {
    public:
        Choice (juce::AudioProcessorValueTreeState& tree, const char* id)
            : Handle (tree, id, Kind::choice), last (lastIndexOf (parameter()))
        {
        }

        int index() const noexcept { return juce::jlimit (0, last, (int) raw()); }
        Value get() const noexcept { return static_cast<Value> (index()); }
        int size() const noexcept { return last + 1; }

    private:
        int last;
    };

    explicit BrakmoorParameters (juce::AudioProcessorValueTreeState& tree);

    // The plug-in's parameters as JUCE makes them, from the table (ParameterTable.h):
    // for a processor's tree, or on their own (tools that describe them).
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> makeAll();

    // The tree's parameter of that ID if it is of that kind, else nullptr.
    static juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                             Kind kind) noexcept;

    // Every handle, in the layout's order (message thread: tests and tools).
    void forEach (const std::function<void (const Handle&)>& visit) const;
    // The handle of an ID that comes from outside the code (a tool's table, a
    // command line), or nullptr: the caller says what an unknown one means.
    const Handle* find (const juce::String& id) const;

    // The plain values each DSP block runs with, read once per block.
    BrakmoorStudio::Settings studioSettings() const noexcept;
    BrakmoorEffects::Settings effectSettings() const noexcept;
    BrakmoorPedals::Settings pedalSettings() const noexcept;

    // One handle per row of the table, named as the row names it, in the layout's order.
#define CORVANTIS_DECLARE_HANDLE(kind, name, id, hostName, range, unit, binding) kind name;
    CORVANTIS_PARAMETERS (CORVANTIS_DECLARE_HANDLE)
#undef CORVANTIS_DECLARE_HANDLE

private:
    bool allBound;   // closes the handles' initialiser list


    static int lastIndexOf (const juce::RangedAudioParameter& choice) noexcept;

    JUCE_DECLARE_NON_COPYABLE (BrakmoorParameters)
};

} // namespace corvantis
