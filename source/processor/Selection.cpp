/*
 * Translates the current parameters into what each slot plays: a key that identifies the choice, a
 * name to show, and an impulse at the processing rate. selectedIR chooses between the user's file
 * and the factory resources, decodes, resamples, and puts a one-sample impulse in place of
 * anything unreadable, so its caller gets a buffer either way. The last methods give the second
 * guitar's sign and offset against the first. stateLock guards the custom files and the status
 * texts.
 */
#include "dsp/ImpulseResampler.h"
#include "dsp/StereoRig.h"
#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "processor/WavFromMemory.h"
#include "resources/Assets.h"

namespace corvantis
{

namespace
{
    BrakmoorProcessor::Decoded unitImpulse (double rate)
    {
        BrakmoorProcessor::Decoded d;
        d.buffer.setSize (1, 1);
        d.buffer.setSample (0, 0, 1.0f);
        d.sampleRate = rate;
        return d;
    }

    juce::MemoryBlock readResource (const juce::String& name)
    {
        juce::MemoryBlock block;
        int size = 0;
        // An empty block is how callers learn that the resource could not be read.
        if (Assets::read (name.toRawUTF8(), size, block) == nullptr)
            block.reset();
        return block;
    }

    // Hands the convolution engines impulses at the processing rate, so that
    // they never resample (their own interpolation dulls the top and cuts the
    // onset of impulses that start at their peak).
    void toRate (BrakmoorProcessor::Decoded& d, double rate, ImpulseResampler::Phase phase)
    {
        if (ImpulseResampler::sameRate (d.sampleRate, rate))
            return;
        d.buffer = ImpulseResampler::resample (d.buffer, d.sampleRate, rate, phase);
        d.sampleRate = rate;
    }

    // Each guitar slot's switch to the user's file and its factory guitar.
    const BrakmoorParameters::Bool& customOf (const BrakmoorParameters& p, int slot) noexcept
    {
        return slot == BrakmoorProcessor::guitarA ? p.customA : p.customB;
    }

    const BrakmoorParameters::Choice<int>& guitarOf (const BrakmoorParameters& p, int slot) noexcept
    {
        return slot == BrakmoorProcessor::guitarA ? p.guitarA : p.guitarB;
    }

    const BrakmoorParameters::Choice<StereoRig::Microphone>& modelOf (const BrakmoorParameters& p, int slot) noexcept
    {
        return slot == BrakmoorProcessor::mic1 ? p.mic1Model : p.mic2Model;
    }

