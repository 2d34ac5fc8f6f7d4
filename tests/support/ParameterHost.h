#pragma once

#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvantis::test
{
    // A juce::AudioProcessor with every host-facing override stubbed, for
    // fixtures that only need a processor object (a parameter tree's owner, or
    // a stand-in plug-in for the render job).
    class BareProcessor : public juce::AudioProcessor
    {
    public:
        using juce::AudioProcessor::AudioProcessor;

        const juce::String getName() const override { return "BareProcessor"; }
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
    };

    // A bare processor holding the plug-in's full parameter tree, for the
    // blocks that only read parameters (studio, rig, effect block, pedals).
    class ParameterHost : public BareProcessor
    {
    public:
        ParameterHost() : tree (*this, nullptr, "PARAMETERS", BrakmoorProcessor::layout()) {}

        // Writes a raw value in the parameter's own units, as the audio thread reads it
        // (no snapping to the interval, no host notification).
        void set (const char* id, float value)
        {
            auto* raw = tree.getRawParameterValue (id);
            jassert (raw != nullptr);
            raw->store (value);
        }

        juce::ScopedJuceInitialiser_GUI juceInit;
        juce::AudioProcessorValueTreeState tree;
    };

    // A processor parameter's raw value in its own units.
    inline float parameterValue (BrakmoorProcessor& p, const char* id)
    {
        auto* raw = p.parameters.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : -12345.0f;
    }

    // The processor's state block and its XML.
    inline juce::MemoryBlock stateOf (BrakmoorProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Sets a processor parameter as the host would, in the parameter's own units.
    inline void setParameter (BrakmoorProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        jassert (parameter != nullptr);
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}
