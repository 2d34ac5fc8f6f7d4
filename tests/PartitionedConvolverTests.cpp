#include "dsp/FFTScratch.h"
#include "dsp/PartitionedConvolver.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    juce::AudioBuffer<float> noise (int channels, int length, int seed, bool decaying)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, (random.nextFloat() - 0.5f) * (decaying ? std::exp (-3.0f * (float) i / (float) length) : 1.0f));
        return b;
    }

    // Convolves in place, in blocks whose sizes cycle through `blocks`.
    void runInPlace (PartitionedConvolver& engine, juce::AudioBuffer<float>& out, const std::vector<int>& blocks)
    {
        const FFTScratchScope scratch;
        int done = 0;
        for (size_t k = 0; done < out.getNumSamples(); ++k)
        {
            const int n = juce::jmin (blocks[k % blocks.size()], out.getNumSamples() - done);
            float* channels[2] = { out.getWritePointer (0, done), out.getWritePointer (out.getNumChannels() - 1, done) };
            engine.process (channels, out.getNumChannels(), n);
            done += n;
        }
    }

    juce::AudioBuffer<float> run (PartitionedConvolver& engine, const juce::AudioBuffer<float>& input,
                                  const std::vector<int>& blocks)
    {
        juce::AudioBuffer<float> out (input);
        runInPlace (engine, out, blocks);
        return out;
    }

    // Worst error against the exact convolution, in dB of the exact output's peak.
    double nullDb (const juce::AudioBuffer<float>& impulse, const juce::AudioBuffer<float>& input,
                   const juce::AudioBuffer<float>& output)
    {
        double worst = 0.0, peak = 0.0;
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            const float* h = impulse.getReadPointer (juce::jmin (c, impulse.getNumChannels() - 1));
            const float* x = input.getReadPointer (c);
            for (int t = 0; t < input.getNumSamples(); ++t)
            {
                double y = 0.0;
                for (int j = 0; j <= t && j < impulse.getNumSamples(); ++j)
                    y += (double) h[j] * x[t - j];
                peak = std::max (peak, std::abs (y));
                worst = std::max (worst, std::abs (y - output.getSample (c, t)));
            }
        }
        return 20.0 * std::log10 (worst / peak + 1e-30);
    }

    PartitionedConvolver::Layout layout (int direct, std::vector<PartitionedConvolver::Layout::Level> levels)
    {
        PartitionedConvolver::Layout l;
        l.directTaps = direct;
        l.levels = std::move (levels);
        return l;
    }
}

