/*
 * Lists the plug-in's parameters as rows of one macro, together with the small constexpr types
 * those rows are written in. Code that needs something from every row defines a macro of seven
 * arguments, hands it to CORVANTIS_PARAMETERS as P and gets one expansion per row. The range type
 * picks by overload which JUCE parameter is built, and the binding supplies the default and tells
 * whether the value is copied into a settings struct. Rows name these types without qualification,
 * so an expansion that uses the range or binding needs ParameterSpec's names in scope; one that
 * drops them does not.
 */
#pragma once

#include "dsp/Effects.h"
#include "dsp/Pedals.h"
#include "dsp/StereoRig.h"
#include "dsp/Studio.h"
#include "processor/Choices.h"
#include "processor/ImpulseLibrary.h"

namespace corvantis
{

// What a parameter is, before JUCE makes one of it: the pieces of one row of the
// table below.
namespace ParameterSpec
{
    using StudioSettings = BrakmoorStudio::Settings;
    using EffectSettings = BrakmoorEffects::Settings;
    using PedalSettings = BrakmoorPedals::Settings;

    // A continuous parameter's travel, passed on to juce::NormalisableRange in this order. Nothing
    // is checked here, so a row has to keep min below max and skew above zero for the mapping to
    // make sense. It also has to contain the default its binding supplies, which for a bound row
    // sits in the block's settings struct.
    struct Range
    {
        // The first three are in the parameter's own units; skew bends the travel, and below 1 it
        // gives the low end more room. A position p maps to min + (max - min) * p^(1 / skew). For
        // Low Cut, 20 to 250 with skew 0.5, the middle of the travel gives 20 + 230 * 0.25 = 77.5
        // Hz before rounding to the 1 Hz step, where skew 1 would give 135 Hz.
        float min, max, interval, skew;
        // Rows call this with parentheses, which shield its commas from the preprocessor. Written
        // as a braced list, the four numbers would count as separate macro arguments and the row
        // would no longer have seven.
        constexpr Range (float lo, float hi, float step, float skewFactor) : min (lo), max (hi), interval (step), skew (skewFactor) {}
    };

    // An empty tag: an on/off parameter has no range to describe, so the type alone selects the
    // overload that makes a juce::AudioParameterBool. Its default still travels as a float from
    // the binding and counts as on above 0.5.
    struct Toggle
    {
    };

    // A parameter picked from a list of texts. Its value is the index into that list, and a handle
    // with an enum type casts the index straight to the enum. The texts therefore have to stand in
    // the order of the enum's numeric values, starting at 0, and reordering them changes what an
    // index already stored means.
    struct Choices
    {
        // A pointer to the function that returns the list, not the list itself: a
        // juce::StringArray allocates, so it could not sit in a constexpr object. The function
        // runs each time the parameter is made, and it is called without a null check.
        juce::StringArray (*texts)();
        bool automatable;
        // Automation is allowed unless a row says otherwise, so most choice rows pass only the
        // function; the technique row is the one that gives the second argument.
        constexpr explicit Choices (juce::StringArray (*list)(), bool hostsMayAutomate = true)
            : texts (list), automatable (hostsMayAutomate) {}
    };
    // Gives the second argument of Choices a readable name, since a bare false in a table row
    // would not say what it switches off.
    constexpr bool notAutomatable = false;

    // Where a parameter's value goes: a field of a DSP block's settings, whose own
    // default is the parameter's default, or nowhere the blocks see (the processor
    // reads it), with the default given here.
    template <typename Settings, typename Field>
    struct InBlock
    {
        // Pointer to member: it names a field without an object, so the same row can read the
        // default from a fresh Settings and later write into whichever instance is being filled.
        Field Settings::*field;
        // Builds a fresh Settings and reads the field from it, so changing the struct's own
        // default changes the parameter's too. Whatever the field's type, the result is a float:
        // true becomes 1, and an enum becomes its numeric value, which is then used as the index
        // of the choice.
        constexpr float defaultValue() const { return static_cast<float> (Settings {}.*field); }
    };

    // Deduces both types from the pointer, so a row writes only in (&EffectSettings::lowCut). The
    // deduced Settings decides which settings function takes the row. A field inherited from a
    // base struct would deduce the base instead, and filling the derived struct would pass the row
    // over without a compile error.
    template <typename Settings, typename Field>
    constexpr InBlock<Settings, Field> in (Field Settings::*field)
    {
        return { field };
    }

    // Binding of a row that no settings struct receives. The fill functions match it to an assign
    // that does nothing, so its value has an effect only where code reads the parameter itself.
    struct Unbound
    {
        // In the parameter's own units, not normalised to 0..1: 100 on the blend row means 100 %.
        // For a choice it is the index, so the 1 on the guitarB row selects the second text.
        float value;
        // Same name and return type as InBlock's, which lets the macro that makes the parameters
        // call binding.defaultValue() on a row without knowing its kind of binding.
        constexpr float defaultValue() const { return value; }
    };

