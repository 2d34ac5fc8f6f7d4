/*
 * Builds the full parameter list for the value tree: three small lambdas each add one typed
 * parameter with its ID, display name, range and default. BrakmoorParameters later binds to the
 * same IDs and kinds, and aborts at construction if one is absent or of another kind. The defaults
 * do more than set up a fresh instance: choosing a factory program resets each parameter that the
 * program does not list to its default. Changing a default here therefore changes those programs
 * too.
 */
#include "processor/Processor.h"
#include "processor/Choices.h"
#include "processor/ImpulseLibrary.h"

namespace corvantis
{

juce::StringArray BrakmoorProcessor::microphones()
{
    return BrakmoorChoices::microphones();
}

juce::AudioProcessorValueTreeState::ParameterLayout BrakmoorProcessor::layout()
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    Layout params;

    // JUCE's Audio Unit wrapper orders parameters by this hint, so a parameter added after a
    // release should carry a higher value while the existing ones keep theirs.
    constexpr int versionHint = 1;

    // The limits, the default and the interval (the snapping step) are in the parameter's own
    // units. A skew of 1 is linear; below 1 it gives the low end of the range more of the
    // control's travel.
    auto addFloat = [&params] (const char* id, const char* name, float min, float max, float def,
                               float interval, float skew)
    {
        params.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                                 juce::NormalisableRange<float> (min, max, interval, skew),
                                                                 def));
    };
    auto addBool = [&params] (const char* id, const char* name, bool def)
    {
        params.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, def));
    };
    // The default is an index into the list, not a value, so inserting an entry ahead of it
    // silently selects another choice.
    auto addChoice = [&params] (const char* id, const char* name, const juce::StringArray& choices, int def)
    {
        params.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name,
                                                                  choices, def));
    };

    // One copy of each list serves both slots, so an index means the same entry for microphone 1
    // and 2, and for guitar A and B.
    const auto microphoneList = BrakmoorChoices::microphones();
    const auto guitarList = BrakmoorLibrary::choices();

    // The IDs must equal the member names in BrakmoorParameters, whose binding macro turns each
    // name into the ID it looks up.
    addBool ("custom", "Use custom IR A", false);
    addBool ("customB", "Use custom IR B", false);
    // The lowest setting is -24 dB, well above the -100 dB floor where the processor's gain
    // conversion mutes, so neither Input nor Output can silence the signal.
    addFloat ("input", "Input", -24.0f, 24.0f, 0.0f, 0.1f, 1.0f);
    // Percentages stay 0 to 100 here and the processor scales them by 0.01: the default of 100
    // becomes a wet mix of 1.0, with no dry signal.
    addFloat ("blend", "Dry / Wet", 0.0f, 100.0f, 100.0f, 0.1f, 1.0f);
    addFloat ("output", "Output", -24.0f, 24.0f, 0.0f, 0.1f, 1.0f);
    addBool ("bypass", "Bypass", false);
    // At 0 only guitar A is heard and at 100 only guitar B. The processor uses this value only
    // while "dual" is on; otherwise its mix heads for 0.
    addFloat ("irMix", "IR A / B", 0.0f, 100.0f, 0.0f, 0.1f, 1.0f);
    addBool ("invertB", "Invert IR B polarity", false);
    addChoice ("mic", "Microphone Colour", microphoneList, 0);
    addBool ("eqOn", "EQ enabled", false);
    // With a skew of 0.5, half travel gives 20 + 230 * 0.5^2 = 77.5 before snapping, where a
    // linear control would give 135.
    addFloat ("lowCut", "Low Cut", 20.0f, 250.0f, 70.0f, 1.0f, 0.5f);
    addFloat ("lowGain", "Low Shelf", -12.0f, 12.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("midGain", "Mid Gain", -12.0f, 12.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("midFreq", "Mid Frequency", 200.0f, 5000.0f, 900.0f, 1.0f, 0.5f);
    addFloat ("midQ", "Mid Q", 0.3f, 4.0f, 1.0f, 0.01f, 1.0f);
    addFloat ("highGain", "High Shelf", -12.0f, 12.0f, 0.0f, 0.1f, 1.0f);
    addBool ("compOn", "Compressor enabled", false);
    addFloat ("threshold", "Threshold", -48.0f, 0.0f, -18.0f, 0.1f, 1.0f);
    addFloat ("ratio", "Ratio", 1.0f, 12.0f, 3.0f, 0.1f, 1.0f);
    addFloat ("attack", "Attack", 0.1f, 100.0f, 15.0f, 0.1f, 0.5f);
    addFloat ("release", "Release", 20.0f, 1000.0f, 150.0f, 1.0f, 0.5f);
    addFloat ("makeup", "Makeup", 0.0f, 18.0f, 0.0f, 0.1f, 1.0f);
    addBool ("reverbOn", "Reverb enabled", false);
    addFloat ("reverbMix", "Reverb Mix", 0.0f, 100.0f, 15.0f, 0.1f, 1.0f);
    addFloat ("preDelay", "Pre-delay", 0.0f, 100.0f, 15.0f, 0.1f, 1.0f);
    addFloat ("width", "Reverb Width", 0.0f, 100.0f, 100.0f, 0.1f, 1.0f);
    // The defaults 0 and 1 index the factory guitar table, so A and B start on different guitars.
    addChoice ("extraIR", "Guitar A", guitarList, 0);
    addChoice ("extraIRB", "Guitar B", guitarList, 1);
    addChoice ("reverbType", "Reverb Space", BrakmoorChoices::reverbs(), 0);
    addFloat ("reverbLowCut", "Reverb Low Cut", 20.0f, 600.0f, 150.0f, 1.0f, 0.5f);
    addFloat ("reverbHighCut", "Reverb High Cut", 2000.0f, 20000.0f, 9000.0f, 1.0f, 0.5f);
    addFloat ("bOffset", "IR B Relative Timing", -20.0f, 20.0f, 0.0f, 0.001f, 1.0f);
    addBool ("alignOn", "IR timing enabled", true);
    addBool ("preampOn", "Preamp enabled", false);
    addFloat ("drive", "Preamp Drive", 0.0f, 18.0f, 6.0f, 0.1f, 1.0f);
    addFloat ("preampTone", "Preamp Tone", -6.0f, 6.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("preampMix", "Preamp Blend", 0.0f, 100.0f, 100.0f, 0.1f, 1.0f);
    addFloat ("preampOutput", "Preamp Output", -18.0f, 18.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("compMix", "Compressor Blend", 0.0f, 100.0f, 100.0f, 0.1f, 1.0f);
    addBool ("doublerOn", "Doubler enabled", false);
    addFloat ("doubleAmount", "Doubler Amount", 0.0f, 50.0f, 25.0f, 0.1f, 1.0f);
    addFloat ("doubleTiming", "Doubler Timing", 8.0f, 35.0f, 16.0f, 0.1f, 1.0f);
    addFloat ("doubleDetune", "Doubler Detune", 0.0f, 12.0f, 6.0f, 0.1f, 1.0f);
    addFloat ("doubleWidth", "Doubler Width", 0.0f, 100.0f, 100.0f, 0.1f, 1.0f);
    addFloat ("bassFreq", "Low Shelf Frequency", 40.0f, 500.0f, 120.0f, 1.0f, 0.5f);
    addFloat ("airFreq", "High Shelf Frequency", 2000.0f, 16000.0f, 6000.0f, 1.0f, 0.5f);
    addFloat ("presenceFreq", "Mid 2 Frequency", 400.0f, 12000.0f, 3200.0f, 1.0f, 0.5f);
    addFloat ("presenceGain", "Mid 2 Gain", -12.0f, 12.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("presenceQ", "Mid 2 Q", 0.3f, 10.0f, 1.0f, 0.01f, 1.0f);
    addBool ("notchOn", "Notch enabled", false);
    // A stronger skew for the wide range: half travel gives 40 + 11960 * 0.5^(1 / 0.3), about
    // 1227, where a skew of 0.5 would give 3030.
    addFloat ("notchFreq", "Notch Frequency", 40.0f, 12000.0f, 180.0f, 1.0f, 0.3f);
    addFloat ("notchDepth", "Notch Depth", 0.0f, 24.0f, 12.0f, 0.1f, 1.0f);
    addFloat ("notchQ", "Notch Q", 2.0f, 30.0f, 10.0f, 0.1f, 1.0f);
    // While this is off the A/B mix fades to guitar A, and once the fade ends guitar B's
    // convolution is no longer run.
    addBool ("dual", "Dual guitars", false);
    addChoice ("mic2", "Microphone 2", microphoneList, 3);
    addBool ("mic2On", "Second microphone", false);
    addFloat ("pos1", "Mic 1 position", -100.0f, 100.0f, 0.0f, 1.0f, 1.0f);
    addFloat ("pos2", "Mic 2 position", -100.0f, 100.0f, 55.0f, 1.0f, 1.0f);
    addFloat ("dist1", "Mic 1 distance", 10.0f, 100.0f, 35.0f, 1.0f, 1.0f);
    addFloat ("dist2", "Mic 2 distance", 10.0f, 100.0f, 50.0f, 1.0f, 1.0f);
    addFloat ("level1", "Mic 1 level", -60.0f, 6.0f, 0.0f, 0.1f, 1.0f);
    addFloat ("level2", "Mic 2 level", -60.0f, 6.0f, -9.0f, 0.1f, 1.0f);
    addFloat ("pan1", "Mic 1 pan", -100.0f, 100.0f, 0.0f, 1.0f, 1.0f);
    addFloat ("pan2", "Mic 2 pan", -100.0f, 100.0f, 45.0f, 1.0f, 1.0f);
    addBool ("micAlign", "Align microphone arrivals", true);
    addBool ("micFlip", "Invert microphone 2", false);
    addFloat ("studioWidth", "Mic stereo width", 0.0f, 160.0f, 100.0f, 1.0f, 1.0f);
    addFloat ("early", "Studio room amount", 0.0f, 100.0f, 0.0f, 1.0f, 1.0f);
    addChoice ("space", "Studio space", BrakmoorChoices::spaces(), 1);
    // Added without addChoice because that lambda takes no attributes. Hosts are told not to
    // automate this one, but it is still an ordinary choice parameter that factory programs set
    // and BrakmoorParameters binds.
    params.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "technique", versionHint },
                                                              "Stereo technique", BrakmoorChoices::techniques(), 0,
                                                              juce::AudioParameterChoiceAttributes().withAutomatable (false)));
    // Together with "mic2On" defaulting to false, this starts a fresh instance on microphone 1
    // alone.
    addBool ("mic1On", "First microphone", true);
    addBool ("autoPair", "Automatic factory IR polarity", true);

    return params;
}

} // namespace corvantis
