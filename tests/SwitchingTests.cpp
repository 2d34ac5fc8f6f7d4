#include "processor/Processor.h"
#include "support/AllocationGuard.h"
#include "support/HostedPlugin.h"
#include "support/Measurements.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    // A steady 220 Hz tone with a 10 ms fade-in, so its onset leaves no tail of its own.
    float sine (int i)
    {
        const float fade = juce::jmin (1.0f, (float) i / 480.0f);
        return 0.25f * fade * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate);
    }

    std::vector<double> highPass (const std::vector<float>& x) { return highPass4k (x, rate); }

    // The built bundle with parameters set by our IDs (looked up through their names).
    struct Bundle
    {
        explicit Bundle (double sampleRate = rate, int blockSize = block)
        {
            juce::String error;
            plugin = loadBundle (error, 0.0);
            EXPECT_NE (plugin, nullptr) << error;
            if (plugin == nullptr)
                return;
            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            hostBlock = blockSize;
        }

        void prepare (bool offline)
        {
            plugin->setNonRealtime (offline);
            plugin->prepareToPlay (plugin->getSampleRate(), hostBlock);
        }

        void set (const char* id, float value)
        {
            auto* ours = reference.parameters.getParameter (id);
            auto* hosted = findParameterByName (*plugin, ours->getName (200));
            ASSERT_NE (hosted, nullptr) << id;
            hosted->setValueNotifyingHost (ours->convertTo0to1 (value));
        }

        // Plays samples of the tone; when paced, gives the worker wall-clock time
        // between blocks, as a real-time host would.
        void play (int samples, bool paced = false)
        {
            juce::AudioBuffer<float> buffer (2, hostBlock);
            juce::MidiBuffer midi;
            for (int done = 0; done < samples; done += hostBlock)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < hostBlock; ++i)
                        buffer.setSample (c, i, sine (position + i));
                plugin->processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    out[c].insert (out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + hostBlock);
                position += hostBlock;
                if (paced)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            }
        }

        juce::ScopedJuceInitialiser_GUI juce;
        BrakmoorProcessor reference;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        int hostBlock = block;
        int position = 0;
        std::vector<float> out[2];
    };

    struct SwitchCase
    {
        const char* name;
        std::function<void (Bundle&)> setUp, change;
        double limitDb;
    };
}

