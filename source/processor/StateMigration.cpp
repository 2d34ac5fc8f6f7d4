#include "processor/StateMigration.h"

#include <limits>

namespace corvantis
{

namespace
{
    // Version 11 alone had a shorter space list; its third entry is today's "Concert Hall".
    void spaceListOfVersion11 (StateDocument& document, const StateSchema& schema)
    {
        const auto* space = schema.find ("space");
        if (space != nullptr && document.value (*space) == 2.0)
            document.values["space"] = 6.0;
    }

    // Up to version 13 guitar 0 meant "use the model switch" and the list started at 1.
    void guitarNumberingBefore14 (StateDocument& document, const StateSchema&)
    {
        struct Guitar { const char* id; const char* model; double modelFallback; };
        const Guitar guitars[] = { { "extraIR", "model", 0.0 }, { "extraIRB", "modelB", 1.0 } };

        for (const auto& guitar : guitars)
        {
            const auto found = document.values.find (guitar.id);
            if (found == document.values.end())
                continue;

            auto& v = found->second;
            if (v >= 1.0)
            {
                v -= 1.0;
                continue;
            }

            // The switch was read as an integer: 2 the TLR 614, 1 the GLD D-260ce, else the MRT OM28.
            const double model = document.writtenValue (guitar.model, guitar.modelFallback);
            v = (model >= 2.0 && model < 3.0) ? 11.0 : ((model >= 1.0 && model < 2.0) ? 7.0 : 3.0);
        }
    }

    // Before version 17 a state held one setting: it is A, live, and B equals it.
    void oneSettingBefore17 (StateDocument& document, const StateSchema&)
    {
        document.compareOther.reset();
        document.compareLive = 0;
    }

    struct Step
    {
        int oldest, newest;   // the versions whose documents need the step
        void (*apply) (StateDocument&, const StateSchema&);
    };

    // In the order of the versions they bring forward.
    const Step steps[] = {
        { 11, 11, spaceListOfVersion11 },
        { std::numeric_limits<int>::min(), 13, guitarNumberingBefore14 },
        { std::numeric_limits<int>::min(), 16, oneSettingBefore17 },
    };

    // Parameters added after the first versions: a document that lacks one gets
    // the value its older settings imply, at any version.
    struct Derivation
    {
        const char* id;
        double (*derive) (const StateDocument&, double defaultValue);
    };

    const Derivation derivations[] = {
        // A B polarity or offset set by hand means the automatic pairing was off.
        { "autoPair", [] (const StateDocument& d, double v)
          { return d.writtenValue ("invertB", 0.0) > 0.5 || d.writtenValue ("bOffset", 0.0) != 0.0 ? 0.0 : v; } },
        { "dual", [] (const StateDocument& d, double)
          { return d.writtenValue ("irMix", 0.0) > 0.0 ? 1.0 : 0.0; } },
        // The single reverb's larger room sizes were the plate.
        { "reverbType", [] (const StateDocument& d, double)
          { return d.writtenValue ("roomSize", 40.0) >= 50.0 ? 1.0 : 0.0; } },
    };
}

void StateMigration::migrate (StateDocument& document, const StateSchema& schema)
{
    for (const auto& step : steps)
        if (document.version >= step.oldest && document.version <= step.newest)
            step.apply (document, schema);

    for (const auto& derivation : derivations)
        if (const auto* parameter = schema.find (derivation.id); parameter != nullptr && ! document.sets (derivation.id))
            document.values[derivation.id] = derivation.derive (document, parameter->defaultValue);

    document.version = StateDocument::currentVersion;
}

} // namespace corvantis
