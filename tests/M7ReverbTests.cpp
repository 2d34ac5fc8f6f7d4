#include "dsp/M7Reverb.h"
#include "dsp/FFTScratch.h"
#include "processor/ReverbSpaces.h"
#include "resources/Assets.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;

    // A two-channel impulse with single taps: (channel, delay, gain).
    struct Tap { int channel, delay; float gain; };
    // Every delay must be smaller than the length. An empty tap list gives a silent response,
    // which one test uses for the right input.
    juce::AudioBuffer<float> impulse (int length, std::initializer_list<Tap> taps)
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        for (const auto& t : taps)
            buffer.setSample (t.channel, t.delay, t.gain);
        return buffer;
    }

    // Feeds a signal block by block with space `index` selected and collects the two output channels.
    struct SpaceRun
    {
        // Held by reference, so several runs can drive the same reverb one after another; its tail
        // carries over unless the previous run was long enough to let it die away.
        BrakmoorM7& reverb;
        int index;
        juce::AudioBuffer<float> collected;

        SpaceRun (BrakmoorM7& r, int i, int numSamples) : reverb (r), index (i), collected (2, numSamples) { collected.clear(); }

        void feed (const juce::AudioBuffer<float>& input, int inputChannels)
        {
            juce::AudioBuffer<float> chunk (inputChannels, block);
            for (int start = 0; start < collected.getNumSamples(); start += block)
            {
                chunk.clear();
                for (int c = 0; c < inputChannels; ++c)
                    if (c < input.getNumChannels())
                        chunk.copyFrom (c, 0, input, c, start, block);

                EXPECT_NO_ALLOCATION (reverb.select (index, false));
                EXPECT_NO_ALLOCATION (reverb.process (chunk, block));

                for (int c = 0; c < 2; ++c)
                    collected.copyFrom (c, start, reverb.output(), c, 0, block);
            }
        }
    };

    juce::AudioBuffer<float> clickOn (int channel, int numChannels, int length)
    {
        juce::AudioBuffer<float> buffer (numChannels, length);
        buffer.clear();
        buffer.setSample (channel, 0, 1.0f);
        return buffer;
    }
}

TEST (M7, TrueStereoRoutingWithEnergyNormalisation)
{
    BrakmoorM7 reverb;
    reverb.prepare (fs, block, 2);
    // Left input reaches the left output at 100 and the right at 200; the right input at 300 and 400.
    reverb.install (1, impulse (600, { { 0, 100, 1.0f }, { 1, 200, 0.5f } }),
                    impulse (600, { { 0, 300, 0.25f }, { 1, 400, 1.0f } }), fs);

    // Output energies for a centred input: 1 + 0.0625 and 0.25 + 1; the louder sets the scale.
    const float norm = 1.0f / std::sqrt (1.25f);

    struct Expect { int inputChannel, outputChannel, delay; float gain; };
    const Expect expected[] = { { 0, 0, 100, 1.0f }, { 0, 1, 200, 0.5f }, { 1, 0, 300, 0.25f }, { 1, 1, 400, 1.0f } };

    for (int input = 0; input < 2; ++input)
    {
        SpaceRun run (reverb, 1, 2048);
        run.feed (clickOn (input, 2, 2048), 2);

        for (const auto& e : expected)
        {
            if (e.inputChannel != input)
                continue;
            const float* y = run.collected.getReadPointer (e.outputChannel);
            EXPECT_NEAR (y[e.delay], e.gain * norm, 1e-4f) << "input " << input << " output " << e.outputChannel;
            EXPECT_NEAR (run.collected.getMagnitude (e.outputChannel, 0, run.collected.getNumSamples()), e.gain * norm, 1e-4f);
        }
    }

    // The other space was never used.
    EXPECT_FALSE (reverb.isRunning (0));
}