// A change of impulse on a sustained note crossfades between two engines that
// have both heard the input, so nothing above 4 kHz appears that a smooth fade
// between the two steady outputs would not make.
TEST (Switching, SustainedToneSwitchesLeaveNoBurst)
{
    auto room = [] (Bundle& b) { b.set ("mic", 1.0f); b.set ("early", 40.0f); b.set ("space", 0.0f); };
    auto program = [] (int index) { return [index] (Bundle& b) { b.plugin->setCurrentProgram (index); }; };
    // Engines that start cold leave -50 to -80 dB here; primed ones stay near
    // the steady floor. Dual on is bounded by the chain's own 50 ms linear A/B ramp.
    const SwitchCase cases[] = {
        { "guitar", room, [] (Bundle& b) { b.set ("extraIR", 5.0f); }, -90.0 },
        { "microphone", room, [] (Bundle& b) { b.set ("mic", 4.0f); }, -90.0 },
        { "studio space", room, [] (Bundle& b) { b.set ("space", 7.0f); }, -90.0 },
        { "dual on", room, [] (Bundle& b) { b.set ("irMix", 50.0f); b.set ("dual", 1.0f); }, -70.0 },
        { "program 1 -> 9", program (1), program (9), -90.0 },
        // Programs that move the microphone glide its tone filters; the limits
        // keep some 8 dB from the figures measured (-78 / -76 / -79 dB).
        { "program 0 -> 60", program (0), program (60), -70.0 },
        { "program 60 -> 0", program (60), program (0), -70.0 },
        { "program 1 -> 0", program (1), program (0), -70.0 },
        // From the defaults' exact pass-through the room starts as well, on the
        // send it has been hearing; the same with the room alone.
        { "defaults -> program 60", [] (Bundle&) {}, program (60), -70.0 },
        { "room on", [] (Bundle& b) { b.set ("mic", 1.0f); }, [] (Bundle& b) { b.set ("early", 40.0f); }, -70.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bundle b;
        ASSERT_NE (b.plugin, nullptr);
        b.prepare (false);
        c.setUp (b);
        b.play (block, true);
        juce::Thread::sleep (200);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const int switchAt = (int) (1.2 * rate) / block * block;
        b.play (switchAt - b.position);
        c.change (b);
        b.play ((int) (1.2 * rate), true);

        auto outputPeak = [&b] (int ch)
        {
            double peak = 0.0;
            for (auto v : b.out[ch])
                peak = std::max (peak, (double) std::abs (v));
            return peak;
        };
        // The tone repeats every 2400 samples (11 cycles): once the switch has
        // landed the latest cycle differs from the one before the switch.
        auto change = [&b, switchAt] (int ch)
        {
            const int size = (int) b.out[ch].size();
            const int before = size - 2400 * ((size - switchAt) / 2400 + 1);
            float largest = 0.0f;
            for (int i = 0; i < 2400; ++i)
                largest = std::max (largest, std::abs (b.out[ch][(size_t) (size - 2400 + i)] - b.out[ch][(size_t) (before + i)]));
            return (double) largest;
        };
        auto landed = [&] { return change (0) > 1e-3 * outputPeak (0) && change (1) > 1e-3 * outputPeak (1); };

        // A loaded machine (a sanitizer build, every core busy) may take longer
        // to make the new engine: keep playing in real time until it lands, then
        // long enough for its crossfade to end.
        for (auto started = juce::Time::getMillisecondCounter();
             ! landed() && juce::Time::getMillisecondCounter() - started < 60000;)
            b.play (block * 8, true);
        if (landed())
            b.play ((int) (0.6 * rate), true);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto hp = highPass (b.out[ch]);
            const double peak = outputPeak (ch);
            ASSERT_GT (peak, 0.01);
            const double steady = peakDb (hp, switchAt - (int) (0.4 * rate), switchAt, peak);
            const double burst = peakDb (hp, switchAt, (int) b.out[ch].size(), peak);
            std::printf ("  %-12s channel %d: steady %.1f dB, after the switch %.1f dB\n", c.name, ch, steady, burst);
            EXPECT_LT (burst, c.limitDb) << "channel " << ch;
            EXPECT_GT (change (ch), 1e-3 * peak) << "channel " << ch << ": the switch never landed";
        }
    }
}

namespace
{
    // Blocks of an offline bounce: the set-up lands first, then a guitar change
    // at 1.0 s and a studio-space change at 1.5 s (either may be left out).
    constexpr int bounceBlock = 512, guitarBlock = 94, spaceBlock = 141, bounceBlocks = 188;

    std::vector<float> bounce (bool guitarChange, bool spaceChange)
    {
        Bundle b (rate, bounceBlock);
        if (b.plugin == nullptr)
            return {};
        b.prepare (true);
        b.set ("mic", 1.0f);
        b.set ("early", 40.0f);
        b.set ("space", 0.0f);

        for (int i = 0; i < bounceBlocks; ++i)
        {
            if (guitarChange && i == guitarBlock)
                b.set ("extraIR", 5.0f);
            if (spaceChange && i == spaceBlock)
                b.set ("space", 7.0f);
            b.play (bounceBlock);
        }
        std::vector<float> both (b.out[0]);
        both.insert (both.end(), b.out[1].begin(), b.out[1].end());
        return both;
    }

    int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        const size_t half = a.size() / 2;
        for (size_t i = 0; i < half; ++i)
            if (a[i] != b[i] || a[half + i] != b[half + i])
                return (int) i;
        return -1;
    }
}

// Offline, the audio thread waits for a changed impulse, so every bounce of the
// same automation is identical and each change lands in the block that asks for it.
TEST (Switching, OfflineBouncesAreRepeatableAndChangesLandOnTime)
{
    const auto first = bounce (true, true);
    const auto second = bounce (true, true);
    ASSERT_FALSE (first.empty());
    ASSERT_EQ (first.size(), second.size());
    EXPECT_EQ (firstDifference (first, second), -1) << "two identical bounces differ";

    const auto noChange = bounce (false, false);
    const auto guitarOnly = bounce (true, false);

    const int guitarAt = firstDifference (first, noChange);
    const int spaceAt = firstDifference (first, guitarOnly);
    std::printf ("  guitar change lands %.1f ms after its block starts, space change %.1f ms\n",
                 (guitarAt - guitarBlock * bounceBlock) * 1000.0 / rate,
                 (spaceAt - spaceBlock * bounceBlock) * 1000.0 / rate);
    EXPECT_GE (guitarAt, guitarBlock * bounceBlock);
    EXPECT_LT (guitarAt, (guitarBlock + 1) * bounceBlock);
    EXPECT_GE (spaceAt, spaceBlock * bounceBlock);
    EXPECT_LT (spaceAt, (spaceBlock + 1) * bounceBlock);
}

