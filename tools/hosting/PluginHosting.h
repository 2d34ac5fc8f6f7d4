#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis::hosting
{

// The plug-in formats this build can host (VST3 and LV2), added to a manager.
void addFormats (juce::AudioPluginFormatManager& manager);

} // namespace corvantis::hosting
