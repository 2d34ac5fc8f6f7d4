// Cost of one stereo convolution per frame, for the impulse lengths the slots
// hold (a guitar body, a one-second and a three-second space) and for host
// blocks from 32 to 2048 samples: this project's engine against JUCE's
// non-uniform convolution with the 256-sample head the slots used before it
// (the reference) and with a 2048-sample head. Each is prepared for the block
// it runs, and timed on noise through a decaying noise impulse. Besides the
// mean per frame, worst_block is the longest single call seen (the block in
// which the largest partitions come due), against the block's own duration
// at 48 kHz.

#include "dsp/FFTScratch.h"
#include "dsp/PartitionedConvolver.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>

namespace corvantis
{

namespace
{
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> decayingNoise (int length)
    {
        juce::Random random (1);
        juce::AudioBuffer<float> b (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-6.9f * (float) i / (float) length));
        return b;
    }

    // Input: blocks copied in turn from a few seconds of noise.
    struct Input
    {
        Input() : noise (2, length)
        {
            juce::Random random (2);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    noise.setSample (c, i, random.nextFloat() - 0.5f);
        }

        void next (juce::AudioBuffer<float>& buffer)
        {
            const int n = buffer.getNumSamples();
            if (at + n > length)
                at = 0;
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise, c, at, n);
            at += n;
        }

        static constexpr int length = 1 << 17;
        juce::AudioBuffer<float> noise;
        int at = 0;
    };

    // Times one call and keeps the longest.
    struct WorstBlock
    {
        template <typename Fn>
        void time (Fn&& fn)
        {
            const auto start = std::chrono::steady_clock::now();
            fn();
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        double worst = 0.0;
    };

    void finish (benchmark::State& state, int block, const WorstBlock& worst)
    {
        const auto frames = (double) state.iterations() * block;
        state.SetItemsProcessed ((int64_t) frames);
        state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["worst_block_share"] = worst.worst / (block / rate);
    }

    void juceConvolution (benchmark::State& state, int taps, int block, int head)
    {
        juce::dsp::ConvolutionMessageQueue queue (64);
        juce::dsp::Convolution convolution (juce::dsp::Convolution::NonUniform { head }, queue);
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) block, 2 };
        convolution.prepare (spec);
        convolution.loadImpulseResponse (decayingNoise (taps), rate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        convolution.prepare (spec);

        juce::AudioBuffer<float> buffer (2, block);
        Input input;
        const FFTScratchScope scratch;
        WorstBlock worst;
        for (auto _ : state)
        {
            input.next (buffer);
            juce::dsp::AudioBlock<float> view (buffer);
            worst.time ([&] { convolution.process (juce::dsp::ProcessContextReplacing<float> (view)); });
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        finish (state, block, worst);
    }

    void engine (benchmark::State& state, int taps, int block)
    {
        PartitionedConvolver convolver;
        convolver.load (decayingNoise (taps), 2);

        juce::AudioBuffer<float> buffer (2, block);
        Input input;
        const FFTScratchScope scratch;
        WorstBlock worst;
        for (auto _ : state)
        {
            input.next (buffer);
            worst.time ([&] { convolver.process (buffer.getArrayOfWritePointers(), 2, block); });
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        finish (state, block, worst);
    }

    const bool registered = []
    {
        for (int taps : { 1536, 48000, 144000 })
            for (int block : { 32, 64, 256, 2048 })
            {
                const auto prefix = "Convolve" + std::to_string (taps) + "x" + std::to_string (block) + "/";
                benchmark::RegisterBenchmark ((prefix + "ReferenceJuce256").c_str(), juceConvolution, taps, block, 256)
                    ->MinTime (0.2);
                benchmark::RegisterBenchmark ((prefix + "Juce2048").c_str(), juceConvolution, taps, block, 2048)
                    ->MinTime (0.2);
                benchmark::RegisterBenchmark ((prefix + "Engine").c_str(), engine, taps, block)->MinTime (0.2);
            }
        return true;
    }();
}

} // namespace corvantis
