/*
 * Loads the built VST3 bundle as a host would and checks what that host sees of it. The first test
 * reads only the bundle's description, while the other two each load their own instance and hold
 * it against a BrakmoorProcessor built directly in the test. That reference supplies the expected
 * names, defaults, latency and tail, so a mismatch points at what the wrapper passes on rather
 * than at a number copied into the test.
 */
#include "processor/Processor.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // JUCE's hosting needs the message manager alive on this thread.
    struct HostedPlugin : ::testing::Test
    {
        // A fixture member outlives the locals of the test body, so each plug-in instance is
        // destroyed while JUCE is still initialised.
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (HostedPlugin, BundleDescriptor)
{
    juce::PluginDescription d;
    juce::String error;
    ASSERT_TRUE (describeBundle (d, error)) << error;
    EXPECT_EQ (d.name, "Corvantis");
    EXPECT_EQ (d.manufacturerName, "pelmarch.");
    EXPECT_EQ (d.version, CORVANTIS_PROJECT_VERSION);
    EXPECT_EQ (d.category, "Fx|EQ");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    // The VST3 class ID is built from the manufacturer and plug-in codes.
    EXPECT_TRUE (d.fileOrIdentifier.endsWith ("Corvantis.vst3")) << d.fileOrIdentifier;
}

TEST_F (HostedPlugin, ParametersDefaultsAndAutomation)
{
    juce::String error;
    auto plugin = loadBundle (error);
    ASSERT_NE (plugin, nullptr) << error;

    BrakmoorProcessor reference;
    const auto& expected = reference.getParameters();
    const auto& hosted = plugin->getParameters();

    // The wrapper may add one program-change parameter after ours (64 programs).
    ASSERT_GE (hosted.size(), 73);
    ASSERT_LE (hosted.size(), 74);
    // Parameters are paired by index, so the wrapper has to keep the processor's order; a 74th is
    // left unchecked here.
    for (int i = 0; i < 73; ++i)
    {
        EXPECT_EQ (hosted[i]->getName (200), expected[i]->getName (200)) << i;
        EXPECT_NEAR (hosted[i]->getDefaultValue(), expected[i]->getDefaultValue(), 1e-6) << expected[i]->getName (200);
        // The current value is held against the default, not the reference's current value: a
        // freshly loaded instance must start at its defaults.
        EXPECT_NEAR (hosted[i]->getValue(), expected[i]->getDefaultValue(), 1e-6) << expected[i]->getName (200);
        EXPECT_EQ (hosted[i]->isAutomatable(), expected[i]->getName (200) != "Stereo technique")
            << expected[i]->getName (200);
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (200), "Bypass");
    EXPECT_EQ (plugin->getNumPrograms(), 64);

    // A host's automation lane shows the unit beside the number.
    const std::pair<const char*, const char*> units[] = {
        { "Input", "dB" }, { "Low Cut", "Hz" }, { "Attack", "ms" }, { "Mic 1 distance", "cm" },
        { "Dry / Wet", "%" }, { "IR A / B", "% B" }, { "Ratio", ":1" }, { "Doubler Detune", "ct" },
        { "Mic 1 position", "" }, { "Mid Q", "" }, { "EQ enabled", "" }, { "Guitar A", "" },
    };
    for (const auto& [name, unit] : units)
    {
        auto* parameter = findParameterByName (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getLabel(), juce::String (unit)) << name;
    }
}

TEST_F (HostedPlugin, BusLayoutsLatencyTailAndAudio)
{
    juce::String error;
    auto plugin = loadBundle (error, 0.0);
    ASSERT_NE (plugin, nullptr) << error;

    auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo, mono)));

    // The layout is settled before prepareToPlay, since JUCE does not expect the buses to change
    // while a plug-in is prepared.
    ASSERT_TRUE (plugin->setBusesLayout (layout (stereo, stereo)));
    plugin->setRateAndBufferSizeDetails (48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);

    BrakmoorProcessor reference;
    // Same rate and block size as the hosted instance, so that latency and tail can be compared;
    // the tail may differ by 10 ms, 480 samples at this rate.
    reference.prepareToPlay (48000.0, 256);
    EXPECT_EQ (plugin->getLatencySamples(), reference.getLatencySamples());
    EXPECT_NEAR (plugin->getTailLengthSeconds(), reference.getTailLengthSeconds(), 0.01);

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        // Refilled every block because processBlock writes its output over the input. The block *
        // 256 term keeps the sine's phase continuous across block edges.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                audio.setSample (c, i, 0.25f * std::sin (0.05f * (float) (block * 256 + i)));
        plugin->processBlock (audio, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                // Checked per sample because an infinite sum would still pass the energy test
                // below.
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
                energy += audio.getSample (c, i) * audio.getSample (c, i);
            }
    }
    // Rules out silence, not a wrong level: the input's own energy is about 2 * 10240 * 0.25^2 / 2
    // = 640, so the output may lie some 28 dB lower.
    EXPECT_GT (energy, 1.0);
    plugin->releaseResources();
}
