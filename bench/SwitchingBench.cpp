// Cost of a slot's convolution, against a reference of the same run: a plain
// JUCE convolution of the same factory impulse. Steady is the block cost
// while nothing changes (the history write is the only extra); Switch is the
// mean block cost over a whole real-time switch (priming spread over blocks,
// then the fade with two engines), per block; Resume is one block of a guitar slot that
// starts again and is brought up to the other slot's history (in real time,
// as much of it as a few blocks' work allows). GuitarChange is the wall-clock
// time from a new guitar selection to its engine handed to the audio thread,
// and the audio time the slot then takes to play it alone.

#include "SettingFixture.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

namespace corvantis
{

using namespace corvantis::test;

namespace
{
    constexpr int blockSize = SettingFixture::referenceBlock;
    constexpr double rate = 48000.0;

    void fill (juce::AudioBuffer<float>& buffer, int offset)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.03f * (float) (offset + i)));
    }

    // A factory impulse of the given slot (0 guitar, 4 space) at its default selection.
    BrakmoorProcessor::Decoded impulse (int slot)
    {
        BrakmoorProcessor p;
        return p.selectedIR (slot);
    }

    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };

    void plainReference (benchmark::State& state, int slot)
    {
        auto ir = impulse (slot);
        juce::dsp::ConvolutionMessageQueue queue (64);
        juce::dsp::Convolution convolution (juce::dsp::Convolution::NonUniform { 256 }, queue);
        convolution.loadImpulseResponse (std::move (ir.buffer), ir.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        convolution.prepare (spec);
        juce::AudioBuffer<float> buffer (2, blockSize);
        int offset = 0;
        for (auto _ : state)
        {
            fill (buffer, offset += blockSize);
            juce::dsp::AudioBlock<float> block (buffer);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void steady (benchmark::State& state, int slot, double historySeconds)
    {
        auto ir = impulse (slot);
        SwitchingConvolution convolution;
        convolution.prepare (spec, historySeconds, std::move (ir.buffer), ir.sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        int offset = 0;
        for (auto _ : state)
        {
            fill (buffer, offset += blockSize);
            convolution.process (buffer, 2, blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void wholeSwitch (benchmark::State& state, int slot, double historySeconds)
    {
        auto ir = impulse (slot);
        SwitchingConvolution convolution;
        juce::AudioBuffer<float> copy (ir.buffer);
        convolution.prepare (spec, historySeconds, std::move (ir.buffer), ir.sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        int offset = 0;
        for (int i = 0; i < (int) (historySeconds * rate) / blockSize + 1; ++i)
        {
            fill (buffer, offset += blockSize);
            convolution.process (buffer, 2, blockSize);
        }

        // Every timed block is one of a switch: a new switch starts when the last one ends.
        juce::int64 switches = 0;
        for (auto _ : state)
        {
            if (! convolution.isSwitching())
            {
                state.PauseTiming();
                auto retired = convolution.takeRetired();
                retired.reset();
                auto engine = convolution.build (juce::AudioBuffer<float> (copy), ir.sampleRate);
                state.ResumeTiming();
                convolution.accept (std::move (engine), false);
                ++switches;
            }
            fill (buffer, offset += blockSize);
            convolution.process (buffer, 2, blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.counters["blocks per switch"] = (double) state.iterations() / (double) juce::jmax ((juce::int64) 1, switches);
        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

static void SlotGuitarReferencePlainConvolution (benchmark::State& state) { plainReference (state, 0); }
static void SlotGuitarSteady (benchmark::State& state) { steady (state, 0, 0.5); }
static void SlotSpaceReferencePlainConvolution (benchmark::State& state) { plainReference (state, 4); }
static void SlotSpaceSteady (benchmark::State& state) { steady (state, 4, 3.0); }

static void SlotGuitarSwitch (benchmark::State& state) { wholeSwitch (state, 0, 0.5); }
static void SlotSpaceSwitch (benchmark::State& state) { wholeSwitch (state, 4, 3.0); }

static void SlotGuitarResume (benchmark::State& state)
{
    auto ir = impulse (0);
    SwitchingConvolution a, b;
    juce::AudioBuffer<float> copy (ir.buffer);
    a.prepare (spec, 0.5, std::move (ir.buffer), ir.sampleRate);
    b.prepare (spec, 0.5, std::move (copy), ir.sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < 60; ++i)
    {
        fill (buffer, i * blockSize);
        a.process (buffer, 2, blockSize);
    }
    for (auto _ : state)
    {
        b.resumeFrom (a, false);
        fill (buffer, 0);
        b.process (buffer, 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (SlotGuitarReferencePlainConvolution);
BENCHMARK (SlotGuitarSteady);
BENCHMARK (SlotGuitarSwitch);
BENCHMARK (SlotGuitarResume);
BENCHMARK (SlotSpaceReferencePlainConvolution);
BENCHMARK (SlotSpaceSteady);
BENCHMARK (SlotSpaceSwitch);

static void GuitarChange (benchmark::State& state)
{
    BrakmoorProcessor p;
    p.prepareToPlay (rate, blockSize);
    p.waitForImpulses (10000);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double handOver = 0.0, switching = 0.0;
    int changes = 0;
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        setParameter (p, "extraIR", changes++ % 2 == 0 ? 2.0f : 0.0f);
        p.waitForImpulses (10000);
        handOver += juce::Time::getMillisecondCounterHiRes() - start;

        state.PauseTiming();
        int blocks = 0;
        do
        {
            SettingFixture::feed (buffer, blockSize);
            p.processBlock (buffer, midi);
            ++blocks;
        } while ((p.getSlot (0).key != p.selectionKey (0) || p.getSlot (0).convolution.isSwitching()) && blocks < 2000);
        switching += blocks * blockSize * 1000.0 / rate;
        state.ResumeTiming();
    }
    state.counters["ms"] = handOver / (double) state.iterations();
    state.counters["switch_audio_ms"] = switching / (double) state.iterations();
}

static const bool guitarChangeRegistered = []
{
    benchmark::RegisterBenchmark ("Lifecycle/guitarChange", GuitarChange)
        ->UseRealTime()->Iterations (10)->Unit (benchmark::kMillisecond);
    return true;
}();

} // namespace corvantis
