/*
 * Connects the parameter tree to the effect block's plain settings struct. The constructor
 * resolves each ID to a pointer to its atomic value, and reading then copies the current values
 * through those pointers, with no string lookup or lock. Adding a control takes a field in
 * Handles, a line in the constructor and a line in the read function; without the constructor line
 * its pointer stays uninitialised.
 */
#include "processor/EffectsParameters.h"

namespace
{
    // The tree returns null for an unknown ID, and reading dereferences the pointers without a
    // test, so the layout must be complete before this object is built.
    std::atomic<float>* handle (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);   // every ID here is in the layout
        return value;
    }

    // Relaxed order is enough because each value stands alone. Controls changed together may
    // therefore reach the effects one block apart.
    float value (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed); }
    // Switches are stored as floats, 0 for off and 1 for on, hence the threshold halfway.
    bool on (const std::atomic<float>* v) noexcept { return value (v) > 0.5f; }
}

EffectsParameters::EffectsParameters (juce::AudioProcessorValueTreeState& tree)
{
// The macro makes the field name and the parameter ID from one word, so the two cannot drift
// apart. Renaming a field here would also change the ID that is looked up.
#define CORVANTIS_HANDLE(id) h.id = handle (tree, #id)
    CORVANTIS_HANDLE (eqOn); CORVANTIS_HANDLE (lowCut); CORVANTIS_HANDLE (lowGain); CORVANTIS_HANDLE (midGain);
    CORVANTIS_HANDLE (midFreq); CORVANTIS_HANDLE (midQ); CORVANTIS_HANDLE (highGain); CORVANTIS_HANDLE (bassFreq);
    CORVANTIS_HANDLE (airFreq); CORVANTIS_HANDLE (presenceFreq); CORVANTIS_HANDLE (presenceGain);
    CORVANTIS_HANDLE (presenceQ); CORVANTIS_HANDLE (notchOn); CORVANTIS_HANDLE (notchFreq);
    CORVANTIS_HANDLE (notchDepth); CORVANTIS_HANDLE (notchQ); CORVANTIS_HANDLE (compOn);
    CORVANTIS_HANDLE (threshold); CORVANTIS_HANDLE (ratio); CORVANTIS_HANDLE (attack); CORVANTIS_HANDLE (release);
    CORVANTIS_HANDLE (makeup); CORVANTIS_HANDLE (reverbOn); CORVANTIS_HANDLE (reverbMix); CORVANTIS_HANDLE (preDelay);
    CORVANTIS_HANDLE (width); CORVANTIS_HANDLE (reverbType); CORVANTIS_HANDLE (reverbLowCut);
    CORVANTIS_HANDLE (reverbHighCut); CORVANTIS_HANDLE (preampOn); CORVANTIS_HANDLE (drive);
    CORVANTIS_HANDLE (preampTone); CORVANTIS_HANDLE (preampMix); CORVANTIS_HANDLE (preampOutput);
    CORVANTIS_HANDLE (compMix); CORVANTIS_HANDLE (doublerOn); CORVANTIS_HANDLE (doubleAmount);
    CORVANTIS_HANDLE (doubleTiming); CORVANTIS_HANDLE (doubleDetune); CORVANTIS_HANDLE (doubleWidth);
#undef CORVANTIS_HANDLE
}

BrakmoorEffects::Settings EffectsParameters::read() const noexcept
{
    BrakmoorEffects::Settings s;
    s.eqOn = on (h.eqOn);
    s.lowCut = value (h.lowCut);
    s.lowGain = value (h.lowGain);
    s.midGain = value (h.midGain);
    s.midFreq = value (h.midFreq);
    s.midQ = value (h.midQ);
    s.highGain = value (h.highGain);
    s.bassFreq = value (h.bassFreq);
    s.airFreq = value (h.airFreq);
    s.presenceFreq = value (h.presenceFreq);
    s.presenceGain = value (h.presenceGain);
    s.presenceQ = value (h.presenceQ);
    s.notchOn = on (h.notchOn);
    s.notchFreq = value (h.notchFreq);
    s.notchDepth = value (h.notchDepth);
    s.notchQ = value (h.notchQ);
    s.compOn = on (h.compOn);
    s.threshold = value (h.threshold);
    s.ratio = value (h.ratio);
    s.attack = value (h.attack);
    s.release = value (h.release);
    s.makeup = value (h.makeup);
    s.reverbOn = on (h.reverbOn);
    s.reverbMix = value (h.reverbMix);
    s.preDelay = value (h.preDelay);
    s.width = value (h.width);
    // The choice arrives as a float index; the limit keeps it to the two reverbs on offer.
    s.reverbType = juce::jlimit (0, 1, (int) value (h.reverbType));
    s.reverbLowCut = value (h.reverbLowCut);
    s.reverbHighCut = value (h.reverbHighCut);

    // The preamp, the doubler and the compressor's mix live in the nested pedal settings, although
    // the other compressor values sit in the outer struct.
    auto& p = s.pedals;
    p.preampOn = on (h.preampOn);
    p.drive = value (h.drive);
    p.preampTone = value (h.preampTone);
    p.preampMix = value (h.preampMix);
    p.preampOutput = value (h.preampOutput);
    p.compMix = value (h.compMix);
    p.doublerOn = on (h.doublerOn);
    p.doubleAmount = value (h.doubleAmount);
    p.doubleTiming = value (h.doubleTiming);
    p.doubleDetune = value (h.doubleDetune);
    p.doubleWidth = value (h.doubleWidth);
    return s;
}
