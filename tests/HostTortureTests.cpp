// The built bundle driven the way real hosts drive a plug-in at their edges:
// every sample rate from 22.05 to 192 kHz, block sizes from 1 to 8192 and a
// different size every block, preparing again with other settings, every bus
// layout, bypass, state saved and restored while processing, and every factory
// program chosen both ways a host can. The output must stay finite, bounded and
// free of denormals throughout.
#include "processor/Processor.h"
#include "support/BusLayouts.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // What every block of output must satisfy.
    struct OutputCheck
    {
        long samples = 0, nonFinite = 0, denormals = 0;
        float peak = 0.0f;

        void take (const juce::AudioBuffer<float>& b, int channels, int n)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float y = b.getSample (c, i);
                    ++samples;
                    if (! std::isfinite (y))
                        ++nonFinite;
                    else if (y != 0.0f && std::abs (y) < FLT_MIN)
                        ++denormals;
                    else
                        peak = juce::jmax (peak, std::abs (y));
                }
        }

        void expectClean (const std::string& what) const
        {
            EXPECT_GT (samples, 0) << what;
            EXPECT_EQ (nonFinite, 0) << what;
            EXPECT_EQ (denormals, 0) << what;
            // A -6 dBFS input through default gains: far below this bound unless
            // something runs away.
            EXPECT_LT (peak, 16.0f) << what;
        }
    };

    // Plays total samples of a decaying pluck train in blocks of the sizes given
    // by nextBlock (cycled), writing what each block returns into check.
    template <typename NextBlock>
    void play (juce::AudioPluginInstance& plugin, int total, int maxBlock, NextBlock&& nextBlock, OutputCheck& check,
               int inChannels, int outChannels)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (inChannels, outChannels), maxBlock);
        juce::MidiBuffer midi;
        const double rate = plugin.getSampleRate();
        for (int pos = 0; pos < total;)
        {
            const int n = juce::jmin (total - pos, juce::jlimit (1, maxBlock, nextBlock()));
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            for (int c = 0; c < inChannels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const double t = std::fmod ((pos + i) / rate, 0.25);
                    buffer.setSample (c, i, (float) (0.5 * std::exp (-t * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t)));
                }
            plugin.processBlock (buffer, midi);
            check.take (buffer, outChannels, n);
            pos += n;
        }
    }

    struct HostTorture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (HostTorture, RatesBlockSizesAndPreparingAgain)
{
    juce::String error;
    auto plugin = loadBundle (error, 0.0);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->setBusesLayout (busLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));

    // A program with two guitars, two microphones, a room and the reverb, so that
    // every stage sees the odd sizes.
    plugin->setCurrentProgram (21);

    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int fixedSizes[] = { 1, 7, 64, 511, 4096, 8192 };
    juce::Random random (7);

    for (const double rate : rates)
    {
        for (const int size : fixedSizes)
        {
            // Prepared again, while active, with the new settings. (JUCE's VST3 host
            // skips the set-up when its own rate and size already match, so they
            // are not set beforehand here.)
            plugin->prepareToPlay (rate, size);
            OutputCheck check;
            const int total = size == 1 ? 2000 : juce::jmax (4 * size, (int) (0.1 * rate));
            play (*plugin, total, size, [size] { return size; }, check, 2, 2);
            check.expectClean ("rate " + std::to_string (rate) + ", block " + std::to_string (size));
        }

        // A different size every block, up to the announced maximum.
        plugin->prepareToPlay (rate, 1024);
        OutputCheck check;
        play (*plugin, (int) (0.2 * rate), 1024, [&random] { return 1 + random.nextInt (1024); }, check, 2, 2);
        check.expectClean ("rate " + std::to_string (rate) + ", varying blocks");
    }
    plugin->releaseResources();
}

TEST_F (HostTorture, LayoutsBypassAndStateWhileProcessing)
{
    juce::String error;
    auto plugin = loadBundle (error, 0.0);
    ASSERT_NE (plugin, nullptr) << error;

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (busLayout (stereo, mono)));

    struct Case
    {
        juce::AudioChannelSet in, out;
        int inChannels, outChannels;
    };
    const Case cases[] = { { mono, mono, 1, 1 }, { mono, stereo, 1, 2 }, { stereo, stereo, 2, 2 } };

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    for (const auto& c : cases)
    {
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (busLayout (c.in, c.out))) << c.inChannels << " -> " << c.outChannels;
        plugin->prepareToPlay (48000.0, 256);
        plugin->setCurrentProgram (40);

        OutputCheck check;
        juce::MemoryBlock state;
        for (int round = 0; round < 6; ++round)
        {
            play (*plugin, 4800, 256, [] { return 256; }, check, c.inChannels, c.outChannels);
            switch (round % 3)
            {
                case 0: bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f); break;
                case 1: plugin->getStateInformation (state); break;
                default: plugin->setStateInformation (state.getData(), (int) state.getSize()); break;
            }
        }
        bypass->setValueNotifyingHost (0.0f);
        check.expectClean (std::to_string (c.inChannels) + " -> " + std::to_string (c.outChannels));
    }
    plugin->releaseResources();
}

TEST_F (HostTorture, EveryProgramBothWaysAHostChoosesIt)
{
    juce::String error;
    auto plugin = loadBundle (error, 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_EQ (plugin->getNumPrograms(), 64);

    // The wrapper's program-change parameter, the way hosts with a program list
    // automate it, is the one after the plug-in's own 73.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 74);
    auto* programParameter = parameters[73];

    BrakmoorProcessor reference;
    OutputCheck check;
    // Each differs from the one before, program 0 last: the wrapper passes on only a
    // change of program.
    for (int step = 1; step <= 64; ++step)
    {
        const int program = step % 64;
        if (program % 2 == 0)
            plugin->setCurrentProgram (program);
        else
            programParameter->setValueNotifyingHost ((float) program / 63.0f);

        play (*plugin, 2048, 512, [] { return 512; }, check, 2, 2);
        EXPECT_EQ (plugin->getCurrentProgram(), program) << "program " << program;

        // Once a block has been processed, the host reads the program's values.
        reference.setCurrentProgram (program);
        int differing = 0;
        for (int i = 0; i < 73; ++i)
            if (std::abs (parameters[i]->getValue() - reference.getParameters()[i]->getValue()) > 1e-4f)
                ++differing;
        EXPECT_EQ (differing, 0) << "host values that do not follow program " << program;
    }
    check.expectClean ("every program");
    plugin->releaseResources();
}
