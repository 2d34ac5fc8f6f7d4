/*
 * Binds each parameter to a typed handle once, then copies current values into the plain settings
 * structs the DSP code takes. The constructor looks up each ID through find, so the tree must
 * already hold its parameters, and it must outlive this object because the handles keep raw
 * pointers into it. After that, reads are atomic loads with no lookup by name. The processor takes
 * the studio and effect settings at the start of each host block, and the effect settings bring
 * the pedal settings with them.
 */
#include "processor/Parameters.h"

#include <cstdio>
#include <cstdlib>

namespace corvantis
{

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
        // Reached only if kind holds a value outside the enum. With no default case above,
        // compilers can warn when a new kind is left out.
        return "?";
    }
}

juce::RangedAudioParameter* BrakmoorParameters::find (juce::AudioProcessorValueTreeState& tree,
                                                      const juce::String& id, Kind kind) noexcept
{
    // An unknown ID gives a null pointer, which dynamic_cast passes through, so a missing
    // parameter and one of the wrong kind both end as nullptr. Asking for "mic" as floating, for
    // example, fails because the layout adds it as a choice.
    auto* parameter = tree.getParameter (id);
    switch (kind)
    {
        case Kind::floating: return dynamic_cast<juce::AudioParameterFloat*> (parameter);
        case Kind::boolean:  return dynamic_cast<juce::AudioParameterBool*> (parameter);
        case Kind::choice:   return dynamic_cast<juce::AudioParameterChoice*> (parameter);
    }
    return nullptr;
}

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
        // Stops in the debugger in debug builds but compiles to nothing in release builds, where
        // the message and the abort do the work.
        jassertfalse;
        std::abort();
    }
}

// The cast is unchecked, so the parameter must really be a choice. Choice calls this only after
// its Handle base has verified the kind. For the 12 guitars it returns 11, and index() then clamps
// to 0..11.
int BrakmoorParameters::lastIndexOf (const juce::RangedAudioParameter& choice) noexcept
{
    return static_cast<const juce::AudioParameterChoice&> (choice).choices.size() - 1;
}

// The member's name doubles as its ID: BIND (mic) expands to mic (tree, "mic"). Renaming a member
// therefore changes the ID looked up, and the layout must change with it.
#define BIND(name) name (tree, #name)

// Members are initialised in the order the class declares them, whatever the order here. None has
// a default constructor, so one left out of this list does not compile.
BrakmoorParameters::BrakmoorParameters (juce::AudioProcessorValueTreeState& tree)
    : BIND (custom), BIND (customB),
      BIND (input), BIND (blend), BIND (output),
      BIND (bypass),
      BIND (irMix),
      BIND (invertB),
      BIND (mic),
      BIND (eqOn),
      BIND (lowCut), BIND (lowGain), BIND (midGain), BIND (midFreq), BIND (midQ), BIND (highGain),
      BIND (compOn),
      BIND (threshold), BIND (ratio), BIND (attack), BIND (release), BIND (makeup),
      BIND (reverbOn),
      BIND (reverbMix), BIND (preDelay), BIND (width),
      BIND (extraIR), BIND (extraIRB), BIND (reverbType),
      BIND (reverbLowCut), BIND (reverbHighCut), BIND (bOffset),
      BIND (alignOn), BIND (preampOn),
      BIND (drive), BIND (preampTone), BIND (preampMix), BIND (preampOutput), BIND (compMix),
      BIND (doublerOn),
      BIND (doubleAmount), BIND (doubleTiming), BIND (doubleDetune), BIND (doubleWidth), BIND (bassFreq),
      BIND (airFreq), BIND (presenceFreq), BIND (presenceGain), BIND (presenceQ),
      BIND (notchOn),
      BIND (notchFreq), BIND (notchDepth), BIND (notchQ),
      BIND (dual),
      BIND (mic2),
      BIND (mic2On),
      BIND (pos1), BIND (pos2), BIND (dist1), BIND (dist2), BIND (level1), BIND (level2), BIND (pan1), BIND (pan2),
      BIND (micAlign), BIND (micFlip),
      BIND (studioWidth), BIND (early),
      BIND (space),
      BIND (technique),
      BIND (mic1On), BIND (autoPair)
{
}

#undef BIND

