#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built Corvantis.vst3 bundle through JUCE's VST3 hosting, as a DAW
// would: the tests exercise the real binary, not the class in-process.
namespace corvantis::test
{
    juce::File builtBundle();

    // In the sanitizer builds, keeps a plug-in's library loaded for the rest of the
    // process once it has been, so that what it holds at the end is reported by name.
    void keepLoaded (const juce::File& library);

    // Describes the bundle's plug-in; false when it cannot be scanned.
    bool describeBundle (juce::PluginDescription& description, juce::String& error);

    // A fresh instance of the bundle's plug-in, prepared for playback unless
    // sampleRate is 0. Null (with error set) when loading fails.
    std::unique_ptr<juce::AudioPluginInstance> loadBundle (juce::String& error, double sampleRate = 48000.0,
                                                           int blockSize = 512);

    // The hosted instance's parameter by VST3 parameter ID text (our string IDs
    // are not visible through VST3, so look parameters up by name).
    juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name);
}
