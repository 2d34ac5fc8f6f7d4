/*
 * Checks what hosts and the audio path rely on: descriptor, buses, tail length, change counting,
 * the choice of impulses and their exchange while audio runs. Parameters determine selectionKey()
 * for each slot, selectedIR() turns the same choice into a buffer, and prepareToPlay() loads the
 * slots so that their keys match. Slots 0 and 1 are guitars A and B, 2 and 3 the two microphones,
 * and 4 the space.
 */
#include "editor/PluginEntry.h"
#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "support/ParameterHost.h"
#include "support/AllocationGuard.h"
#include "support/BusLayouts.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

TEST (ProcessorCore, DescriptorFactsAndBusRules)
{
    // The plug-in's factory gives processors their editor, as the bundles' entry does.
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    EXPECT_TRUE (made->hasEditor());
    BrakmoorProcessor p;
    EXPECT_EQ (p.getName(), "Corvantis");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    // Compares pointers: the host's bypass and the "bypass" parameter must be one object, or the
    // two could disagree.
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (p.checkBusesLayoutSupported (busLayout (mono, mono)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (busLayout (stereo, stereo)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (busLayout (mono, stereo)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (busLayout (stereo, mono)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (busLayout (stereo, juce::AudioChannelSet::create5point1())));
}

// The reported tail adds up what rings after the input stops (its measured
// counterpart is TailLength's): the guitar body, then a room, then the reverb;
// fully dry, only the effect block.
TEST (ProcessorCore, TailLengthAddsWhatRings)
{
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 512);
    const double body = p.getTailLengthSeconds();
    EXPECT_GT (body, 0.15);
    EXPECT_LT (body, 0.4);

    setParameter (p, "early", 50.0f);
    const double room = p.getTailLengthSeconds();
    EXPECT_GT (room, body + 0.5);

    setParameter (p, "reverbOn", 1.0f);
    const double reverb = p.getTailLengthSeconds();
    EXPECT_GT (reverb, room + 0.5);

    // Fully dry: no guitar or room rings before the reverb, which still does.
    setParameter (p, "blend", 0.0f);
    const double dry = p.getTailLengthSeconds();
    // reverb - room is the reverb's own share of the tail. Adding the body gives the length that
    // would remain if only the room were dropped, so a shorter tail shows that the body went too.
    EXPECT_LT (dry, reverb - room + body);
    EXPECT_GT (dry, 0.5);
}

TEST (ProcessorCore, EveryParameterChangeMarksModifiedAndCounts)
{
    BrakmoorProcessor p;
    EXPECT_FALSE (p.isModified());
    // Taken as a baseline, so the checks below count changes from here and do not depend on what
    // construction counted.
    const int before = p.getChangeCount();

    // A host writing values the parameters already hold (the LV2 wrapper writes the
    // bypass before every block) changes nothing.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue());
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (p.getPresetName(), "Init");
    EXPECT_EQ (p.getChangeCount(), before);

    setParameter (p, "drive", 9.0f);
    setParameter (p, "technique", 3.0f);
    EXPECT_TRUE (p.isModified());
    // One count for each parameter that changed.
    EXPECT_EQ (p.getChangeCount(), before + 2);
}

TEST (ProcessorCore, PrepareAgainAtAnotherRateReloadsAllSlots)
{
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getMaxBlock(), 512);
    // There is no waitForImpulses() before this, so prepareToPlay must return with the key of
    // every slot already up to date.
    for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
        EXPECT_EQ (p.getSlot (i).key, p.selectionKey (i)) << i;

    // Changed between two prepares, so the second one must pick up the new choices along with the
    // new rate and block size.
    setParameter (p, "space", 6.0f);
    setParameter (p, "extraIR", 4.0f);
    p.releaseResources();
    p.prepareToPlay (96000.0, 64);
    EXPECT_EQ (p.getMaxBlock(), 64);
    EXPECT_EQ (p.getSlot (4).key, 6);
    // A factory guitar's key is its index times 128, here 512; the space's key above is its plain
    // index.
    EXPECT_EQ (p.getSlot (0).key, 4 * 128);
    // The guitar and microphone convolutions run one after the other, so their latencies add up.
    EXPECT_EQ (p.getLatencySamples(),
               p.getSlot (0).convolution.getLatency() + p.getSlot (2).convolution.getLatency());

    // A host may announce a block size of 0; it is raised to 1.
    p.prepareToPlay (44100.0, 0);
    EXPECT_EQ (p.getMaxBlock(), 1);
}

TEST (ImpulseSelection, KeysFollowTheParameters)
{
    BrakmoorProcessor p;
    EXPECT_EQ (p.selectionKey (0), 0);
    // Guitar B starts at index 1, which gives 1 * 128.
    EXPECT_EQ (p.selectionKey (1), 128);
    EXPECT_EQ (p.selectionKey (2), 0);
    EXPECT_EQ (p.selectionKey (3), 3);
    EXPECT_EQ (p.selectionKey (4), 1);

    setParameter (p, "custom", 1.0f);
    // A custom impulse has a negative key, which cannot coincide with an index times 128.
    EXPECT_EQ (p.selectionKey (0), -2);

    // The omni variant of the C414 belongs to the A/B technique only.
    setParameter (p, "mic", 2.0f);
    setParameter (p, "technique", 2.0f);
    EXPECT_EQ (p.selectionKey (2), 9);
    setParameter (p, "technique", 1.0f);
    EXPECT_EQ (p.selectionKey (2), 2);
}

TEST (ImpulseSelection, RelativeSignAndOffset)
{
    // a and b are the guitar indices; sign and offset are the expected results. For a factory pair
    // the sign depends on the two guitars and the offset is 0. Otherwise invertB sets the sign,
    // and bOffset counts only while alignOn is on: the fourth case gives 3 ms, the fifth 0.
    struct Case
    {
        int a, b;
        bool autoPair, invertB, alignOn, custom;
        float sign, offset;
    };
    // dual on and bOffset 3 ms throughout.
    const Case cases[] = {
        { 0, 2, true, false, true, false, -1.0f, 0.0f },   // inverted factory pair
        { 0, 2, true, true, true, false, -1.0f, 0.0f },    // invertB has no effect on a factory pair
        { 0, 1, true, true, true, false, 1.0f, 0.0f },
        { 0, 2, false, false, true, false, 1.0f, 3.0f },   // autoPair off: the user's switches rule
        { 0, 2, false, true, false, false, -1.0f, 0.0f },
        { 0, 1, true, true, true, true, -1.0f, 3.0f },     // a custom impulse is never a factory pair
    };

    for (const auto& c : cases)
    {
        BrakmoorProcessor p;
        setParameter (p, "dual", 1.0f);
        setParameter (p, "bOffset", 3.0f);
        setParameter (p, "extraIR", (float) c.a);
        setParameter (p, "extraIRB", (float) c.b);
        setParameter (p, "autoPair", c.autoPair ? 1.0f : 0.0f);
        setParameter (p, "invertB", c.invertB ? 1.0f : 0.0f);
        setParameter (p, "alignOn", c.alignOn ? 1.0f : 0.0f);
        setParameter (p, "customB", c.custom ? 1.0f : 0.0f);
        // Whether this is a factory pair depends on the switches, not on which guitars are chosen:
        // 0/1 counts as one although its sign is positive.
        EXPECT_EQ (p.factoryPair(), c.autoPair && ! c.custom);
        EXPECT_FLOAT_EQ (p.relativeSign(), c.sign) << c.a << "/" << c.b;
        EXPECT_NEAR (p.relativeOffset(), c.offset, 1e-4f) << c.a << "/" << c.b;

        setParameter (p, "dual", 0.0f);
        // Without a second guitar there is nothing to shift, so the offset is 0 whatever the other
        // switches say. This comes last because it changes the processor for the case.
        EXPECT_FLOAT_EQ (p.relativeOffset(), 0.0f);
    }
}

// Row a holds one bit for each guitar b. Symmetry makes the answer the same when guitars A and B
// change places, and a clear diagonal means that a guitar paired with itself is not inverted.
TEST (ImpulseSelection, FactoryPairTableIsSymmetricWithAClearDiagonal)
{
    for (int a = 0; a < BrakmoorLibrary::numGuitars; ++a)
    {
        EXPECT_EQ ((FactoryPairs::inverted[a] >> a) & 1u, 0u);
        for (int b = 0; b < BrakmoorLibrary::numGuitars; ++b)
            EXPECT_EQ ((FactoryPairs::inverted[a] >> b) & 1u, (FactoryPairs::inverted[b] >> a) & 1u);
    }
}

TEST (ImpulseSelection, SlotsResolveFactoryImpulsesWithStatusTexts)
{
    BrakmoorProcessor p;

    // "Original IR": a one-sample unit impulse at the current rate, status untouched.
    auto mic = p.selectedIR (2);
    EXPECT_EQ (mic.buffer.getNumSamples(), 1);
    EXPECT_FLOAT_EQ (mic.buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (p.getStatus (2), "");

    // custom on without a stored file falls back to the factory guitar.
    setParameter (p, "custom", 1.0f);
    setParameter (p, "extraIR", 5.0f);
    auto guitar = p.selectedIR (0);
    EXPECT_EQ (p.getStatus (0), "GBS Hummingbird");
    EXPECT_EQ (guitar.buffer.getNumChannels(), 1);
    EXPECT_GT (guitar.buffer.getNumSamples(), 100);
    // prepareToPlay was not called here, so this is the rate the impulse has before any host has
    // set one.
    EXPECT_DOUBLE_EQ (guitar.sampleRate, 48000.0);

    setParameter (p, "mic", 4.0f);
    auto sm57 = p.selectedIR (2);
    EXPECT_EQ (p.getStatus (2), "SHR SM57");
    EXPECT_GT (sm57.buffer.getNumSamples(), 1);

    auto room = p.selectedIR (4);
    EXPECT_EQ (room.buffer.getNumChannels(), 2);
    EXPECT_GT (room.buffer.getNumSamples(), 4800);
}

TEST (ImpulseSelection, MonoOutputAveragesTheSpaceChannels)
{
    BrakmoorProcessor stereo, mono;
    // Set before prepareToPlay, so that the processor is prepared for a single output.
    mono.setBusesLayout (busLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    stereo.prepareToPlay (48000.0, 256);
    mono.prepareToPlay (48000.0, 256);
    auto s = stereo.selectedIR (4);
    auto m = mono.selectedIR (4);
    ASSERT_EQ (s.buffer.getNumSamples(), m.buffer.getNumSamples());
    // Channel values of 0.4 and 0.2 must give 0.3. A plain sum would be twice as loud, and taking
    // one side would lose the other.
    for (int i = 0; i < s.buffer.getNumSamples(); i += 97)
        EXPECT_FLOAT_EQ (m.buffer.getSample (0, i), (s.buffer.getSample (0, i) + s.buffer.getSample (1, i)) * 0.5f);
}

TEST (ProcessorCore, ImpulseChangeOnARunningProcessorSwapsWithoutBlockingOrAllocating)
{
    TempFolder folder;
    BrakmoorProcessor p;
    const int block = 256;
    p.prepareToPlay (48000.0, block);

    // A custom guitar impulse that is a pure 100-sample delay.
    const auto delayed = folder.write ("delay.wav", makeWav (1, 48000, 200, [] (int, int i) { return i == 100 ? 1.0f : 0.0f; }));
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;

    // Sends one block with a click at sample 0 on both channels and returns the index of the
    // loudest output sample. It sees only this block, so the delay it measures has to stay below
    // 256 samples. Silence returns 0.
    auto peakIndexOfImpulseResponse = [&]
    {
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);
        int allocations = 0;
        {
            AllocationGuard guard;
            p.processBlock (audio, midi);
            allocations = guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        int best = 0;
        // The strict comparison keeps the earliest of equally loud samples.
        for (int i = 0; i < block; ++i)
            if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, best)))
                best = i;
        return best;
    };

    // 5120 samples, about 107 ms, so that the processor is well into playing before the impulse
    // changes.
    for (int i = 0; i < 20; ++i)
        peakIndexOfImpulseResponse();

    juce::String error;
    ASSERT_TRUE (p.importIR (delayed, error, 0)) << error;
    ASSERT_TRUE (p.waitForImpulses (30000));

    // The engine is built in the background and crossfaded in; keep playing until it is.
    int index = -1;
    // The latency is read anew in each round, because the swap may change it. The 4000 rounds
    // bound the wait, and the allocation check inside the lambda covers each block, those of the
    // crossfade included.
    for (int i = 0; i < 4000 && index != 100 + p.getLatencySamples(); ++i)
    {
        index = peakIndexOfImpulseResponse();
        juce::Thread::sleep (1);
    }
    EXPECT_EQ (index, 100 + p.getLatencySamples());
    EXPECT_EQ (p.getStatus (0), "delay.wav");
}
