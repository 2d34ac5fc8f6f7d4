#include "dsp/Ramp.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvantis;

// While their controls hold still the blocks take shortcuts (the controls read
// once, both channels side by side, straight copies). Rendered once with the
// shortcuts and once with every block on its per-sample path, a setting must
// give the same output bit for bit, held and while controls move.
namespace
{
    struct Setting
    {
        const char* name;
        int program;                       // -1: the defaults
        int technique;                     // -1: the program's
        bool monoInput;
        std::vector<std::pair<const char*, float>> values;
        std::vector<std::pair<const char*, float>> moved;   // set halfway, then held again
    };

    struct ShortcutsTaken
    {
        explicit ShortcutsTaken (bool taken) : before (Ramps::heldShortcuts()) { Ramps::heldShortcuts() = taken; }
        ~ShortcutsTaken() { Ramps::heldShortcuts() = before; }
        bool before;
    };

    void set (BrakmoorProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A played-like input: two partials and a decaying pluck every 9600 samples,
    // different on the two channels unless the input is mono.
    float input (int channel, int i)
    {
        const float pluck = std::exp (-0.0004f * (float) (i % 9600));
        return pluck * (0.3f * std::sin (0.031f * (float) i + (float) channel)
                        + 0.1f * std::sin ((0.5f + 0.07f * (float) channel) * (float) i));
    }

    std::vector<float> render (const Setting& setting, bool shortcuts)
    {
        const ShortcutsTaken taken (shortcuts);
        constexpr int block = 512, blocks = 96;
        BrakmoorProcessor p;
        if (setting.monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_TRUE (p.setBusesLayout (layout));
        }
        if (setting.program >= 0)
            p.setCurrentProgram (setting.program);
        if (setting.technique >= 0)
            p.applyTechnique (setting.technique);
        for (const auto& [id, value] : setting.values)
            set (p, id, value);

        // Offline, as a bounce: switches wait for their engines, so the two
        // renders do not depend on the worker's timing.
        p.setNonRealtime (true);
        p.prepareToPlay (48000.0, block);
        EXPECT_TRUE (p.waitForImpulses (30000));

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const int inputs = setting.monoInput ? 1 : 2;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == blocks / 2)
                for (const auto& [id, value] : setting.moved)
                    set (p, id, value);
            buffer.clear();
            for (int c = 0; c < inputs; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, input (c, b * block + i));
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
        }
        return out;
    }
}

TEST (HeldShortcuts, GiveThePerSamplePathsOutputBitForBit)
{
    const std::vector<Setting> settings = {
        { "defaults", -1, -1, false, {}, { { "output", -3.0f } } },
        { "every section on, mono input", -1, 3, true,
          { { "dual", 1.0f }, { "irMix", 50.0f }, { "early", 50.0f }, { "eqOn", 1.0f }, { "lowGain", 2.0f },
            { "midGain", -3.0f }, { "highGain", 2.5f }, { "compOn", 1.0f }, { "preampOn", 1.0f },
            { "doublerOn", 1.0f }, { "reverbOn", 1.0f } },
          { { "midGain", 4.0f }, { "drive", 12.0f }, { "threshold", -30.0f }, { "doubleTiming", 30.0f } } },
        { "every section on, stereo input, notch and pre-delay", 22, -1, false,
          { { "eqOn", 1.0f }, { "notchOn", 1.0f }, { "notchFreq", 250.0f }, { "compOn", 1.0f }, { "preampOn", 1.0f },
            { "doublerOn", 1.0f }, { "reverbOn", 1.0f }, { "preDelay", 20.0f } },
          { { "preDelay", 35.0f }, { "reverbLowCut", 300.0f }, { "input", 3.0f } } },
        { "a spaced pair with its room", 41, -1, true, { { "early", 60.0f } }, { { "pos1", 30.0f }, { "dist1", 60.0f } } },
        { "half dry, the dry aligned", 12, -1, true, { { "irMix", 50.0f } }, { { "irMix", 70.0f } } },
    };

    for (const auto& setting : settings)
    {
        const auto taken = render (setting, true);
        const auto perSample = render (setting, false);
        ASSERT_EQ (taken.size(), perSample.size());
        size_t first = taken.size();
        double largest = 0.0;
        for (size_t i = 0; i < taken.size(); ++i)
            if (std::memcmp (&taken[i], &perSample[i], sizeof (float)) != 0)
            {
                first = std::min (first, i);
                largest = std::max (largest, (double) std::abs (taken[i] - perSample[i]));
            }
        EXPECT_EQ (first, taken.size()) << setting.name << ": first difference at sample " << first
                                        << ", largest " << largest;
    }
}
