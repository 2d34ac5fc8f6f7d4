#include "RenderJob.h"

namespace corvantis
{

namespace
{
    // The convolution engines are built on background threads after
    // prepareToPlay. Feeding silence until they are in place leaves every
    // state at rest, so a render does not depend on how fast that happened.
    void settle (juce::AudioProcessor& processor, int channels, int blockSize, double sampleRate)
    {
        juce::AudioBuffer<float> silence (channels, blockSize);
        juce::MidiBuffer midi;
        // About 1.5 seconds of silence: at 48 kHz with blocks of 512 that is 140 blocks. The
        // sleeps in the first 60 add at least 300 ms of real time for the background threads to
        // finish.
        const int blocks = juce::jmax (1, (int) (1.5 * sampleRate / blockSize));
        for (int i = 0; i < blocks; ++i)
        {
            // processBlock writes its output into the same buffer, so it must be cleared again
            // before each pass.
            silence.clear();
            processor.processBlock (silence, midi);
            if (i < 60)
                juce::Thread::sleep (5);
        }
    }
}

// JUCE's VST3 hosting keeps a plug-in's state as the component's and the
// controller's streams inside its own XML; a preset file is the component's.
juce::MemoryBlock RenderJob::forHost (juce::AudioProcessor& processor, const juce::MemoryBlock& pluginState)
{
    auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor);
    if (instance == nullptr || instance->getPluginDescription().pluginFormatName != "VST3")
        return pluginState;

    juce::XmlElement state ("VST3PluginState");
    // Only the component stream is written; no controller stream goes with it.
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

bool RenderJob::run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                     juce::AudioBuffer<float>& output, juce::String& error,
                     const std::function<void (double)>& progress) const
{
    const int outChannels = monoOutput ? 1 : 2;
    const int inChannels = monoOutput ? 1 : juce::jlimit (1, 2, input.getNumChannels());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outChannels));
    if (! processor.setBusesLayout (layout))
    {
        error = "the plug-in refused the channel layout";
        return false;
    }

    if (presetState.getSize() > 0)
    {
        const auto state = forHost (processor, presetState);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    if (program >= 0)
    {
        // A VST3 host's program change reaches the plug-in only when it differs from
        // the program the plug-in reports (a fresh instance reports the first, whatever
        // it holds), so a program equal to it is chosen by way of another one.
        if (processor.getCurrentProgram() == program && processor.getNumPrograms() > 1)
            processor.setCurrentProgram (program == 0 ? 1 : 0);
        processor.setCurrentProgram (program);
    }
    const auto& parameters = processor.getParameters();
    for (const auto& [index, value] : settings)
        if (juce::isPositiveAndBelow (index, parameters.size()))
            parameters[index]->setValueNotifyingHost (value);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    settle (processor, outChannels, blockSize, sampleRate);

    const int latency = processor.getLatencySamples();
    const int inputLength = input.getNumSamples();
    const int tailMax = renderTail ? (int) std::ceil (juce::jmin (processor.getTailLengthSeconds(), 30.0) * sampleRate) : 0;
    const int total = latency + inputLength + tailMax;

    output.setSize (outChannels, inputLength + tailMax);
    output.clear();

    juce::AudioBuffer<float> block (outChannels, blockSize);
    juce::MidiBuffer midi;
    const float silentLevel = juce::Decibels::decibelsToGain (-96.0f);
    int silentRun = 0;
    int written = 0;

    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = juce::jmin (blockSize, total - pos);
        block.setSize (outChannels, n, false, false, true);
        block.clear();

        for (int c = 0; c < inChannels; ++c)
        {
            const int available = juce::jmin (n, inputLength - pos);
            if (available <= 0)
                break;
            if (monoOutput && input.getNumChannels() > 1)
            {
                // Stereo into a mono render: fold to mono first.
                for (int s = 0; s < input.getNumChannels(); ++s)
                    block.addFrom (0, 0, input, s, pos, available, 1.0f / (float) input.getNumChannels());
            }
            else
            {
                block.copyFrom (c, 0, input, c, pos, available);
            }
        }

        processor.processBlock (block, midi);

        // Drop the first latency samples, as a DAW's export compensates them.
        for (int i = 0; i < n; ++i)
        {
            const int target = pos + i - latency;
            if (target < 0 || target >= output.getNumSamples())
                continue;
            float peak = 0.0f;
            for (int c = 0; c < outChannels; ++c)
            {
                const float v = block.getSample (c, i);
                output.setSample (c, target, v);
                peak = juce::jmax (peak, std::abs (v));
            }
            written = target + 1;
            silentRun = (target >= inputLength && peak < silentLevel) ? silentRun + 1 : 0;
        }

        if (progress)
            progress ((double) juce::jmin (pos + n, total) / (double) juce::jmax (1, total));

        // The tail ends once the output has stayed below -96 dB for 200 ms.
        if (written > inputLength && silentRun > (int) (0.2 * sampleRate))
            break;
    }

    processor.releaseResources();
    const int keep = juce::jmax (inputLength, written - (written > inputLength ? silentRun : 0));
    output.setSize (outChannels, juce::jmax (1, keep), true, true, false);
    return true;
}

} // namespace corvantis
