#include "support/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

#if CORVANTIS_SANITIZER_BUILD && (JUCE_LINUX || JUCE_BSD)
 #include <dlfcn.h>
#endif

using namespace corvantis;

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY, JUCE (the tests' and every loaded bundle's) connects to
    // display :0 if one is there, such as the editor tests' Xvfb running beside
    // these tests, and the process ends when that display goes away. Nothing
    // here needs a display, so keep off it before anything starts JUCE.
    const bool headless = []
    {
        if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
            setenv ("DISPLAY", "none", 1);
        return true;
    }();
   #endif
}

namespace corvantis::test
{
    // The leak checker reports what a bundle still holds when the process ends; a
    // bundle unloaded by then would show as an unknown module, so the sanitizer
    // builds keep each one loaded once it has been (as most hosts do).
    void keepLoaded (const juce::File& library)
    {
       #if CORVANTIS_SANITIZER_BUILD && (JUCE_LINUX || JUCE_BSD)
        static_cast<void> (dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE));
       #else
        juce::ignoreUnused (library);
       #endif
    }

    juce::File builtBundle()
    {
        return juce::File (CORVANTIS_VST3_BUNDLE_PATH);
    }

    bool describeBundle (juce::PluginDescription& description, juce::String& error)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, builtBundle().getFullPathName());
        if (found.isEmpty())
        {
            error = "no plug-in found in " + builtBundle().getFullPathName();
            return false;
        }
        description = *found.getFirst();
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadBundle (juce::String& error, double sampleRate, int blockSize)
    {
        juce::PluginDescription description;
        if (! describeBundle (description, error))
            return nullptr;

        for (const auto& library : builtBundle().getChildFile ("Contents")
                                       .findChildFiles (juce::File::findFiles, true, "Corvantis.so"))
            keepLoaded (library);
        juce::VST3PluginFormat format;
        auto instance = format.createInstanceFromDescription (description, sampleRate > 0 ? sampleRate : 48000.0,
                                                              blockSize, error);
        if (instance != nullptr && sampleRate > 0)
        {
            instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }

    juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (200) == name)
                return parameter;
        return nullptr;
    }
}