// The engine's output is the exact convolution, from the first sample on and
// whatever the host's block sizes: impulses from one tap (direct only) to
// several levels, the layouts the engine picks for itself and hand-made ones
// (a level that starts later than its own block size, a last level cut
// short), mono impulses on two channels and stereo ones.
TEST (PartitionedConvolver, NullsAgainstTheExactConvolutionForAnyBlocking)
{
    struct Case
    {
        const char* name;
        int length, impulseChannels;
        std::optional<PartitionedConvolver::Layout> layout;
        std::vector<int> blocks;
        int hostBlock = 0;   // told to the engine: live heads
    };
    const Case cases[] = {
        { "one tap", 1, 1, {}, { 256 } },
        { "direct only", 40, 2, {}, { 1, 7, 256 } },
        { "guitar-sized, block 1", 1536, 2, {}, { 1 } },
        { "guitar-sized, block 32", 1536, 1, {}, { 32 } },
        { "guitar-sized, uneven blocks", 1536, 2, {}, { 300, 1, 17, 64, 255, 2 } },
        { "long, own layout", 7000, 2, {}, { 256 } },
        { "long, uneven blocks", 7000, 2, {}, { 1000, 3, 511, 129 } },
        { "every ratio", 3000, 2, layout (16, { { 16, 1 }, { 32, 3 }, { 128, 7 }, { 1024, 8 } }), { 100, 1, 33 } },
        { "level later than its block", 2000, 1, layout (64, { { 16, 12 }, { 256, 7 } }), { 13, 256 } },
        { "live head, whole blocks", 7000, 2, {}, { 256 }, 256 },
        { "live head, mono impulse, blocks of every size", 7000, 1, {}, { 300, 1, 17, 64, 255, 2, 128, 1000 }, 256 },
        { "live head, blocks shorter than told", 7000, 2, {}, { 100, 60, 256 }, 512 },
        { "live head only", 256, 2, layout (256, {}), { 256, 31, 200 }, 256 },
        // The 1024 level starts 256 taps late: its transforms spread over nine granules.
        { "spread level", 4352, 2, layout (32, { { 32, 3 }, { 128, 9 }, { 1024, 3 } }), { 256, 100, 1, 700 } },
        { "spread level, live head", 4352, 2, layout (32, { { 32, 3 }, { 128, 9 }, { 1024, 3 } }), { 32, 5, 64 }, 32 },
        // Calls shorter than half the head go through the small engine over its taps.
        { "large head, long and short calls", 4600, 2, {}, { 2048, 100, 1500, 3, 700, 2048, 1024, 64, 2048 }, 2048 },
        { "large head over the whole impulse", 1900, 1, {}, { 2048, 2048, 77, 1024, 255, 2048 }, 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto impulse = noise (c.impulseChannels, c.length, 3, true);
        const auto input = noise (2, juce::jmax (3 * c.length, 5000), 11, false);

        PartitionedConvolver engine;
        if (c.layout)
        {
            auto l = *c.layout;
            l.liveHead = c.hostBlock > 0;
            engine.load (impulse, 2, l);
        }
        else
        {
            engine.load (impulse, 2, c.hostBlock);
        }
        EXPECT_EQ (engine.getLayout().liveHead, c.hostBlock > 0);
        EXPECT_EQ (engine.getImpulseLength(), c.length);
        EXPECT_EQ (engine.getLatency(), 0);

        const auto output = run (engine, input, c.blocks);
        EXPECT_LT (nullDb (impulse, input, output), -110.0);
    }
}

// The plain kernels (the ones a processor without AVX runs) and the vector ones
// both give the exact convolution over a table of sizes, and agree with each
// other to the float's last bits: a machine of either kind plays the same.
TEST (PartitionedConvolver, PlainAndVectorKernelsBothGiveTheExactConvolution)
{
    struct Case
    {
        const char* name;
        int length;
        std::vector<int> blocks;
        int hostBlock;
    };
    const Case cases[] = {
        { "direct taps only", 40, { 1, 7, 256 }, 0 },
        { "guitar-sized, uneven blocks", 1536, { 300, 1, 17, 64, 255, 2 }, 0 },
        { "live head", 7000, { 256 }, 256 },
        { "live head, blocks shorter than told", 7000, { 100, 60, 256 }, 512 },
        { "large head, long and short calls", 4600, { 2048, 100, 1500, 3, 700 }, 2048 },
       #if ! CORVANTIS_SANITIZER_BUILD
        { "long, several levels", 20000, { 1024, 13, 512 }, 1024 },
       #endif
    };
    struct Restore
    {
        ~Restore() { PartitionedConvolver::useKernels (PartitionedConvolver::Kernels::best); }
    } const restore;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto impulse = noise (2, c.length, 3, true);
        const auto input = noise (2, juce::jmin (juce::jmax (3 * c.length, 5000), 40000), 11, false);

        juce::AudioBuffer<float> outputs[2];
        for (const auto kernels : { PartitionedConvolver::Kernels::plain, PartitionedConvolver::Kernels::best })
        {
            PartitionedConvolver::useKernels (kernels);
            EXPECT_FALSE (PartitionedConvolver::runsWideKernels() && kernels == PartitionedConvolver::Kernels::plain);
            PartitionedConvolver engine;
            engine.load (impulse, 2, c.hostBlock);
            outputs[kernels == PartitionedConvolver::Kernels::best ? 1 : 0] = run (engine, input, c.blocks);
        }

        // Both against the exact sums in double, worked out once.
        double peak = 0.0, worst[2] {}, apart = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* h = impulse.getReadPointer (ch);
            const float* x = input.getReadPointer (ch);
            for (int t = 0; t < input.getNumSamples(); ++t)
            {
                double y = 0.0;
                for (int j = 0; j <= t && j < c.length; ++j)
                    y += (double) h[j] * x[t - j];
                peak = std::max (peak, std::abs (y));
                for (int k = 0; k < 2; ++k)
                    worst[k] = std::max (worst[k], std::abs (y - outputs[k].getSample (ch, t)));
                apart = std::max (apart, (double) std::abs (outputs[1].getSample (ch, t) - outputs[0].getSample (ch, t)));
            }
        }
        const auto db = [peak] (double e) { return 20.0 * std::log10 (e / peak + 1e-30); };
        EXPECT_LT (db (worst[0]), -110.0) << "plain kernels";
        EXPECT_LT (db (worst[1]), -110.0) << "best kernels";
        EXPECT_LT (db (apart), -120.0);
    }
}

