/*
 * Turns the rows of the parameter table into JUCE parameters, typed handles and per-block
 * settings. Each step defines a short macro, expands the table through it and undefines it
 * afterwards, and overloads of make and assign do the work that differs by row type. The layout
 * has to be in the tree before the handles are constructed, since they look up their parameters by
 * ID and stop the program if one is missing.
 */
#include "processor/Parameters.h"

#include <cstdio>
#include <cstdlib>

namespace corvantis
{

using namespace ParameterSpec;

namespace
{
    const char* kindName (BrakmoorParameters::Kind kind) noexcept
    {
        switch (kind)
        {
            case BrakmoorParameters::Kind::floating: return "float";
            case BrakmoorParameters::Kind::boolean:  return "bool";
            case BrakmoorParameters::Kind::choice:   return "choice";
        }
        return "?";
    }
}

// An unknown ID and a parameter of another kind both end as nullptr, since dynamic_cast passes a
// null pointer through.
juce::RangedAudioParameter* BrakmoorParameters::find (juce::AudioProcessorValueTreeState& tree,
                                                      const juce::String& id, Kind kind) noexcept
{
    auto* parameter = tree.getParameter (id);
    switch (kind)
    {
        case Kind::floating: return dynamic_cast<juce::AudioParameterFloat*> (parameter);
        case Kind::boolean:  return dynamic_cast<juce::AudioParameterBool*> (parameter);
        case Kind::choice:   return dynamic_cast<juce::AudioParameterChoice*> (parameter);
    }
    return nullptr;
}

// Both pointers refer to objects of the tree and its processor, which have to outlive the handle.
BrakmoorParameters::Handle::Handle (juce::AudioProcessorValueTreeState& tree, const char* id, Kind kind)
    : bound (find (tree, id, kind)),
      value (tree.getRawParameterValue (id)),
      handleKind (kind)
{
    // The table and the layout are built from the same source; a mismatch is a
    // broken build, and reading a default in its place would hide it.
    if (bound == nullptr || value == nullptr)
    {
        std::fprintf (stderr, "BrakmoorParameters: no %s parameter \"%s\" in the tree\n", kindName (kind), id);
        // By default jassertfalse does nothing in a release build, so abort is what stops the
        // program there.
        jassertfalse;
        std::abort();
    }
}

// The cast is unchecked: Choice calls this after its Handle base has confirmed Kind::choice.
int BrakmoorParameters::lastIndexOf (const juce::RangedAudioParameter& choice) noexcept
{
    return static_cast<const juce::AudioParameterChoice&> (choice).choices.size() - 1;
}

namespace
{
    constexpr int versionHint = 1;

    std::unique_ptr<juce::RangedAudioParameter> make (const char* id, const char* name, const Range& range,
                                                      const char* unit, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, versionHint }, name,
            juce::NormalisableRange<float> (range.min, range.max, range.interval, range.skew), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (unit));
    }

    std::unique_ptr<juce::RangedAudioParameter> make (const char* id, const char* name, Toggle, const char* unit,
                                                      float defaultValue)
    {
        // The same threshold as Bool::get, so a default and its later reading agree.
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name,
                                                           defaultValue > 0.5f,
                                                           juce::AudioParameterBoolAttributes().withLabel (unit));
    }

    // The default arrives as a float index: 1.0 from the guitarB row becomes 1, the second text.
    std::unique_ptr<juce::RangedAudioParameter> make (const char* id, const char* name, const Choices& choices,
                                                      const char* unit, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { id, versionHint }, name, choices.texts(), (int) defaultValue,
            juce::AudioParameterChoiceAttributes().withAutomatable (choices.automatable).withLabel (unit));
    }

    // A row's value goes into the settings only when its binding names a field of them.
    template <typename Settings, typename Field, typename Value>
    void assign (Settings& settings, const InBlock<Settings, Field>& binding, Value value) noexcept
    {
        // Chosen only if the binding's struct is the one being filled; being more specialised, it
        // then wins over the catch-all below.
        settings.*(binding.field) = static_cast<Field> (value);
    }

    // Takes unbound rows and rows of another block: filling studio settings from the lowCut row
    // lands here and changes nothing.
    template <typename Settings, typename Binding, typename Value>
    void assign (Settings&, const Binding&, Value) noexcept
    {
    }
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> BrakmoorParameters::makeAll()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> all;
#define CORVANTIS_MAKE_PARAMETER(kind, name, id, hostName, range, unit, binding) \
    all.push_back (make (id, hostName, range, unit, binding.defaultValue()));
    CORVANTIS_PARAMETERS (CORVANTIS_MAKE_PARAMETER)
#undef CORVANTIS_MAKE_PARAMETER
    return all;
}

juce::AudioProcessorValueTreeState::ParameterLayout BrakmoorParameters::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout params;
    for (auto& parameter : makeAll())
        params.add (std::move (parameter));
    return params;
}

// The handles are declared from the same table, so they are initialised in row order.
BrakmoorParameters::BrakmoorParameters (juce::AudioProcessorValueTreeState& tree)
    :
#define CORVANTIS_BIND_HANDLE(kind, name, id, hostName, range, unit, binding) name (tree, id),
      CORVANTIS_PARAMETERS (CORVANTIS_BIND_HANDLE)
#undef CORVANTIS_BIND_HANDLE
      allBound (true)
{
}

void BrakmoorParameters::forEach (const std::function<void (const Handle&)>& visit) const
{
// The handles differ in type, so their addresses are gathered as pointers to the common base.
#define CORVANTIS_LIST_HANDLE(kind, name, id, hostName, range, unit, binding) &name,
    for (const Handle* h : std::initializer_list<const Handle*> { CORVANTIS_PARAMETERS (CORVANTIS_LIST_HANDLE) })
        visit (*h);
#undef CORVANTIS_LIST_HANDLE
}

const BrakmoorParameters::Handle* BrakmoorParameters::find (const juce::String& id) const
{
    const Handle* found = nullptr;
    // forEach cannot stop early; the null test skips the comparison once a match is found.
    forEach ([&] (const Handle& h) { if (found == nullptr && h.id() == id) found = &h; });
    return found;
}

// Expects a local named s. Every row's handle is read, and overload resolution on the binding
// decides whether the value is stored.
#define CORVANTIS_FILL_FIELD(kind, name, id, hostName, range, unit, binding) assign (s, binding, name.get());

BrakmoorStudio::Settings BrakmoorParameters::studioSettings() const noexcept
{
    BrakmoorStudio::Settings s;
    CORVANTIS_PARAMETERS (CORVANTIS_FILL_FIELD)
    return s;
}

BrakmoorPedals::Settings BrakmoorParameters::pedalSettings() const noexcept
{
    BrakmoorPedals::Settings s;
    CORVANTIS_PARAMETERS (CORVANTIS_FILL_FIELD)
    return s;
}

BrakmoorEffects::Settings BrakmoorParameters::effectSettings() const noexcept
{
    BrakmoorEffects::Settings s;
    // Pedal rows bind to another struct and are skipped here, hence the separate fill of the
    // nested pedals.
    CORVANTIS_PARAMETERS (CORVANTIS_FILL_FIELD)
    s.pedals = pedalSettings();
    return s;
}

#undef CORVANTIS_FILL_FIELD

} // namespace corvantis
