#include "processor/Processor.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    struct HostProgram : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };

    // What the plug-in inside the bundle holds: its own state block, taken
    // from the component state JUCE's hosting wraps, as normalised values.
    std::map<juce::String, float> pluginValues (juce::AudioPluginInstance& plugin, BrakmoorProcessor& reference)
    {
        std::map<juce::String, float> values;
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock ours;
        if (component == nullptr || ! ours.fromBase64Encoding (component->getAllSubText()))
            return values;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
        if (xml == nullptr)
            return values;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (auto* p = reference.parameters.getParameter (param->getStringAttribute ("id")))
                values[param->getStringAttribute ("id")] = p->convertTo0to1 ((float) param->getDoubleAttribute ("value"));
        return values;
    }

    // Lets the host and the plug-in exchange what they queue: a few blocks of
    // audio and the host's message loop, as in a DAW that is stopped.
    void letTheHostCatchUp (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            audio.clear();
            plugin.processBlock (audio, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    struct Disagreement
    {
        int hostVsPlugin = 0, pluginVsProgram = 0;
        juce::String first;
    };

    // Compares the host's view, the plug-in's and the program's for our 73 parameters.
    Disagreement compare (juce::AudioPluginInstance& plugin, int program)
    {
        BrakmoorProcessor expected;
        expected.setCurrentProgram (program);
        const auto inside = pluginValues (plugin, expected);
        Disagreement d;
        const auto& ours = expected.getParameters();
        const auto& hosted = plugin.getParameters();
        for (int i = 0; i < ours.size(); ++i)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (ours[i]);
            const auto it = inside.find (p->getParameterID());
            const float pluginValue = it != inside.end() ? it->second : -1.0f;
            if (std::abs (hosted[i]->getValue() - pluginValue) > 1e-5f)
            {
                ++d.hostVsPlugin;
                if (d.first.isEmpty())
                    d.first = p->getParameterID() + " host " + juce::String (hosted[i]->getValue()) + " plug-in "
                              + juce::String (pluginValue);
            }
            if (std::abs (pluginValue - p->getValue()) > 1e-5f)
                ++d.pluginVsProgram;
        }
        return d;
    }
}

// Programs chosen through the host's program parameter, program 0 among them and
// one chosen after a change: each time the plug-in holds the program and the host
// shows it, and the host's program parameter stays within the program list.
TEST_F (HostProgram, HostAndPluginFollowEveryProgramChosen)
{
    juce::String error;
    auto plugin = loadBundle (error);
    ASSERT_NE (plugin, nullptr) << error;
    BrakmoorProcessor reference;

    auto* guitarA = findParameterByName (*plugin, "Guitar A");
    ASSERT_NE (guitarA, nullptr);

    struct Step { const char* what; int program; bool tweakFirst; };
    const Step steps[] = {
        { "a dual-guitar program", 12, false },
        { "another bank", 45, false },
        { "program 0 after others", 0, false },
        { "another program after a change", 21, true },
    };

    auto* programParameter = plugin->getParameters().getLast();
    ASSERT_NE (programParameter, nullptr);
    EXPECT_EQ (programParameter->getName (64), "Program");
    const auto hostProgram = [&] { return juce::roundToInt (programParameter->getValue() * 63.0f); };
    EXPECT_EQ (hostProgram(), 0);   // a fresh instance: the first program, never outside the list

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.tweakFirst)
        {
            guitarA->setValueNotifyingHost (guitarA->getValue() > 0.5f ? 0.0f : 1.0f);
            letTheHostCatchUp (*plugin);
            EXPECT_GT (compare (*plugin, s.program).pluginVsProgram, 0);
        }
        plugin->setCurrentProgram (s.program);
        letTheHostCatchUp (*plugin);

        const auto d = compare (*plugin, s.program);
        EXPECT_EQ (d.pluginVsProgram, 0);
        EXPECT_EQ (d.hostVsPlugin, 0) << d.first;
        EXPECT_EQ (plugin->getCurrentProgram(), s.program);
        EXPECT_EQ (hostProgram(), s.program);
        EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), reference.getProgramName (s.program));
    }
}
