/*
 * Plays a known signal through processBlock and checks which convolution slots run, what comes out
 * sample by sample and that the audio path does not allocate. Chain owns a processor prepared at
 * 48 kHz: set() moves a parameter, play() feeds blocks, and position counts the samples sent since
 * the last settle(), so expected output can be computed from tone() at the same index. Parameters
 * glide to new values, so tests that measure a steady state first play past the ramps. Allocations
 * add up over every play(), those inside settle() included.
 */
#include "processor/Processor.h"
#include "support/AllocationGuard.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // Depends on the sample index alone, so a test can predict the input at any point. At 48 kHz
    // the two sines lie near 237 Hz and 3820 Hz, and their sum stays within 0.4.
    float tone (int i) { return 0.3f * std::sin (0.031f * (float) i) + 0.1f * std::sin (0.5f * (float) i); }

    struct Chain
    {
        explicit Chain (int block = 256, bool monoIn = false)
        {
            if (monoIn)
            {
                juce::AudioProcessor::BusesLayout l;
                l.inputBuses.add (juce::AudioChannelSet::mono());
                l.outputBuses.add (juce::AudioChannelSet::stereo());
                // The layout has to be in place before prepareToPlay, which sets the processor up
                // for it.
                EXPECT_TRUE (p.setBusesLayout (l));
            }
            p.prepareToPlay (48000.0, block);
            settle();
        }

        // Lets the worker and the convolution engines' background builds finish,
        // feeding silence, so results do not depend on thread timing.
        void settle()
        {
            // First the wait for the impulses, then 40 blocks with 4 ms pauses: at least 160 ms of
            // real time and 10240 samples of silence in which finished engines can be taken over.
            EXPECT_TRUE (p.waitForImpulses (30000));
            for (int i = 0; i < 40; ++i)
            {
                play (256, 256, 2, [] (int) { return 0.0f; });
                juce::Thread::sleep (4);
            }
            position = 0;   // the tests count their signal from here
        }

        void set (const char* id, float value)
        {
            auto* parameter = p.parameters.getParameter (id);
            // Tests pass values in the parameter's own units, such as -6 dB, while the host call
            // takes a value from 0 to 1.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Plays total samples of the tone in host blocks of hostBlock; returns channel outputs.
        std::vector<std::vector<float>> play (int total, int hostBlock, int inputChannels = 2,
                                              const std::function<float (int)>& source = tone)
        {
            std::vector<std::vector<float>> out (2);
            juce::AudioBuffer<float> buffer (2, hostBlock);
            juce::MidiBuffer midi;
            for (int start = 0; start < total; start += hostBlock)
            {
                const int n = juce::jmin (hostBlock, total - start);
                // The last block may be shorter: 769 samples in blocks of 37 end with one of 29.
                // The final argument keeps the existing memory instead of reallocating it.
                buffer.setSize (2, n, false, false, true);
                // The buffer still holds the previous block's output. With one input channel the
                // second is not filled below, so it must be cleared here.
                buffer.clear();
                for (int c = 0; c < inputChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, source (position + i));
                {
                    // The guard surrounds processBlock alone, so the allocations made by push_back
                    // and by the buffers of this helper are not counted.
                    AllocationGuard guard;
                    p.processBlock (buffer, midi);
                    allocations += guard.allocations();
                }
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        out[(size_t) c].push_back (buffer.getSample (c, i));
                // Carries over to the next call, so the tone goes on without a jump: after play
                // (9600, 256) the next block starts with tone (9600).
                position += n;
            }
            return out;
        }

        bool active (int slot) const { return p.getSlot (slot).active; }

        BrakmoorProcessor p;
        int position = 0;
        int allocations = 0;
    };

    float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
}

// Fully dry the chain is input gain, effects and output gain (the dry's
// alignment off; on, it moves the dry to where a wet would sound).
TEST (ProcessChain, FullyDryRunsNoConvolution)
{
    Chain chain;
    chain.set ("blend", 0.0f);
    chain.set ("alignDry", 0.0f);
    chain.set ("input", -6.0f);
    chain.set ("output", 3.0f);
    // A microphone and a room are selected as well, to show that at blend 0 neither of them runs
    // or colours the output.
    chain.set ("mic", 4.0f);
    chain.set ("early", 40.0f);
    chain.play (9600, 256);   // past every ramp

    const auto out = chain.play (2048, 256);
    for (int s = 0; s < 5; ++s)
        EXPECT_FALSE (chain.active (s)) << s;
    // -6 dB and 3 dB give about 0.501 * 1.413 = 0.708, or -3 dB.
    const float gain = dbToGain (-6.0f) * dbToGain (3.0f);
    for (int i = 0; i < 2048; i += 17)
        EXPECT_NEAR (out[0][(size_t) i], gain * tone (9600 + i), 1e-5f);
    EXPECT_EQ (chain.allocations, 0);
}

