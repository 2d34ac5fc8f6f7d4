// Cost of one 512-sample stereo block through the effect block, against a
// reference of the same run: one biquad section over the same block.

#include "dsp/Effects.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

using corvantis::test::ParameterHost;

namespace
{
    constexpr int effectsBlock = 512;

    void fillBlock (juce::AudioBuffer<float>& buffer, int offset)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.03f * (float) (offset + i)));
    }

    // A decaying noise tail of two seconds per output channel.
    juce::AudioBuffer<float> syntheticSpace (int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> ir (2, 96000);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < ir.getNumSamples(); ++n)
                ir.setSample (c, n, (random.nextFloat() - 0.5f) * std::exp (-3.0f * (float) n / 48000.0f));
        return ir;
    }

    void runEffects (benchmark::State& state, const std::function<void (ParameterHost&)>& configure, bool withSpaces)
    {
        ParameterHost host;
        configure (host);
        BrakmoorEffects effects (host.tree);
        effects.prepare (48000.0, effectsBlock, 2);
        if (withSpaces)
            for (int space = 0; space < 2; ++space)
                effects.reverb.installSpace (space, syntheticSpace (2 * space + 1), syntheticSpace (2 * space + 2));

        juce::ScopedNoDenormals noDenormals;
        std::atomic<float> reduction { 0.0f };
        juce::AudioBuffer<float> buffer (2, effectsBlock);
        int offset = 0;
        for (auto _ : state)
        {
            fillBlock (buffer, offset += effectsBlock);
            effects.process (buffer, effectsBlock, reduction);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * effectsBlock);
    }

    void allStages (ParameterHost& host)
    {
        for (const char* id : { "eqOn", "compOn", "notchOn", "preampOn", "doublerOn" })
            host.set (id, 1.0f);
        host.set ("midGain", 4.0f);
        host.set ("threshold", -30.0f);
    }
}

static void EffectsReferenceBiquad (benchmark::State& state)
{
    BrakmoorBiquad section;
    section.design (BrakmoorBiquad::peaking, 48000.0, 1000.0, 1.0, 4.0);
    juce::AudioBuffer<float> buffer (2, effectsBlock);
    int offset = 0;
    for (auto _ : state)
    {
        fillBlock (buffer, offset += effectsBlock);
        for (int c = 0; c < 2; ++c)
        {
            float* data = buffer.getWritePointer (c);
            for (int i = 0; i < effectsBlock; ++i)
                data[i] = (float) section.process (data[i], c);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * effectsBlock);
}
BENCHMARK (EffectsReferenceBiquad);

static void EffectsAllOff (benchmark::State& state)
{
    runEffects (state, [] (ParameterHost&) {}, false);
}
BENCHMARK (EffectsAllOff);

static void EffectsEqCompressorPedals (benchmark::State& state)
{
    runEffects (state, allStages, false);
}
BENCHMARK (EffectsEqCompressorPedals);

static void EffectsEverythingWithReverb (benchmark::State& state)
{
    runEffects (state, [] (ParameterHost& host)
    {
        allStages (host);
        host.set ("reverbOn", 1.0f);
        host.set ("reverbMix", 30.0f);
    }, true);
}
BENCHMARK (EffectsEverythingWithReverb);