// Reset forgets everything heard: the engine then plays exactly what a fresh
// one plays. Processing (the levels' transforms included) allocates nothing.
TEST (PartitionedConvolver, ResetIsAFreshStartAndProcessingAllocatesNothing)
{
    const auto impulse = noise (2, 20000, 5, true);
    const auto first = noise (2, 9000, 21, false), second = noise (2, 9000, 22, false);

    // Without a block size (direct taps first) and told one (a live head; a
    // large one, whose short calls run through a small engine of their own).
    for (int hostBlock : { 0, 256, 2048 })
    {
        SCOPED_TRACE (hostBlock);
        PartitionedConvolver used, fresh;
        used.load (impulse, 2, hostBlock);
        fresh.load (impulse, 2, hostBlock);
        ASSERT_GE (used.getLayout().levels.size(), hostBlock > 256 ? 1u : 2u);
        EXPECT_EQ (used.getLayout().liveHead, hostBlock > 0);

        juce::AudioBuffer<float> a (first), b (second);
        const std::vector<int> blocks { 256, 100, 3, 2048 };
        int allocations = 0;
        {
            AllocationGuard guard;
            runInPlace (used, a, blocks);
            used.reset();
            a.makeCopyOf (second, true);
            runInPlace (used, a, blocks);
            allocations = guard.allocations();
        }
        runInPlace (fresh, b, blocks);

        EXPECT_EQ (allocations, 0);
        float difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        EXPECT_EQ (difference, 0.0f);
    }
}

// The layout the engine picks covers the impulse and keeps every level's
// start at or beyond its block size (the condition for zero latency), for
// the lengths the slots and the reverb hold.
TEST (PartitionedConvolver, OwnLayoutsCoverTheImpulseWithoutLatency)
{
    for (int length : { 1, 2, 63, 64, 65, 500, 1536, 4800, 48000, 144000, 300000 })
    {
        SCOPED_TRACE (length);
        const auto l = PartitionedConvolver::Layout::forLength (length);
        int start = l.directTaps;
        for (const auto& level : l.levels)
        {
            EXPECT_LE (level.blockSize, start);
            EXPECT_GE (level.partitions, 1);
            start += level.blockSize * level.partitions;
        }
        EXPECT_GE (start, length);
        if (! l.levels.empty())
        {
            EXPECT_LT (start - l.levels.back().blockSize, length);
        }
    }
}

// A channel that hears the same input as channel 0 through the same impulse
// is not computed twice, yet plays exactly what a channel of its own plays:
// while it follows, when the input parts (its state is taken up on the
// spot), when it has been identical long enough to follow again, and when
// it parts once more. Checked bit for bit against one engine per channel.
TEST (PartitionedConvolver, ChannelsHearingTheSameInputPlayWhatSeparateEnginesPlay)
{
    const auto impulse = noise (1, 5000, 9, true);
    const auto source = noise (2, 60000, 31, false);

    // Spans of identical channels (true) and parted ones (false); the third
    // identical span is long enough to follow again.
    const std::vector<std::pair<int, bool>> spans { { 3000, true }, { 1700, false }, { 2500, true },
                                                    { 500, false }, { 40000, true }, { 900, false },
                                                    { 11400, true } };
    juce::AudioBuffer<float> input (2, source.getNumSamples());
    int at = 0;
    for (const auto& [length, same] : spans)
    {
        input.copyFrom (0, at, source, 0, at, length);
        input.copyFrom (1, at, source, same ? 0 : 1, at, length);
        at += length;
    }
    ASSERT_EQ (at, input.getNumSamples());

    for (const auto& blocks : { std::vector<int> { 256 }, std::vector<int> { 1, 77, 512, 33 } })
    {
        PartitionedConvolver both, left, right;
        both.load (impulse, 2);
        left.load (impulse, 1);
        right.load (impulse, 1);

        auto together = run (both, input, blocks);
        juce::AudioBuffer<float> l (1, input.getNumSamples()), r (1, input.getNumSamples());
        l.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        r.copyFrom (0, 0, input, 1, 0, input.getNumSamples());
        runInPlace (left, l, blocks);
        runInPlace (right, r, blocks);

        int mismatches = 0;
        for (int i = 0; i < input.getNumSamples(); ++i)
            mismatches += (together.getSample (0, i) != l.getSample (0, i))
                          + (together.getSample (1, i) != r.getSample (0, i));
        EXPECT_EQ (mismatches, 0) << "blocks starting " << blocks.front();
    }
}