namespace
{
    // The processor in-process, offline so a switch lands in the block that asks for it.
    struct Chain
    {
        explicit Chain (std::initializer_list<std::pair<const char*, float>> settings)
        {
            p.setNonRealtime (true);
            for (const auto& [id, value] : settings)
                set (id, value);
            p.prepareToPlay (rate, block);
        }

        void set (const char* id, float value)
        {
            auto* parameter = p.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        std::vector<float> play (int samples)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int done = 0; done < samples; done += block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, sine (position + i) * (c == 0 ? 1.0f : 0.7f));
                {
                    AllocationGuard guard;
                    p.processBlock (buffer, midi);
                    allocations += guard.allocations();
                }
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
                position += block;
            }
            return out;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        BrakmoorProcessor p;
        int position = 0;
        int allocations = 0;
    };
}

// Once its fade is over a switched slot plays exactly what a slot prepared
// with the new impulse from the start plays: the new engine was brought up to
// the whole input it would have heard. Covers each kind of slot, a guitar
// slot that starts again (dual on takes guitar A's history for B) and a room
// that starts again on the send it listened to while off.
TEST (Switching, SwitchedSlotNullsAgainstOnePreparedWithTheNewImpulse)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> base;
        const char* id;
        float from, to;
    };
    const Case cases[] = {
        { "guitar", {}, "extraIR", 0.0f, 5.0f },
        { "microphone", { { "mic", 1.0f } }, "mic", 1.0f, 4.0f },
        { "studio space", { { "mic", 1.0f }, { "early", 40.0f } }, "space", 0.0f, 7.0f },
        { "dual on", { { "irMix", 100.0f }, { "extraIRB", 3.0f } }, "dual", 0.0f, 1.0f },
        { "room on", { { "mic", 1.0f } }, "early", 0.0f, 40.0f },
        { "room on from the pass-through", {}, "early", 0.0f, 40.0f },
    };

    const int switchAt = 40 * block;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chain switched (c.base), fresh (c.base);
        switched.set (c.id, c.from);
        fresh.set (c.id, c.to);
        switched.p.prepareToPlay (rate, block);
        fresh.p.prepareToPlay (rate, block);

        auto a = switched.play (switchAt);
        switched.set (c.id, c.to);
        const auto after = switched.play (30 * block);
        a.insert (a.end(), after.begin(), after.end());
        const auto b = fresh.play ((int) a.size());

        double peak = 0.0, early = 0.0, late = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            peak = std::max (peak, (double) std::abs (b[i]));
        for (int i = switchAt; i < switchAt + 256; ++i)
            early = std::max (early, (double) std::abs (a[(size_t) i] - b[(size_t) i]));
        for (size_t i = (size_t) (switchAt + (int) (0.1 * rate)); i < a.size(); ++i)
            late = std::max (late, (double) std::abs (a[i] - b[i]));

        ASSERT_GT (peak, 0.01);
        EXPECT_GT (early, 1e-4 * peak) << "the switch did not land in its block";
        EXPECT_LT (20.0 * std::log10 (late / peak + 1e-30), -100.0);
        EXPECT_EQ (switched.allocations, 0);
    }
}