TEST (M7, MonoOutputHearsBothResponsesThroughOneConvolution)
{
    BrakmoorM7 reverb;
    reverb.prepare (fs, block, 1);
    reverb.install (0, impulse (600, { { 0, 100, 1.0f }, { 1, 200, 0.5f } }),
                    impulse (600, { { 0, 300, 0.25f }, { 1, 400, 1.0f } }), fs);
    ASSERT_TRUE (reverb.isMono());

    SpaceRun run (reverb, 0, 2048);
    run.feed (clickOn (0, 1, 2048), 1);

    const float norm = 1.0f / std::sqrt (1.25f);
    const float* left = run.collected.getReadPointer (0);
    const float* right = run.collected.getReadPointer (1);
    EXPECT_NEAR (left[100], norm, 1e-4f);
    EXPECT_NEAR (left[300], 0.25f * norm, 1e-4f);
    EXPECT_NEAR (right[200], 0.5f * norm, 1e-4f);
    EXPECT_NEAR (right[400], norm, 1e-4f);
}

// A space that stops drops its state, but the reverb keeps hearing the send:
// started again, the space is brought up to it first, so its tail is the one
// it would have had running all along (a click's echo 3000 samples later),
// in real time as offline, and nothing of a cold start is heard.
TEST (M7, SpaceThatStartsAgainSoundsAsIfItHadKeptRunning)
{
    const auto response = impulse (4000, { { 0, 0, 1.0f }, { 1, 0, 1.0f }, { 0, 3000, 1.0f }, { 1, 3000, 1.0f } });

    float tails[2][2] {};   // [at once][paused]
    for (bool atOnce : { false, true })
        for (bool pauseInBetween : { false, true })
        {
            BrakmoorM7 reverb;
            reverb.prepare (fs, block, 2);
            reverb.install (0, juce::AudioBuffer<float> (response), impulse (1, {}), fs);

            juce::AudioBuffer<float> click (2, block), silence (2, block);
            click.clear();
            click.setSample (0, 0, 1.0f);
            click.setSample (1, 0, 1.0f);
            silence.clear();

            reverb.select (0, atOnce);
            EXPECT_NO_ALLOCATION (reverb.process (click, block));
            EXPECT_GT (reverb.output().getMagnitude (0, block), 0.1f);

            if (pauseInBetween)
            {
                reverb.select (-1, atOnce);
                EXPECT_NO_ALLOCATION (reverb.process (silence, block));
                EXPECT_FALSE (reverb.isPlaying());
                EXPECT_EQ (reverb.output().getMagnitude (0, block), 0.0f);
            }

            float tail = 0.0f;
            const int blocksToTail = pauseInBetween ? 6 : 7;   // sample 3000 lies in the sixth block after the click
            for (int b = 0; b < blocksToTail; ++b)
            {
                EXPECT_NO_ALLOCATION (reverb.select (0, atOnce));
                EXPECT_TRUE (reverb.isRunning (0));
                EXPECT_NO_ALLOCATION (reverb.process (silence, block));
                tail = std::max (tail, reverb.output().getMagnitude (0, block));
            }
            tails[atOnce][pauseInBetween] = tail;
        }

    for (bool atOnce : { false, true })
    {
        EXPECT_NEAR (tails[atOnce][0], 1.0f / std::sqrt (2.0f), 1e-4f);
        EXPECT_NEAR (tails[atOnce][1], tails[atOnce][0], 1e-5f);
    }
}

TEST (M7, MissingOrEmptyImpulsesGiveASilentSpace)
{
    BrakmoorM7 reverb;
    reverb.prepare (fs, block, 2);
    reverb.install (0, juce::AudioBuffer<float>(), juce::AudioBuffer<float> (1, 100), fs);

    juce::AudioBuffer<float> noise (2, block);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < block; ++n)
            noise.setSample (c, n, random.nextFloat() - 0.5f);

    for (int b = 0; b < 4; ++b)
    {
        reverb.select (0, true);
        reverb.process (noise, block);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < block; ++n)
                ASSERT_EQ (reverb.output().getSample (c, n), 0.0f);   // not NaN, not noise
    }

    // Only the right-input response present: it alone sets the level, so the gain stays bounded.
    reverb.select (-1, true);   // started alone, not crossed over from space 0
    reverb.install (1, juce::AudioBuffer<float>(), impulse (800, { { 0, 10, 0.5f }, { 1, 700, 0.5f } }), fs);
    SpaceRun run (reverb, 1, 1024);
    run.feed (clickOn (1, 2, 1024), 2);
    EXPECT_NEAR (run.collected.getSample (0, 10), 1.0f, 1e-4f);
    EXPECT_NEAR (run.collected.getSample (1, 700), 1.0f, 1e-4f);
}

