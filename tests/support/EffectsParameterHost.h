/*
 * Lets a test set parameters by id and then measure the audio that a block under test produces.
 * The host is an audio processor whose callbacks do nothing; it exists because a parameter tree
 * needs a processor to belong to. A test writes values through set, runs its own block against the
 * tree, and passes the output samples to the free functions, which turn them into a level or a
 * pitch. Those functions keep no state and don't need the host.
 */
#pragma once

#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace corvantis::test
{
    // A bare processor holding the full parameter tree, for blocks that only
    // need their parameters (the effect block, the pedals).
    class EffectsParameterHost : public juce::AudioProcessor
    {
    public:
        EffectsParameterHost() : tree (*this, nullptr, "PARAMETERS", BrakmoorProcessor::layout()) {}

        // Writes a parameter's raw value in its own units (no snapping, no host call).
        void set (const char* id, float value)
        {
            auto* raw = tree.getRawParameterValue (id);
            jassert (raw != nullptr);
            // Only the tree's atomic copy changes. The parameter object keeps its old value, so
            // code under test must read through getRawParameterValue to see this one.
            raw->store (value);
        }

        const juce::String getName() const override { return "EffectsParameterHost"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        // Declared before tree so that JUCE is initialised when the tree is built and is shut down
        // only after the tree is gone.
        juce::ScopedJuceInitialiser_GUI juceInit;
        juce::AudioProcessorValueTreeState tree;
    };

    inline double rms (const float* data, int count)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += (double) data[i] * data[i];
        // An empty block gives 0 instead of dividing by zero.
        return count > 0 ? std::sqrt (sum / count) : 0.0;
    }

    inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

    // Frequency of a steady tone from its rising zero crossings (interpolated).
    inline double zeroCrossingFrequency (const std::vector<float>& signal, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = 1; i < signal.size(); ++i)
        {
            if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            {
                // The straight line between the two samples gives the fraction: -0.25 followed by
                // 0.75 crosses 0.25 of a sample after i - 1. The divisor can't be zero, since the
                // first sample is below zero and the second is not.
                const double t = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        // N crossings span N - 1 periods: 11 crossings over 1000 samples at 48000 Hz give 10 *
        // 48000 / 1000 = 480 Hz. Fewer than two crossings give 0.
        return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
    }
}
