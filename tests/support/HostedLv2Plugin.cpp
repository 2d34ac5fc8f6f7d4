#include "support/HostedLv2Plugin.h"
#include "support/HostedPlugin.h"
#include "support/TestProgram.h"

#include <cstdlib>
#include <optional>
#include <string>

using namespace corvantis;

namespace
{
    // JUCE's LV2 hosting always scans ~/.lv2 first. A Corvantis installed there
    // has the same URI as the built one and could be found instead, so the scan
    // runs with HOME pointing at an empty folder for the while.
    class HomeWithoutPlugins
    {
    public:
        HomeWithoutPlugins()
        {
            if (const char* home = std::getenv ("HOME"))
                previous = std::string (home);
            setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        }

        ~HomeWithoutPlugins()
        {
            // A HOME that was unset is removed again rather than restored as an empty string,
            // which would be a different environment.
            if (previous)
                setenv ("HOME", previous->c_str(), 1);
            else
                unsetenv ("HOME");
        }

    private:
        juce::TemporaryFile folder { "corvantis-home" };
        std::optional<std::string> previous;
    };
}

namespace corvantis::test
{
    juce::File builtLv2Bundle()
    {
        return juce::File (CORVANTIS_LV2_BUNDLE_PATH);
    }

    juce::String lv2PluginUri()
    {
        return CORVANTIS_LV2_URI;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2Bundle (juce::String& error, double sampleRate, int blockSize)
    {
        std::unique_ptr<juce::LV2PluginFormat> format;
        {
            HomeWithoutPlugins home;
            format = std::make_unique<juce::LV2PluginFormat>();
        }
        format->searchPathsForPlugins (juce::FileSearchPath (builtLv2Bundle().getParentDirectory().getFullPathName()),
                                       false);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, lv2PluginUri());
        if (found.isEmpty())
        {
            error = "no plug-in " + lv2PluginUri() + " found in " + builtLv2Bundle().getFullPathName();
            return nullptr;
        }

        // JUCE 7.0.5's LV2 host reads the scale points' labels (the techniques' degree
        // signs among them) as ASCII, which its String asserts against; the labels
        // are UTF-8, as LV2 has them, and the host keeps them all the same.
        const ToleratedAssertion utf8Labels ("juce_String.cpp:315");
        keepLoaded (builtLv2Bundle().getChildFile ("libCorvantis.so"));
        auto instance = format->createInstanceFromDescription (*found.getFirst(),
                                                               sampleRate > 0 ? sampleRate : 48000.0, blockSize, error);
        if (instance != nullptr && sampleRate > 0)
        {
            instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }
}
