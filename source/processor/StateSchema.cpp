/*
 * Builds the list that state documents are checked and converted against, from a processor's
 * ranged parameters in their own order. Each toRange keeps a plain pointer to its parameter, so a
 * schema must not be used after its processor is gone.
 */
#include "processor/StateSchema.h"

namespace corvantis
{

StateSchema StateSchema::of (const juce::AudioProcessor& processor)
{
    StateSchema schema;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        // Through the normalised range, as the parameter itself would store the value.
        schema.parameters.push_back ({ ranged->getParameterID(),
                                       ranged->convertFrom0to1 (ranged->getDefaultValue()),
                                       [ranged] (double v)
                                       {
                                           // A stored 2.4 for a choice parameter comes back as 2,
                                           // and a number beyond the range comes back as its
                                           // nearest end.
                                           const float normalised = juce::jlimit (0.0f, 1.0f, ranged->convertTo0to1 ((float) v));
                                           return (double) ranged->convertFrom0to1 (normalised);
                                       } });
    }
    return schema;
}

// The pointer leads into the parameters vector and lasts until that vector changes.
const StateSchema::Parameter* StateSchema::find (const juce::String& id) const noexcept
{
    for (const auto& p : parameters)
        if (p.id == id)
            return &p;
    return nullptr;
}

} // namespace corvantis
