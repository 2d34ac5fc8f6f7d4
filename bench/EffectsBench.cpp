// Cost of one 512-sample stereo block through the effect block, against a
// reference of the same run: one biquad section over the same block.

#include "dsp/Effects.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace corvantis
{

namespace
{
    // Frames per block, shared by every benchmark here so that their figures compare directly with
    // the reference biquad.
    constexpr int effectsBlock = 512;

    // Blocks of input before it repeats: 64 of 512 make 32768 frames.
    constexpr int sourceBlocks = 64;

    // The input, computed once: filling a block costs a copy, not a sine per
    // sample, so the figures are the block's own.
    const juce::AudioBuffer<float>& source()
    {
        static const juce::AudioBuffer<float> signal = []
        {
            juce::AudioBuffer<float> b (2, effectsBlock * sourceBlocks);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (c, i, 0.3f * std::sin (0.03f * (float) i));
            return b;
        }();
        return signal;
    }

    // Turns a running frame offset into a block of the source and wraps at its end: 33280 / 512 is
    // 65, which modulo 64 is block 1, so copying starts at frame 512. The buffer must not exceed
    // one block, or the last one would read past the source.
    void fillBlock (juce::AudioBuffer<float>& buffer, int offset)
    {
        const int start = (offset / effectsBlock % sourceBlocks) * effectsBlock;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, source(), c, start, buffer.getNumSamples());
    }

    // A decaying noise tail of two seconds per output channel.
    juce::AudioBuffer<float> syntheticSpace (int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> ir (2, 96000);
        // The envelope falls to about 5 % after one second and 0.25 % at the end.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < ir.getNumSamples(); ++n)
                ir.setSample (c, n, (random.nextFloat() - 0.5f) * std::exp (-3.0f * (float) n / 48000.0f));
        return ir;
    }

    using Settings = BrakmoorEffects::Settings;

    // Configures the settings once, prepares the effects with them, then times filling, updating
    // and processing one block per iteration. Preparation and the reverb impulses stay outside the
    // timed loop.
    void runEffects (benchmark::State& state, const std::function<void (Settings&)>& configure, bool withSpaces)
    {
        Settings settings;
        configure (settings);
        BrakmoorEffects effects;
        effects.prepare (48000.0, effectsBlock, 2, settings);
        // Space 0 gets seeds 1 and 2, space 1 gets 3 and 4, so all four impulses differ.
        if (withSpaces)
            for (int space = 0; space < 2; ++space)
                effects.getReverb().install (space, syntheticSpace (2 * space + 1), syntheticSpace (2 * space + 2), 48000.0);

        // Decaying filter and reverb states can reach denormal numbers, which are slow on many
        // CPUs and would distort the timing.
        juce::ScopedNoDenormals noDenormals;
        std::atomic<float> reduction { 0.0f };
        juce::AudioBuffer<float> buffer (2, effectsBlock);
        int offset = 0;
        for (auto _ : state)
        {
            fillBlock (buffer, offset += effectsBlock);
            // Inside the loop on purpose: the cost of handing over unchanged settings belongs to
            // each block.
            effects.update (settings);
            effects.process (buffer, effectsBlock, reduction);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        // Counts frames, not samples per channel, as the reference does too.
        state.SetItemsProcessed (state.iterations() * effectsBlock);
    }

    void allStages (Settings& s)
    {
        s.eqOn = s.compOn = s.notchOn = true;
        s.pedals.preampOn = s.pedals.doublerOn = true;
        s.midGain = 4.0f;
        s.threshold = -30.0f;
    }
}

// Runs the same input through one peaking section, sample by sample, passing the channel index
// along with each sample. It pays for the same fillBlock copy as the effect runs, so that cost is
// on both sides of the comparison.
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
    // Leaves the settings at their defaults and installs no reverb spaces.
    runEffects (state, [] (Settings&) {}, false);
}
BENCHMARK (EffectsAllOff);

static void EffectsEqCompressorPedals (benchmark::State& state)
{
    runEffects (state, allStages, false);
}
BENCHMARK (EffectsEqCompressorPedals);

static void EffectsEverythingWithReverb (benchmark::State& state)
{
    // Adds the reverb to the stages of the previous benchmark, so the difference between the two
    // is what the reverb costs.
    runEffects (state, [] (Settings& s)
    {
        allStages (s);
        s.reverbOn = true;
        s.reverbMix = 30.0f;
    }, true);
}
BENCHMARK (EffectsEverythingWithReverb);

} // namespace corvantis
