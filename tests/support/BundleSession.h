#pragma once

#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace corvantis::test
{
    // The built Corvantis.vst3, hosted as a DAW hosts it and driven by our
    // parameter IDs (looked up through their names, which is all VST3 shows).
    // Audio goes through in host blocks; the output keeps growing.
    class BundleSession
    {
    public:
        BundleSession (double sampleRate = 48000.0, int blockSize = 256);

        bool loaded() const noexcept { return plugin != nullptr; }
        const juce::String& loadError() const noexcept { return error; }

        // Prepares (again): settings made before it start without ramps. Offline
        // a changed impulse lands in the block that asks for it.
        void prepare (bool offline = true);

        // In the parameter's own units (dB, Hz, %, a choice's index, 0 / 1).
        void set (const char* id, float value);
        void program (int index);

        // Processes the input (one channel feeds both) in host blocks, each
        // block's settings at the block's start; appends to output.
        void play (const juce::AudioBuffer<float>& input);
        // The same for a signal made sample by sample (its position counts on).
        void play (int numSamples, const std::function<float (int)>& signal);
        // An impulse of 0.5 and silence after it, length samples in all: the
        // response of a linear setting.
        void playImpulse (int length);

        juce::AudioPluginInstance& instance() noexcept { return *plugin; }
        double sampleRate() const noexcept { return rate; }
        int blockSize() const noexcept { return block; }

        juce::AudioBuffer<float> output;   // stereo, everything played since the last prepare
        int played = 0;

    private:
        void deliver();

        juce::ScopedJuceInitialiser_GUI juceInit;
        BrakmoorProcessor reference;   // our parameter names
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::String error;
        double rate;
        int block;
        bool prepared = false;
    };
}
