#pragma once

// Renders audio through the built Corvantis.vst3 as a DAW's offline bounce
// does: a factory program (or the defaults), then parameters set away from it
// in their own units, a mono take into a stereo output, the reported latency
// removed and a tail appended. One loaded instance serves any number of renders.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace corvantis
{
    class BrakmoorProcessor;
}

namespace corvantis::test
{
    class ProgramRenderer
    {
    public:
        struct Setting
        {
            juce::String id;   // parameter ID, e.g. "early"
            float value;       // in the parameter's own units
        };

        explicit ProgramRenderer (double sampleRate = 48000.0, int blockSize = 1024);
        ~ProgramRenderer();

        bool isLoaded() const noexcept { return plugin != nullptr; }
        const juce::String& loadError() const noexcept { return error; }
        double sampleRate() const noexcept { return rate; }

        // program -1 keeps the parameters as the last render left them (a fresh
        // instance: the defaults).
        // The output holds the input's length plus tailSeconds, in two channels.
        juce::AudioBuffer<float> render (int program, const std::vector<Setting>& settings,
                                         const juce::AudioBuffer<float>& input, double tailSeconds);

        // The same take with the plug-in bypassed: the dry signal as the track carries it.
        juce::AudioBuffer<float> renderBypassed (const juce::AudioBuffer<float>& input);

    private:
        double rate;
        int block;
        juce::String error;
        std::unique_ptr<BrakmoorProcessor> reference;   // the parameter ranges, for normalised values
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}