TEST (M7, FactorySpacesPlayAtUnitEnergy)
{
    int size = 0;
    juce::MemoryBlock bytes;
    if (Assets::read ("reverb_1_L_wav", size, bytes) == nullptr)
        GTEST_SKIP() << "factory reverb impulses are not in this build";

    // A centred click: the louder output channel of each space carries unit energy.
    for (int space = 0; space < 2; ++space)
    {
        BrakmoorM7 reverb;
        reverb.prepare (fs, block, 2);
        ReverbSpaces::install (reverb);
        double energy[2] {};
        juce::AudioBuffer<float> in (2, block);
        for (int b = 0; b < (int) (3.0 * fs / block); ++b)
        {
            in.clear();
            if (b == 0)
            {
                in.setSample (0, 0, 1.0f);
                in.setSample (1, 0, 1.0f);
            }
            reverb.select (space, true);
            reverb.process (in, block);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < block; ++n)
                    energy[c] += std::pow (reverb.output().getSample (c, n), 2.0);
        }
        EXPECT_NEAR (std::max (energy[0], energy[1]), 1.0, 0.02) << "space " << space;
        EXPECT_GT (std::min (energy[0], energy[1]), 0.1) << "space " << space;
    }
}

// The spaces' convolutions hear one input through both output impulses, the
// input's ring and spectra kept once. That must be bit for bit what the same
// engine gives with the input copied to both channels: whatever the layout
// (a level as small as the direct part, deep levels), the block sizes and a reset.
TEST (M7, OneInputConvolutionMatchesTheInputCopiedToBothChannels)
{
    // Noise under an exponential decay that falls to about 0.018 by the end, so every partition of
    // the response has content that could reveal a mismatch.
    juce::Random random (11);
    juce::AudioBuffer<float> response (2, 9000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * (float) i / 9000.0f));
    juce::AudioBuffer<float> signal (1, 20000);
    for (int i = 0; i < signal.getNumSamples(); ++i)
        signal.setSample (0, i, random.nextFloat() - 0.5f);

    const FFTScratchScope scratch;
    // The sizes include a single sample, an odd number and one that is not a power of two. Only
    // whole blocks are fed: at 37 the last 20 of the 20000 samples are left out.
    for (int blockSize : { 1, 37, 256, 1500 })
    {
        SCOPED_TRACE (blockSize);
        PartitionedConvolver copied, shared;
        copied.load (response, 2);
        shared.loadForOneInput (response, 2);

        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        float worst = 0.0f;
        // The second pass repeats the same signal after a reset, so anything that one engine fails
        // to forget shows up as a difference.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
            {
                // Processing happens in place and overwrites the input, so both buffers are
                // refilled for every block.
                for (int c = 0; c < 2; ++c)
                    a.copyFrom (c, 0, signal, 0, start, blockSize);
                b.copyFrom (0, 0, signal, 0, start, blockSize);
                b.clear (1, 0, blockSize);   // the second channel's content is not heard
                copied.process (a.getArrayOfWritePointers(), 2, blockSize);
                EXPECT_NO_ALLOCATION (shared.process (b.getArrayOfWritePointers(), 2, blockSize));
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
            }
            copied.reset();
            shared.reset();
        }
        EXPECT_EQ (worst, 0.0f);
        const auto& layout = shared.getLayout();
        // An assertion, because front() on an empty list is undefined. At least two levels are
        // required so that the comparison also covers a deeper one.
        ASSERT_GE (layout.levels.size(), 2u);
        EXPECT_EQ (layout.levels.front().blockSize, layout.directTaps);   // the level summed at its own boundary
    }
}
