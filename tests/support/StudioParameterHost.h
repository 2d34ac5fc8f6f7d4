/*
 * Lets the studio block and the rig run on the plug-in's real parameter layout without the plug-in
 * itself. The processor overrides do nothing; the object exists to own the value tree. Tests
 * change values with set, and code holding the tree's raw value pointers sees them on its next
 * read.
 */
#pragma once

#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis::test
{
    // A bare processor holding the full parameter tree, for the studio block and the rig.
    class StudioParameterHost : public juce::AudioProcessor
    {
    public:
        StudioParameterHost() : tree (*this, nullptr, "PARAMETERS", BrakmoorProcessor::layout()) {}

        // Writes a raw value in the parameter's own units, as the audio thread reads it.
        void set (const char* id, float value)
        {
            auto* raw = tree.getRawParameterValue (id);
            jassert (raw != nullptr);
            // Only the raw atomic changes: the parameter object and its listeners are not told,
            // and out-of-range values are not clamped.
            raw->store (value);
        }

        const juce::String getName() const override { return "StudioParameterHost"; }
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

        // Declared before tree so JUCE is initialised before the tree is built and released after
        // it is destroyed.
        juce::ScopedJuceInitialiser_GUI juceInit;
        juce::AudioProcessorValueTreeState tree;
    };
}
