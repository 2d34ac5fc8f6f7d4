/*
 * Hosts the built plugin for tests: changes are set by parameter ID, audio is pushed through in
 * host blocks, and the result is collected in output. A second processor supplies the names and
 * value ranges. The usual order is to check loaded(), make settings, call prepare() and then play;
 * the calls that reach the plugin do not check for a failed load.
 */
#include "support/BundleSession.h"
#include "support/HostedPlugin.h"

namespace corvantis::test
{
    BundleSession::BundleSession (double sampleRate, int blockSize) : rate (sampleRate), block (blockSize)
    {
        plugin = loadBundle (error, 0.0);
        if (plugin != nullptr)
            plugin->setRateAndBufferSizeDetails (rate, block);
    }

    // A hosted instance hears parameter and program changes with its next
    // block: one silent block delivers them.
    void BundleSession::deliver()
    {
        if (! prepared)
            plugin->prepareToPlay (rate, block);
        prepared = true;
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (silence, midi);
    }

    void BundleSession::prepare (bool offline)
    {
        plugin->setNonRealtime (offline);
        // Pending changes have to reach the plugin before it is prepared again, or they would
        // still ramp in. The silent block is not added to output.
        deliver();
        // Released first: the host skips a prepare at an unchanged rate and block size.
        plugin->releaseResources();
        plugin->prepareToPlay (rate, block);   // every ramp starts at its new value
        output.setSize (2, 0);
        played = 0;
    }

    void BundleSession::set (const char* id, float value)
    {
        // The reference turns the value in its own units into the 0 to 1 that hosts use.
        auto* ours = reference.parameters.getParameter (id);
        jassert (ours != nullptr);
        if (auto* hosted = ours != nullptr ? findParameterByName (*plugin, ours->getName (200)) : nullptr)
            hosted->setValueNotifyingHost (ours->convertTo0to1 (value));
        else
            jassertfalse;
    }

    void BundleSession::program (int index)
    {
        plugin->setCurrentProgram (index);
        deliver();
    }

    void BundleSession::play (const juce::AudioBuffer<float>& input)
    {
        const int total = input.getNumSamples();
        const int start = output.getNumSamples();
        output.setSize (2, start + total, true, true, true);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < total; done += block)
        {
            // The last block may be short: 600 samples in blocks of 256 go as 256, 256 and 88.
            const int n = juce::jmin (block, total - done);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            for (int c = 0; c < 2; ++c)
                view.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), done, n);
            plugin->processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, start + done, view, c, 0, n);
        }
        played += total;
    }

    void BundleSession::play (int numSamples, const std::function<float (int)>& signal)
    {
        juce::AudioBuffer<float> input (1, numSamples);
        // Counting from played keeps the signal's phase unbroken between calls; after 256 samples
        // the next call starts at position 256.
        for (int i = 0; i < numSamples; ++i)
            input.setSample (0, i, signal (played + i));
        play (input);
    }

    void BundleSession::playImpulse (int length)
    {
        juce::AudioBuffer<float> impulse (1, length);
        impulse.clear();
        impulse.setSample (0, 0, 0.5f);
        play (impulse);
    }
}