TEST (ProcessChain, DualAndIrMixDecideWhichGuitarsRun)
{
    Chain chain;
    chain.play (4800, 256);
    EXPECT_TRUE (chain.active (0));
    EXPECT_FALSE (chain.active (1));

    // dual on with irMix 100: A ramps out over 50 ms, then stops.
    chain.set ("dual", 1.0f);
    chain.set ("irMix", 100.0f);
    // 512 samples are under 11 ms, well inside the 50 ms ramp, so both guitars must still run. The
    // next 4800 samples last 100 ms and take the ramp past its end.
    chain.play (512, 256);
    EXPECT_TRUE (chain.active (0));
    EXPECT_TRUE (chain.active (1));
    chain.play (4800, 256);
    EXPECT_FALSE (chain.active (0));
    EXPECT_TRUE (chain.active (1));

    // dual off: mixB ramps to 0 and B stops once it has.
    chain.set ("dual", 0.0f);
    chain.play (4800, 256);
    EXPECT_TRUE (chain.active (0));
    EXPECT_FALSE (chain.active (1));
    EXPECT_EQ (chain.allocations, 0);
}

TEST (ProcessChain, BothMicrophonesOffPassTheGuitarMixDirectly)
{
    TempFolder folder;
    Chain chain;
    juce::String error;
    // A unit impulse as guitar A makes the guitar mix equal to the input.
    ASSERT_TRUE (chain.p.importIR (folder.write ("unit.wav", makeWav (1, 48000, 1, [] (int, int) { return 1.0f; })), error, 0));
    chain.set ("mic", 3.0f);
    chain.set ("mic1On", 0.0f);
    chain.set ("mic2On", 0.0f);
    // Lets the imported impulse take over and sets position back to 0, which is why the expected
    // tone below starts at 48000 after one second of playing.
    chain.settle();
    chain.play (48000, 256);

    const auto out = chain.play (2048, 256);
    EXPECT_FALSE (chain.active (2));
    EXPECT_FALSE (chain.active (3));
    // The output lags the input by the reported latency, so sample i must equal the tone that many
    // samples earlier.
    const int latency = chain.p.getLatencySamples();
    for (int i = 64; i < 2048; i += 13)
        EXPECT_NEAR (out[1][(size_t) i], tone (48000 + i - latency), 1e-4f);
    EXPECT_EQ (chain.allocations, 0);
}

TEST (ProcessChain, MonoInputFeedsBothOutputsAndBypass)
{
    Chain chain (256, true);
    chain.set ("mic", 5.0f);
    const auto out = chain.play (9600, 256, 1);
    double energy = 0.0;
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        EXPECT_FLOAT_EQ (out[0][i], out[1][i]);
        energy += out[0][i] * out[0][i];
    }
    // Two silent channels would also be equal, so this makes sure that sound came out.
    EXPECT_GT (energy, 1.0);

    chain.set ("bypass", 1.0f);
    chain.play (4800, 256, 1);
    // The tone continues at 9600 + 4800 = 14400. The 4800 samples before this call cover the 50 ms
    // fade, and the expected values hold no latency term: bypassed output is not delayed.
    const auto bypassed = chain.play (1024, 256, 1);
    for (int i = 0; i < 1024; i += 7)
    {
        EXPECT_FLOAT_EQ (bypassed[0][(size_t) i], tone (14400 + i));
        EXPECT_FLOAT_EQ (bypassed[1][(size_t) i], tone (14400 + i));
    }
    EXPECT_EQ (chain.allocations, 0);
}

TEST (ProcessChain, LargeHostBlocksMatchSmallOnesWithContinuousSmoothing)
{
    Chain big (256), small (256);
    for (auto* chain : { &big, &small })
    {
        chain->set ("mic", 2.0f);
        chain->set ("eqOn", 1.0f);
        chain->set ("midGain", 6.0f);
        chain->settle();
        // Both chains get the same history in the same block size, so a later difference can only
        // come from how the next samples are divided.
        chain->play (4096, 64);
        chain->set ("input", -9.0f);   // a ramp that spans the chunks
        chain->set ("output", 4.0f);
    }

    // One call with three times the prepared block size plus one sample, against blocks of 37 for
    // the same 769 samples. A ramp that restarted or jumped at a chunk edge would show as a
    // difference.
    const auto a = big.play (3 * 256 + 1, 3 * 256 + 1);
    const auto b = small.play (3 * 256 + 1, 37);
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < a[0].size(); ++i)
            ASSERT_NEAR (a[(size_t) c][i], b[(size_t) c][i], 2e-5f) << i;
    EXPECT_EQ (big.allocations + small.allocations, 0);
}

