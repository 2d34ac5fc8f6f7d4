/*
 * Drives a hosted plug-in through offline renders, with an in-process processor beside it that
 * only converts parameter values. Each render selects a program, applies settings, prepares the
 * plug-in, runs silence to settle it and then processes the take. Parameters stay in the one
 * instance between renders, so their order matters when no program is chosen.
 */
#include "support/ProgramRenderer.h"

#include "processor/Processor.h"
#include "support/HostedPlugin.h"

namespace corvantis::test
{
    ProgramRenderer::ProgramRenderer (double sampleRate, int blockSize)
        : rate (sampleRate), block (blockSize), reference (std::make_unique<BrakmoorProcessor>())
    {
        // A rate of 0 leaves the instance unprepared, so the bus layout can be set before render
        // prepares it.
        plugin = loadBundle (error, 0.0);
        if (plugin == nullptr)
            return;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        if (! plugin->setBusesLayout (layout))
        {
            error = "the plug-in refused a mono-to-stereo layout";
            plugin.reset();
        }
    }

    ProgramRenderer::~ProgramRenderer() = default;

    juce::AudioBuffer<float> ProgramRenderer::render (int program, const std::vector<Setting>& settings,
                                                      const juce::AudioBuffer<float>& input, double tailSeconds)
    {
        // Sized before the load check, so a failed load still yields silence of the expected
        // length.
        juce::AudioBuffer<float> output (2, input.getNumSamples() + (int) std::lround (tailSeconds * rate));
        output.clear();
        if (plugin == nullptr)
            return output;

        if (program >= 0)
        {
            // A host that asks for the program it already reports changes nothing,
            // so reach it by way of another.
            if (plugin->getCurrentProgram() == program)
                plugin->setCurrentProgram ((program + 1) % juce::jmax (1, plugin->getNumPrograms()));
            plugin->setCurrentProgram (program);
        }
        const auto& hosted = plugin->getParameters();
        for (const auto& s : settings)
        {
            auto* ours = reference->parameters.getParameter (s.id);
            jassert (ours != nullptr);
            // Parameters are matched by index, which relies on the hosted plug-in listing them in
            // the same order as the reference processor; the bounds check skips one it does not
            // have.
            if (ours != nullptr && juce::isPositiveAndBelow (ours->getParameterIndex(), hosted.size()))
                hosted[ours->getParameterIndex()]->setValueNotifyingHost (ours->convertTo0to1 (s.value));
        }

        // Prepared afresh for every render, so nothing of the last one rings on.
        plugin->setNonRealtime (true);
        plugin->setRateAndBufferSizeDetails (rate, block);
        plugin->prepareToPlay (rate, block);

        juce::AudioBuffer<float> audio (2, block);
        juce::MidiBuffer midi;

        // A little silence first: the parameters reach the processor with the
        // first blocks, and their switches and the impulse changes settle.
        for (int i = 0; i < (int) (0.25 * rate / block) + 1; ++i)
        {
            audio.clear();
            plugin->processBlock (audio, midi);
        }

        const int latency = plugin->getLatencySamples();
        // Runs on past the output's length by the latency, so the end of the tail has come out of
        // the plug-in too.
        const int total = output.getNumSamples() + latency;
        for (int pos = 0; pos < total; pos += block)
        {
            const int n = juce::jmin (block, total - pos);
            audio.setSize (2, n, false, false, true);
            audio.clear();
            // Zero or negative once the take has ended; the cleared block then feeds silence for
            // the tail.
            const int available = juce::jmin (n, input.getNumSamples() - pos);
            if (available > 0)
                audio.copyFrom (0, 0, input, 0, pos, available);
            plugin->processBlock (audio, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (const int at = pos + i - latency; at >= 0 && at < output.getNumSamples())
                        output.setSample (c, at, audio.getSample (c, i));
        }
        plugin->releaseResources();
        return output;
    }

    juce::AudioBuffer<float> ProgramRenderer::renderBypassed (const juce::AudioBuffer<float>& input)
    {
        auto dry = render (-1, { { "bypass", 1.0f } }, input, 0.0);
        // Switches bypass off again, since a later render with program -1 would otherwise inherit
        // it.
        if (auto* bypass = reference->parameters.getParameter ("bypass"); bypass != nullptr && plugin != nullptr)
            plugin->getParameters()[bypass->getParameterIndex()]->setValueNotifyingHost (0.0f);
        return dry;
    }
}
