#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built Corvantis.lv2 bundle through JUCE's LV2 hosting, the way a
// Linux host finds it: by its URI, in a bundle on the LV2 search path.
namespace corvantis::test
{
    juce::File builtLv2Bundle();

    // The plug-in's URI, as the bundle's manifest declares it.
    juce::String lv2PluginUri();

    // A fresh instance of the bundle's plug-in, prepared for playback unless
    // sampleRate is 0. Null (with error set) when loading fails.
    std::unique_ptr<juce::AudioPluginInstance> loadLv2Bundle (juce::String& error, double sampleRate = 48000.0,
                                                              int blockSize = 512);
}