    // Rows have to pass a float literal or a bool. An int or a double converts equally well to
    // either overload, so unbound (1) or unbound (0.5) is ambiguous and does not compile.
    constexpr Unbound unbound (float value) { return { value }; }
    // Turns a toggle's default into the float the bindings share: true gives 1, which the 0.5
    // threshold reads as on, and false gives 0.
    constexpr Unbound unbound (bool value) { return { value ? 1.0f : 0.0f }; }
}

// Every parameter of the plug-in, once, in the order hosts enumerate them (and
// address them by, so a new one goes at the end). Each row gives:
//   the handle's kind, its C++ name, the ID (stored in states and presets, never
//   changed), the name hosts show, the range (Range: min, max, interval, skew; Toggle;
//   Choices: the texts), the unit hosts show next to the value, and where the value
//   goes (in: the DSP block's settings field, whose default it takes; unbound: read
//   by the processor, with its default).
// The layout, the typed handles, their visiting order and the blocks' settings are
// all generated from it (Parameters.h).
#define CORVANTIS_PARAMETERS(P)                                                                                         \
    P (Bool, customA, "custom", "Use custom IR A", Toggle(), "", unbound (false))                                         \
    P (Bool, customB, "customB", "Use custom IR B", Toggle(), "", unbound (false))                                        \
    P (Float, input, "input", "Input", Range (-24.0f, 24.0f, 0.1f, 1.0f), "dB", unbound (0.0f))                          \
    P (Float, blend, "blend", "Dry / Wet", Range (0.0f, 100.0f, 0.1f, 1.0f), "%", unbound (100.0f))                      \
    P (Float, output, "output", "Output", Range (-24.0f, 24.0f, 0.1f, 1.0f), "dB", unbound (0.0f))                       \
    P (Bool, bypass, "bypass", "Bypass", Toggle(), "", unbound (false))                                                  \
    P (Float, guitarBlend, "irMix", "IR A / B", Range (0.0f, 100.0f, 0.1f, 1.0f), "% B", unbound (0.0f))                 \
    P (Bool, invertB, "invertB", "Invert IR B polarity", Toggle(), "", unbound (false))                                  \
    P (Choice<StereoRig::Microphone>, mic1Model, "mic", "Microphone Colour", Choices (BrakmoorChoices::microphones), "", \
       in (&StudioSettings::mic))                                                                                        \
    P (Bool, eqOn, "eqOn", "EQ enabled", Toggle(), "", in (&EffectSettings::eqOn))                                       \
    P (Float, lowCut, "lowCut", "Low Cut", Range (20.0f, 250.0f, 1.0f, 0.5f), "Hz", in (&EffectSettings::lowCut))        \
    P (Float, lowGain, "lowGain", "Low Shelf", Range (-12.0f, 12.0f, 0.1f, 1.0f), "dB", in (&EffectSettings::lowGain))   \
    P (Float, midGain, "midGain", "Mid Gain", Range (-12.0f, 12.0f, 0.1f, 1.0f), "dB", in (&EffectSettings::midGain))    \
    P (Float, midFreq, "midFreq", "Mid Frequency", Range (200.0f, 5000.0f, 1.0f, 0.5f), "Hz",                            \
       in (&EffectSettings::midFreq))                                                                                    \
    P (Float, midQ, "midQ", "Mid Q", Range (0.3f, 4.0f, 0.01f, 1.0f), "", in (&EffectSettings::midQ))                    \
    P (Float, highGain, "highGain", "High Shelf", Range (-12.0f, 12.0f, 0.1f, 1.0f), "dB",                               \
       in (&EffectSettings::highGain))                                                                                   \
    P (Bool, compOn, "compOn", "Compressor enabled", Toggle(), "", in (&EffectSettings::compOn))                         \
    P (Float, threshold, "threshold", "Threshold", Range (-48.0f, 0.0f, 0.1f, 1.0f), "dB",                               \
       in (&EffectSettings::threshold))                                                                                  \
    P (Float, ratio, "ratio", "Ratio", Range (1.0f, 12.0f, 0.1f, 1.0f), ":1", in (&EffectSettings::ratio))               \
    P (Float, attack, "attack", "Attack", Range (0.1f, 100.0f, 0.1f, 0.5f), "ms", in (&EffectSettings::attack))          \
    P (Float, release, "release", "Release", Range (20.0f, 1000.0f, 1.0f, 0.5f), "ms", in (&EffectSettings::release))    \
    P (Float, makeup, "makeup", "Makeup", Range (0.0f, 18.0f, 0.1f, 1.0f), "dB", in (&EffectSettings::makeup))           \
    P (Bool, reverbOn, "reverbOn", "Reverb enabled", Toggle(), "", in (&EffectSettings::reverbOn))                       \
    P (Float, reverbMix, "reverbMix", "Reverb Mix", Range (0.0f, 100.0f, 0.1f, 1.0f), "%",                               \
       in (&EffectSettings::reverbMix))                                                                                  \
    P (Float, preDelay, "preDelay", "Pre-delay", Range (0.0f, 100.0f, 0.1f, 1.0f), "ms", in (&EffectSettings::preDelay)) \
    P (Float, reverbWidth, "width", "Reverb Width", Range (0.0f, 100.0f, 0.1f, 1.0f), "%", in (&EffectSettings::width))  \
    P (Choice<int>, guitarA, "extraIR", "Guitar A", Choices (BrakmoorLibrary::choices), "", unbound (0.0f))            \
    P (Choice<int>, guitarB, "extraIRB", "Guitar B", Choices (BrakmoorLibrary::choices), "", unbound (1.0f))           \
    P (Choice<int>, reverbType, "reverbType", "Reverb Space", Choices (BrakmoorChoices::reverbs), "",                   \
       in (&EffectSettings::reverbType))                                                                                 \
    P (Float, reverbLowCut, "reverbLowCut", "Reverb Low Cut", Range (20.0f, 600.0f, 1.0f, 0.5f), "Hz",                   \
       in (&EffectSettings::reverbLowCut))                                                                               \
    P (Float, reverbHighCut, "reverbHighCut", "Reverb High Cut", Range (2000.0f, 20000.0f, 1.0f, 0.5f), "Hz",            \
       in (&EffectSettings::reverbHighCut))                                                                              \
    P (Float, guitarBOffset, "bOffset", "IR B Relative Timing", Range (-20.0f, 20.0f, 0.001f, 1.0f), "ms",               \
       unbound (0.0f))                                                                                                   \
    P (Bool, alignOn, "alignOn", "IR timing enabled", Toggle(), "", unbound (true))                                      \
    P (Bool, preampOn, "preampOn", "Preamp enabled", Toggle(), "", in (&PedalSettings::preampOn))                        \
    P (Float, drive, "drive", "Preamp Drive", Range (0.0f, 18.0f, 0.1f, 1.0f), "dB", in (&PedalSettings::drive))         \
    P (Float, preampTone, "preampTone", "Preamp Tone", Range (-6.0f, 6.0f, 0.1f, 1.0f), "dB",                            \
       in (&PedalSettings::preampTone))                                                                                  \
    P (Float, preampMix, "preampMix", "Preamp Blend", Range (0.0f, 100.0f, 0.1f, 1.0f), "%",                             \
       in (&PedalSettings::preampMix))                                                                                   \
    P (Float, preampOutput, "preampOutput", "Preamp Output", Range (-18.0f, 18.0f, 0.1f, 1.0f), "dB",                    \
       in (&PedalSettings::preampOutput))                                                                                \
    P (Float, compMix, "compMix", "Compressor Blend", Range (0.0f, 100.0f, 0.1f, 1.0f), "%",                             \
       in (&PedalSettings::compMix))                                                                                     \
    P (Bool, doublerOn, "doublerOn", "Doubler enabled", Toggle(), "", in (&PedalSettings::doublerOn))                    \
    P (Float, doubleAmount, "doubleAmount", "Doubler Amount", Range (0.0f, 50.0f, 0.1f, 1.0f), "%",                      \
       in (&PedalSettings::doubleAmount))                                                                                \
    P (Float, doubleTiming, "doubleTiming", "Doubler Timing", Range (8.0f, 35.0f, 0.1f, 1.0f), "ms",                     \
       in (&PedalSettings::doubleTiming))                                                                                \
    P (Float, doubleDetune, "doubleDetune", "Doubler Detune", Range (0.0f, 12.0f, 0.1f, 1.0f), "ct",                     \
       in (&PedalSettings::doubleDetune))                                                                                \
    P (Float, doubleWidth, "doubleWidth", "Doubler Width", Range (0.0f, 100.0f, 0.1f, 1.0f), "%",                        \
       in (&PedalSettings::doubleWidth))                                                                                 \
    P (Float, bassFreq, "bassFreq", "Low Shelf Frequency", Range (40.0f, 500.0f, 1.0f, 0.5f), "Hz",                      \
       in (&EffectSettings::bassFreq))                                                                                   \
    P (Float, airFreq, "airFreq", "High Shelf Frequency", Range (2000.0f, 16000.0f, 1.0f, 0.5f), "Hz",                   \
       in (&EffectSettings::airFreq))                                                                                    \
    P (Float, presenceFreq, "presenceFreq", "Mid 2 Frequency", Range (400.0f, 12000.0f, 1.0f, 0.5f), "Hz",               \
       in (&EffectSettings::presenceFreq))                                                                               \
    P (Float, presenceGain, "presenceGain", "Mid 2 Gain", Range (-12.0f, 12.0f, 0.1f, 1.0f), "dB",                       \
       in (&EffectSettings::presenceGain))                                                                               \
    P (Float, presenceQ, "presenceQ", "Mid 2 Q", Range (0.3f, 10.0f, 0.01f, 1.0f), "", in (&EffectSettings::presenceQ))  \
    P (Bool, notchOn, "notchOn", "Notch enabled", Toggle(), "", in (&EffectSettings::notchOn))                           \
    P (Float, notchFreq, "notchFreq", "Notch Frequency", Range (40.0f, 12000.0f, 1.0f, 0.3f), "Hz",                      \
       in (&EffectSettings::notchFreq))                                                                                  \
    P (Float, notchDepth, "notchDepth", "Notch Depth", Range (0.0f, 24.0f, 0.1f, 1.0f), "dB",                            \
       in (&EffectSettings::notchDepth))                                                                                 \
    P (Float, notchQ, "notchQ", "Notch Q", Range (2.0f, 30.0f, 0.1f, 1.0f), "", in (&EffectSettings::notchQ))            \
    P (Bool, dualGuitars, "dual", "Dual guitars", Toggle(), "", unbound (false))                                         \
    P (Choice<StereoRig::Microphone>, mic2Model, "mic2", "Microphone 2", Choices (BrakmoorChoices::microphones), "",    \
       in (&StudioSettings::mic2))                                                                                       \
    P (Bool, mic2On, "mic2On", "Second microphone", Toggle(), "", in (&StudioSettings::mic2On))                          \
    P (Float, pos1, "pos1", "Mic 1 position", Range (-100.0f, 100.0f, 1.0f, 1.0f), "", in (&StudioSettings::pos1))       \
    P (Float, pos2, "pos2", "Mic 2 position", Range (-100.0f, 100.0f, 1.0f, 1.0f), "", in (&StudioSettings::pos2))       \
    P (Float, dist1, "dist1", "Mic 1 distance", Range (10.0f, 100.0f, 1.0f, 1.0f), "cm", in (&StudioSettings::dist1))    \
    P (Float, dist2, "dist2", "Mic 2 distance", Range (10.0f, 100.0f, 1.0f, 1.0f), "cm", in (&StudioSettings::dist2))    \
    P (Float, level1, "level1", "Mic 1 level", Range (-60.0f, 6.0f, 0.1f, 1.0f), "dB", in (&StudioSettings::level1))     \
    P (Float, level2, "level2", "Mic 2 level", Range (-60.0f, 6.0f, 0.1f, 1.0f), "dB", in (&StudioSettings::level2))     \
    P (Float, pan1, "pan1", "Mic 1 pan", Range (-100.0f, 100.0f, 1.0f, 1.0f), "", in (&StudioSettings::pan1))            \
    P (Float, pan2, "pan2", "Mic 2 pan", Range (-100.0f, 100.0f, 1.0f, 1.0f), "", in (&StudioSettings::pan2))            \
    P (Bool, micAlign, "micAlign", "Align microphone arrivals", Toggle(), "", in (&StudioSettings::micAlign))            \
    P (Bool, micFlip, "micFlip", "Invert microphone 2", Toggle(), "", in (&StudioSettings::micFlip))                     \
    P (Float, studioWidth, "studioWidth", "Mic stereo width", Range (0.0f, 160.0f, 1.0f, 1.0f), "%",                     \
       in (&StudioSettings::studioWidth))                                                                                \
    P (Float, roomAmount, "early", "Studio room amount", Range (0.0f, 100.0f, 1.0f, 1.0f), "%",                          \
       in (&StudioSettings::early))                                                                                      \
    P (Choice<int>, space, "space", "Studio space", Choices (BrakmoorChoices::spaces), "", unbound (1.0f))             \
    P (Choice<StereoRig::Technique>, technique, "technique", "Stereo technique",                                         \
       Choices (BrakmoorChoices::techniques, notAutomatable), "", in (&StudioSettings::technique))                     \
    P (Bool, mic1On, "mic1On", "First microphone", Toggle(), "", in (&StudioSettings::mic1On))                           \
    P (Bool, autoPair, "autoPair", "Automatic factory IR polarity", Toggle(), "", unbound (true))                      \
    P (Bool, alignDry, "alignDry", "Align dry to wet", Toggle(), "", unbound (true))

} // namespace corvantis
