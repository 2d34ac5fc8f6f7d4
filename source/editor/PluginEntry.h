#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's factory, which the wrappers look up in the global namespace: a new
// processor, with its editor installed. The wrappers declare it themselves.
#if ! JucePlugin_Build_VST3 && ! JucePlugin_Build_LV2 && ! JucePlugin_Build_Standalone
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
#endif

namespace corvantis
{

// Gives every processor its editor (the plug-in's factory does this before it makes
// one; programs and tests that open windows of processors they make call it first).
void installBrakmoorEditor();

} // namespace corvantis