TEST (ProcessChain, BypassFadesOverFiftyMilliseconds)
{
    Chain chain;
    chain.set ("blend", 0.0f);
    chain.set ("alignDry", 0.0f);   // the dry as it comes
    chain.set ("output", -6.0f);
    chain.play (9600, 256);

    chain.set ("bypass", 1.0f);
    const auto out = chain.play (4800, 256);
    Ramp fade;   // the chain's glide from 0 to 1 in 50 ms
    fade.reset (2400);
    fade.setTargetValue (1.0f);
    // Starting at -1 makes sample 0 take one step of the fade and sample 2399 the 2400th, which
    // completes it.
    int at = -1;
    for (int i : { 0, 600, 1200, 1800, 2399 })
    {
        const float bp = fade.skip (i - at);
        at = i;
        // The processed signal at -6 dB gives way to the untouched input: a gain of about 0.501 at
        // bp 0, and 1 at bp 1.
        const float expected = ((1.0f - bp) * dbToGain (-6.0f) + bp) * tone (9600 + i);
        EXPECT_NEAR (out[0][(size_t) i], expected, 2e-4f) << i;
    }
    for (int i = 2400; i < 4800; i += 50)
        EXPECT_FLOAT_EQ (out[0][(size_t) i], tone (9600 + i));

    // processBlockBypassed goes through the same chain and fades the same way.
    Chain host;
    host.set ("blend", 0.0f);
    host.play (9600, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // 20 blocks of 256 are 5120 samples, more than the 2400 of the fade, so the last block must
    // come out as it went in.
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, tone (i));
        host.p.processBlockBypassed (buffer, midi);
    }
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), tone (100));
}

TEST (ProcessChain, Meters)
{
    Chain chain;
    chain.play (2048, 256, 2, [] (int) { return 0.0f; });
    EXPECT_EQ (chain.p.inputPeak.load(), 0.0f);
    EXPECT_EQ (chain.p.outputPeak.load(), 0.0f);

    chain.set ("blend", 0.0f);
    chain.set ("output", 12.0f);
    chain.play (4800, 256, 2, [] (int i) { return 0.9f * std::sin (0.1f * (float) i); });
    EXPECT_NEAR (chain.p.inputPeak.load(), 0.9f, 0.01f);
    // 12 dB is a gain of about 3.98, so a 0.9 sine peaks near 3.6: the output meter reads after
    // the output gain and is not held at 1.
    EXPECT_GT (chain.p.outputPeak.load(), 1.0f);
}

TEST (ProcessChain, NoAllocationAcrossTheWholeChain)
{
    // Every stage on at once, both microphones, room, dual guitars, effects.
    Chain chain;
    for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "dual", 1 }, { "irMix", 40 }, { "mic", 1 }, { "mic2", 3 }, { "mic2On", 1 }, { "technique", 4 },
             { "early", 30 }, { "eqOn", 1 }, { "notchOn", 1 }, { "compOn", 1 }, { "reverbOn", 1 }, { "preampOn", 1 },
             { "doublerOn", 1 }, { "blend", 80 }, { "autoPair", 0 }, { "bOffset", 2.5f } })
        chain.set (id, value);
    chain.p.applyTechnique (3);
    chain.play (24000, 256);
    // Controls moving while they play: the equalizer's sections, the
    // compressor's times, the preamp's drive, a reverb space and the dry's alignment.
    for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "highGain", 9 }, { "midFreq", 3000 }, { "midQ", 4 }, { "presenceGain", -6 }, { "notchFreq", 800 },
             { "attack", 40 }, { "release", 600 }, { "threshold", -30 }, { "drive", 18 }, { "reverbType", 1 },
             { "preDelay", 40 }, { "doubleTiming", 30 }, { "alignDry", 0 }, { "micFlip", 1 } })
    {
        // Each change is followed by eight blocks, so it takes effect while the earlier ones stay
        // in force.
        chain.set (id, value);
        chain.play (2048, 256);
    }
    chain.set ("alignDry", 1.0f);
    // Blocks of 64 and then 100 samples, smaller than the prepared 256, with stages switched off
    // in between; the single total at the end covers all of it.
    chain.play (4800, 64);
    chain.set ("technique", 0.0f);
    chain.set ("mic2On", 0.0f);
    chain.play (24000, 100);
    EXPECT_EQ (chain.allocations, 0);
}
