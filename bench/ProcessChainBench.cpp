// Cost of one 512-sample stereo block through the whole chain, at the default
// settings and with every stage on, against a reference of the same run: a
// plain block copy and one stereo convolution of a factory guitar impulse.

#include "processor/Processor.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

using namespace corvantis::test;

namespace
{
    constexpr int blockSize = 512;

    void fill (juce::AudioBuffer<float>& buffer, int offset)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.03f * (float) (offset + i)));
    }

    void runChain (benchmark::State& state, const std::function<void (BrakmoorProcessor&)>& configure,
                   const std::function<void (BrakmoorProcessor&, int block)>& everyBlock = {})
    {
        BrakmoorProcessor p;
        configure (p);
        p.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 200; ++i)   // let the engines and ramps settle
        {
            fill (buffer, i * blockSize);
            p.processBlock (buffer, midi);
            if (i < 50)
                juce::Thread::sleep (2);
        }
        int offset = 0, blocks = 0;
        for (auto _ : state)
        {
            if (everyBlock)
                everyBlock (p, blocks++);
            fill (buffer, offset += blockSize);
            p.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

static void ChainReferenceBlockCopy (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (2, blockSize), copy (2, blockSize);
    int offset = 0;
    for (auto _ : state)
    {
        fill (buffer, offset += blockSize);
        copy.makeCopyOf (buffer, true);
        benchmark::DoNotOptimize (copy.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

static void ChainDefaults (benchmark::State& state)
{
    runChain (state, [] (BrakmoorProcessor&) {});
}

static void ChainOneMicrophoneAndRoom (benchmark::State& state)
{
    runChain (state, [] (BrakmoorProcessor& p)
    {
        setParameter (p, "mic", 1);
        setParameter (p, "early", 30);
    });
}

// A microphone that never stops moving: its tone filters are redesigned and glide all the time.
static void ChainMicrophoneMoving (benchmark::State& state)
{
    runChain (state, [] (BrakmoorProcessor& p) { setParameter (p, "mic", 1); },
              [] (BrakmoorProcessor& p, int block)
              {
                  if (block % 4 == 0)
                      setParameter (p, "pos1", (block / 4) % 2 == 0 ? 60.0f : -60.0f);
              });
}

static void ChainEverythingOn (benchmark::State& state)
{
    runChain (state, [] (BrakmoorProcessor& p)
    {
        for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "dual", 1 }, { "irMix", 40 }, { "mic", 1 }, { "mic2", 3 }, { "mic2On", 1 }, { "technique", 3 },
                 { "early", 30 }, { "eqOn", 1 }, { "notchOn", 1 }, { "compOn", 1 }, { "reverbOn", 1 },
                 { "preampOn", 1 }, { "doublerOn", 1 }, { "autoPair", 0 }, { "bOffset", 2.5f } })
            setParameter (p, id, value);
    });
}

BENCHMARK (ChainReferenceBlockCopy);
BENCHMARK (ChainDefaults);
BENCHMARK (ChainOneMicrophoneAndRoom);
BENCHMARK (ChainMicrophoneMoving);
BENCHMARK (ChainEverythingOn);