// True stereo: each output is both inputs through their own responses, from
// the first sample on, told a block size (a live head) or not, at whole and
// uneven blocks, and without allocating.
TEST (PartitionedConvolver, TrueStereoOutputsHearBothInputsThroughTheirResponses)
{
    const auto fromLeft = noise (2, 3000, 41, true), fromRight = noise (2, 2200, 42, true);
    const auto input = noise (2, 9000, 43, false);

    // The exact sums, in double.
    juce::AudioBuffer<double> exact (2, input.getNumSamples());
    double peak = 0.0;
    for (int out = 0; out < 2; ++out)
        for (int t = 0; t < input.getNumSamples(); ++t)
        {
            double y = 0.0;
            for (int in = 0; in < 2; ++in)
            {
                const auto& h = in == 0 ? fromLeft : fromRight;
                for (int j = 0; j <= t && j < h.getNumSamples(); ++j)
                    y += (double) h.getSample (out, j) * input.getSample (in, t - j);
            }
            exact.setSample (out, t, y);
            peak = std::max (peak, std::abs (y));
        }

    for (int hostBlock : { 0, 256 })
        for (const auto& blocks : { std::vector<int> { 256 }, std::vector<int> { 1, 300, 64, 17, 511 } })
        {
            SCOPED_TRACE (hostBlock);
            PartitionedConvolver engine;
            engine.loadTrueStereo (fromLeft, fromRight, hostBlock);
            EXPECT_EQ (engine.getLayout().liveHead, hostBlock > 0);

            juce::AudioBuffer<float> out (input);
            int allocations = 0;
            {
                AllocationGuard guard;
                runInPlace (engine, out, blocks);
                allocations = guard.allocations();
            }
            EXPECT_EQ (allocations, 0);

            double worst = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int t = 0; t < out.getNumSamples(); ++t)
                    worst = std::max (worst, std::abs (exact.getSample (c, t) - out.getSample (c, t)));
            EXPECT_LT (20.0 * std::log10 (worst / peak + 1e-30), -110.0) << "blocks starting " << blocks.front();
        }
}

// Warming an engine on a history leaves it exactly where processing that
// history would: every output from the horizon on is the same, bit for bit,
// whatever the calls were cut into, for a live head, spread levels, true
// stereo, one input heard through both channels and channels that hear the
// same input. Warming allocates nothing.
TEST (PartitionedConvolver, WarmingOnAHistoryLeavesTheStateProcessingWould)
{
    enum class Kind { own, identical, oneInput, trueStereo };
    struct Case
    {
        const char* name;
        Kind kind;
        int length, hostBlock;
        std::optional<PartitionedConvolver::Layout> layout;
    };
    const Case cases[] = {
        { "own layout", Kind::own, 9000, 0, {} },
        { "live head", Kind::own, 9000, 256, {} },
        { "spread level", Kind::own, 4352, 0, layout (32, { { 32, 3 }, { 128, 9 }, { 1024, 3 } }) },
        { "identical channels", Kind::identical, 9000, 256, {} },
        { "one input", Kind::oneInput, 9000, 256, {} },
        { "true stereo", Kind::trueStereo, 5000, 256, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto impulse = noise (2, c.length, 51, true), other = noise (2, c.length, 52, true);
        auto history = noise (2, 2 * c.length + 333, 53, false);
        auto rest = noise (2, 3 * c.length, 54, false);
        if (c.kind == Kind::identical)
            for (auto* b : { &history, &rest })
                b->copyFrom (1, 0, *b, 0, 0, b->getNumSamples());

        auto load = [&] (PartitionedConvolver& engine)
        {
            if (c.kind == Kind::trueStereo)
                engine.loadTrueStereo (impulse, other, c.hostBlock);
            else if (c.kind == Kind::oneInput)
                engine.loadForOneInput (impulse, 2, c.hostBlock);
            else if (c.layout)
                engine.load (impulse, 2, *c.layout);
            else
                engine.load (impulse, 2, c.hostBlock);
        };
        PartitionedConvolver processed, warmed;
        load (processed);
        load (warmed);

        auto heard = history;
        runInPlace (processed, heard, { 256, 17, 300 });

        int allocations = 0;
        const std::vector<int> blocks { 1000, 3, 256, 511 };
        {
            const FFTScratchScope scratch;
            AllocationGuard guard;
            int done = 0;
            for (size_t k = 0; done < history.getNumSamples(); ++k)
            {
                const int n = juce::jmin (blocks[k % blocks.size()], history.getNumSamples() - done);
                const float* channels[2] = { history.getReadPointer (0, done), history.getReadPointer (1, done) };
                warmed.warm (channels, 2, n, history.getNumSamples());
                done += n;
            }
            allocations = guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (warmed.getPosition(), processed.getPosition());

        const auto expected = run (processed, rest, { 256, 77, 1 });
        const auto got = run (warmed, rest, { 256, 77, 1 });
        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < rest.getNumSamples(); ++i)
                mismatches += expected.getSample (ch, i) != got.getSample (ch, i);
        EXPECT_EQ (mismatches, 0);
    }
}