    // Keys of the guitar slots: a factory guitar's index spaced apart, or the user's file.
    constexpr int guitarKeyStep = 128;
    // Factory keys are multiples of 128 (index 3 gives 384), so -2 cannot collide with them. It is
    // the same for every user file: swapping files leaves the key unchanged, which is why
    // applyState also raises the slot versions.
    constexpr int customKey = -2;
}

int BrakmoorProcessor::selectionKey (int slot) const
{
    switch (slot)
    {
        case guitarA:
        case guitarB:
            return customOf (params, slot).get() ? customKey : guitarOf (params, slot).index() * guitarKeyStep;
        case mic1:
        case mic2:
            // The technique takes part in the key, so it can change while the chosen model stays.
            // selectedIR uses the same number in the resource name.
            return (int) StereoRig::playedModel (params.technique.get(), modelOf (params, slot).get());
        default:
            return params.space.index();
    }
}

juce::String BrakmoorProcessor::selectionName (int slot) const
{
    if (slot == guitarA || slot == guitarB)
    {
        // The switch alone is not enough: without file data selectedIR loads the factory guitar,
        // and the name must agree. This reads the custom files, so callers hold stateLock for
        // guitar slots.
        if (customOf (params, slot).get() && customWav[slot].getSize() > 0)
            return customName[slot];
        const int g = juce::jlimit (0, BrakmoorLibrary::numGuitars - 1, guitarOf (params, slot).index());
        return BrakmoorLibrary::guitars[g].name;
    }
    const int m = modelOf (params, slot).index();
    return m == 0 ? juce::String() : microphones()[m];
}

void BrakmoorProcessor::showSelections()
{
    const juce::ScopedLock sl (stateLock);
    for (int slot = guitarA; slot <= mic2; ++slot)
        status[slot] = selectionName (slot);
}

BrakmoorProcessor::Decoded BrakmoorProcessor::selectedIR (int slot)
{
    if (slot == room)
    {
        const int k = params.space.index();
        const auto bytes = readResource ("space_" + juce::String (k) + "_wav");
        Decoded result;

        if (bytes.getSize() > 0
            && WavFromMemory::read (bytes.getData(), bytes.getSize(), 2, result.buffer, result.sampleRate))
        {
            const int length = result.buffer.getNumSamples();
            if (preparedChannels.load() == 1)
            {
                // Folds the pair to mono as its average: samples of 0.6 and 0.2 give 0.4. The
                // halving keeps identical channels at their level.
                result.buffer.addFrom (0, 0, result.buffer, 1, 0, length);
                result.buffer.applyGain (0, 0, length, 0.5f);
            }
            toRate (result, sampleRate.load(), ImpulseResampler::Phase::linear);
            return result;
        }

        // A missing room becomes a silent sample, not the unit impulse the other slots fall back
        // to, which would pass the signal through.
        result.buffer.setSize (1, 1);
        result.buffer.clear();
        result.sampleRate = sampleRate.load();
        return result;
    }

    juce::MemoryBlock bytes;
    juce::String displayName;
    bool normalise = true;

    if (slot == guitarA || slot == guitarB)
    {
        {
            // Switch, file and name are read under one lock so that they belong together; the
            // bytes are copied so that decoding can run after it is released.
            const juce::ScopedLock sl (stateLock);
            if (customOf (params, slot).get())
                bytes = customWav[slot];
            displayName = selectionName (slot);
        }

        if (bytes.getSize() == 0)
        {
            const int g = juce::jlimit (0, BrakmoorLibrary::numGuitars - 1, guitarOf (params, slot).index());
            bytes = readResource ("extra_" + juce::String (g + 1) + "_wav");
        }
    }
    else
    {
        if (modelOf (params, slot).index() == 0)
            return unitImpulse (sampleRate.load());

        bytes = readResource ("mic_" + juce::String (selectionKey (slot)) + "_wav");
        displayName = selectionName (slot);
        normalise = false;
    }

    // Guitar impulses are normalised at their own rate; resampling keeps that level.
    Decoded result;
    juce::String error;
    if (decode (bytes, result, error, normalise))
    {
        // The factory microphones are minimum phase and start at their peak.
        toRate (result, sampleRate.load(),
                slot >= mic1 ? ImpulseResampler::Phase::minimum : ImpulseResampler::Phase::linear);
    }
    else
    {
        // A unit impulse leaves the signal unchanged, so a broken file costs the slot its colour
        // but not its sound; the status carries the reason.
        result = unitImpulse (sampleRate.load());
        displayName = "IR error: " + error;
    }

    const juce::ScopedLock sl (stateLock);
    status[slot] = displayName;
    return result;
}

bool BrakmoorProcessor::factoryPair() const
{
    return params.autoPair.get() && ! params.customA.get() && ! params.customB.get();
}

float BrakmoorProcessor::relativeSign() const
{
    if (factoryPair())
    {
        const int a = params.guitarA.index();
        const int b = params.guitarB.index();
        // Each row of the table is a bit mask over the second guitar. A row of 4 (binary 100)
        // gives -1 for b = 2 and 1 for b = 1. The bounds check comes first because both indices
        // reach into the table.
        if (a >= 0 && a < BrakmoorLibrary::numGuitars && b >= 0 && b < BrakmoorLibrary::numGuitars)
            return ((FactoryPairs::inverted[a] >> b) & 1u) != 0 ? -1.0f : 1.0f;
        return 1.0f;
    }

    return params.invertB.get() ? -1.0f : 1.0f;
}

float BrakmoorProcessor::relativeOffset() const
{
    // A factory pair ignores the manual offset here, just as relativeSign ignores the manual
    // invert switch for it.
    if (params.dualGuitars.get() && ! factoryPair() && params.alignOn.get())
        return params.guitarBOffset.get();
    return 0.0f;
}

} // namespace corvantis