void BrakmoorParameters::forEach (const std::function<void (const Handle&)>& visit) const
{
    // The list holds base pointers because the handles have different types; a visitor tells them
    // apart by kind(). Unlike the binding list, an omission here compiles, so a new parameter must
    // be added by hand.
    for (const Handle* h : std::initializer_list<const Handle*> {
             &custom, &customB, &input, &blend, &output, &bypass, &irMix, &invertB, &mic, &eqOn, &lowCut,
             &lowGain, &midGain, &midFreq, &midQ, &highGain, &compOn, &threshold, &ratio, &attack, &release,
             &makeup, &reverbOn, &reverbMix, &preDelay, &width, &extraIR, &extraIRB, &reverbType, &reverbLowCut,
             &reverbHighCut, &bOffset, &alignOn, &preampOn, &drive, &preampTone, &preampMix, &preampOutput,
             &compMix, &doublerOn, &doubleAmount, &doubleTiming, &doubleDetune, &doubleWidth, &bassFreq,
             &airFreq, &presenceFreq, &presenceGain, &presenceQ, &notchOn, &notchFreq, &notchDepth, &notchQ,
             &dual, &mic2, &mic2On, &pos1, &pos2, &dist1, &dist2, &level1, &level2, &pan1, &pan2, &micAlign,
             &micFlip, &studioWidth, &early, &space, &technique, &mic1On, &autoPair })
        visit (*h);
}

// Each value is loaded on its own with relaxed ordering. A change made during the copy can leave
// old and new values side by side in one snapshot, though no single value is torn.
BrakmoorStudio::Settings BrakmoorParameters::studioSettings() const noexcept
{
    BrakmoorStudio::Settings s;
    s.pos1 = pos1.get();
    s.dist1 = dist1.get();
    s.level1 = level1.get();
    s.pan1 = pan1.get();
    s.pos2 = pos2.get();
    s.dist2 = dist2.get();
    s.level2 = level2.get();
    s.pan2 = pan2.get();
    s.mic1On = mic1On.get();
    s.mic2On = mic2On.get();
    s.micAlign = micAlign.get();
    s.micFlip = micFlip.get();
    s.studioWidth = studioWidth.get();
    s.early = early.get();
    // This and the two microphones arrive as enums, cast from an index already clamped to the
    // choice list.
    s.technique = technique.get();
    s.mic = mic.get();
    s.mic2 = mic2.get();
    return s;
}

BrakmoorPedals::Settings BrakmoorParameters::pedalSettings() const noexcept
{
    BrakmoorPedals::Settings s;
    s.preampOn = preampOn.get();
    s.drive = drive.get();
    s.preampTone = preampTone.get();
    s.preampMix = preampMix.get();
    s.preampOutput = preampOutput.get();
    // The compressor's blend travels with the pedal settings, while its other controls are in
    // effectSettings.
    s.compMix = compMix.get();
    s.doublerOn = doublerOn.get();
    s.doubleAmount = doubleAmount.get();
    s.doubleTiming = doubleTiming.get();
    s.doubleDetune = doubleDetune.get();
    s.doubleWidth = doubleWidth.get();
    return s;
}

BrakmoorEffects::Settings BrakmoorParameters::effectSettings() const noexcept
{
    BrakmoorEffects::Settings s;
    s.eqOn = eqOn.get();
    s.lowCut = lowCut.get();
    s.lowGain = lowGain.get();
    // Some IDs differ from the names shown to the user: bassFreq is the low shelf frequency, the
    // presence values belong to Mid 2, and airFreq is the high shelf frequency.
    s.bassFreq = bassFreq.get();
    s.midGain = midGain.get();
    s.midFreq = midFreq.get();
    s.midQ = midQ.get();
    s.presenceGain = presenceGain.get();
    s.presenceFreq = presenceFreq.get();
    s.presenceQ = presenceQ.get();
    s.highGain = highGain.get();
    s.airFreq = airFreq.get();
    s.notchOn = notchOn.get();
    s.notchFreq = notchFreq.get();
    s.notchDepth = notchDepth.get();
    s.notchQ = notchQ.get();
    s.compOn = compOn.get();
    s.threshold = threshold.get();
    s.ratio = ratio.get();
    s.attack = attack.get();
    s.release = release.get();
    s.makeup = makeup.get();
    s.reverbOn = reverbOn.get();
    // A plain clamped index rather than an enum, so its meaning depends on the order of the reverb
    // list given to the layout.
    s.reverbType = reverbType.get();
    s.reverbMix = reverbMix.get();
    s.preDelay = preDelay.get();
    s.width = width.get();
    s.reverbLowCut = reverbLowCut.get();
    s.reverbHighCut = reverbHighCut.get();
    // Nested here so that one effects.update call receives the pedal values along with the rest.
    s.pedals = pedalSettings();
    return s;
}

} // namespace corvantis