// In real time the audio thread neither waits nor allocates while engines are
// handed over, primed, faded and retired (also a room that listens while off
// and starts again warm), and waitForImpulses still tells when
// the worker has handed every change over.
TEST (Switching, RealTimeSwitchesAllocateNothing)
{
    Chain chain ({ { "mic", 1.0f }, { "early", 40.0f } });
    chain.p.setNonRealtime (false);
    chain.play (20 * block);

    const std::pair<const char*, float> changes[] = {
        { "extraIR", 4.0f }, { "mic", 3.0f }, { "space", 5.0f }, { "dual", 1.0f }, { "irMix", 60.0f },
        { "extraIRB", 7.0f }, { "mic", 0.0f }, { "space", 2.0f }, { "early", 0.0f }, { "space", 6.0f },
        { "early", 30.0f },
    };
    for (const auto& [id, value] : changes)
    {
        chain.set (id, value);
        EXPECT_TRUE (chain.p.waitForImpulses (30000)) << id;
        chain.play (12 * block);
        EXPECT_EQ (chain.p.selectionKey (0), chain.p.getSlot (0).key);
    }
    for (int s = 0; s < BrakmoorProcessor::numSlots; ++s)
        EXPECT_EQ (chain.p.getSlot (s).key, chain.p.selectionKey (s)) << s;
    EXPECT_EQ (chain.allocations, 0);
}

// While nothing switches a slot plays what the plain JUCE convolution of the
// same impulse plays, to the rounding of float arithmetic: the sound of every
// steady state stays as it was.
TEST (Switching, SteadySlotNullsAgainstThePlainConvolution)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrakmoorProcessor source;
    setParameter (source, "mic", 3.0f);
    juce::dsp::ConvolutionMessageQueue queue (64);
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) block, 2 };

    for (int slot : { 0, 2, 4 })
    {
        SCOPED_TRACE (slot);
        auto a = source.selectedIR (slot);
        auto b = source.selectedIR (slot);
        ASSERT_GT (a.buffer.getNumSamples(), 1);

        juce::dsp::Convolution plain (juce::dsp::Convolution::NonUniform { 256 }, queue);
        plain.loadImpulseResponse (std::move (a.buffer), a.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                   juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        plain.prepare (spec);
        SwitchingConvolution switching;
        switching.prepare (spec, 0.5, std::move (b.buffer), b.sampleRate);

        juce::Random random (7);
        juce::AudioBuffer<float> x (2, block), y (2, block);
        float difference = 0.0f, level = 0.0f;
        for (int k = 0; k < 60; ++k)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    x.setSample (c, i, random.nextFloat() - 0.5f);
            y.makeCopyOf (x);
            juce::dsp::AudioBlock<float> blockView (x);
            plain.process (juce::dsp::ProcessContextReplacing<float> (blockView));
            switching.process (y, 2, block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    difference = std::max (difference, std::abs (x.getSample (c, i) - y.getSample (c, i)));
                    level = std::max (level, std::abs (x.getSample (c, i)));
                }
        }
        EXPECT_GT (level, 0.01f);
        const double nullDb = 20.0 * std::log10 (difference / level + 1e-30);
        std::printf ("  slot %d: null against the plain convolution %.1f dB\n", slot, nullDb);
        EXPECT_LT (nullDb, -110.0);
    }
}


// Engines take impulses of any shape the slots may hand over: one at another
// rate is brought to the processing rate keeping its gain (a 10 ms box stays
// a 10 ms box of unit DC gain), a mono one plays on both channels, an empty
// one is a unit impulse.
TEST (Switching, EnginesTakeImpulsesOfAnyRateAndShape)
{
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) block, 2 };
    SwitchingConvolution slot;
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    slot.prepare (spec, 0.1, std::move (unit), rate);

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> impulse;
        double impulseRate;
        int length;
    };
    juce::AudioBuffer<float> box (1, 441);
    for (int i = 0; i < 441; ++i)
        box.setSample (0, i, 1.0f / 441.0f);
    Case cases[] = {
        { "box at 44.1 kHz", box, 44100.0, 480 },
        { "empty", juce::AudioBuffer<float> (2, 0), rate, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = slot.build (std::move (c.impulse), c.impulseRate);
        EXPECT_EQ (engine->getCurrentIRSize(), c.length);

        // A steady level of 0.5 on the left and -0.25 on the right.
        juce::AudioBuffer<float> x (2, block);
        for (int k = 0; k < 4; ++k)
        {
            for (int i = 0; i < block; ++i)
            {
                x.setSample (0, i, 0.5f);
                x.setSample (1, i, -0.25f);
            }
            engine->process (x.getArrayOfWritePointers(), 2, block);
        }
        EXPECT_NEAR (x.getSample (0, block - 1), 0.5f, 0.01f);
        EXPECT_NEAR (x.getSample (1, block - 1), -0.25f, 0.005f);
    }
}
