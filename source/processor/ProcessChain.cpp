#include "processor/Processor.h"
#include "dsp/FFTScratch.h"
#include "dsp/Ramp.h"

namespace corvantis
{

namespace
{
    // The buses are mono or stereo (isBusesLayoutSupported).
    constexpr int maxChannels = 2;

    // Percentage parameters are consumed as fractions.
    constexpr float percent = 0.01f;

    // At or below this the input and output gains mute instead of attenuating.
    constexpr float muteFloorDb = -100.0f;

    // A microphone slot switched to "Original IR" keeps running this long: the
    // engine's crossfade to the unit impulse must finish before it is skipped.
    constexpr double micRunOutSeconds = 0.06;

    // Side of the room return: half the channel difference, scaled by the width in percent.
    constexpr float halfPerPercent = 0.5f * percent;

    // In use: a switch or mix that is on or still fading.
    bool isLive (const Ramp& s) noexcept { return Ramps::running (s); }

    bool belowOne (const Ramp& s) noexcept
    {
        return s.getCurrentValue() < 1.0f || s.getTargetValue() < 1.0f;
    }

    float gainOf (float db) noexcept
    {
        return db <= muteFloorDb ? 0.0f : juce::Decibels::decibelsToGain (db, muteFloorDb);
    }

    // Copies a buffer's channels; a buffer marked clear clears the destination instead.
    void copyChannels (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& source, int channels,
                       int numSamples) noexcept
    {
        if (source.hasBeenCleared())
        {
            dest.clear (0, numSamples);
            return;
        }
        for (int c = 0; c < channels; ++c)
            dest.copyFrom (c, 0, source, c, 0, numSamples);
    }

    // Stops a slot that no longer contributes: its next start carries no stale tail.
    void stopSlot (BrakmoorProcessor::Slot& slot) noexcept
    {
        if (slot.active)
            slot.convolution.reset();
        slot.convolution.forgetHistory();
        slot.active = false;
    }
}

void BrakmoorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void BrakmoorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void BrakmoorProcessor::setSmootherTargets (bool bypassed) noexcept
{
    inputGain.setTargetValue (gainOf (params.input.get()));
    outputGain.setTargetValue (gainOf (params.output.get()));
    wetMix.setTargetValue (params.blend.get() * percent);
    bypassMix.setTargetValue (bypassed || params.bypass.get() ? 1.0f : 0.0f);
    mixB.setTargetValue (params.dualGuitars.get() ? params.guitarBlend.get() * percent : 0.0f);
    signB.setTargetValue (relativeSign());
}

void BrakmoorProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const FFTScratchScope fftScratch;

    const bool offline = isNonRealtime();
    worker.handOver (offline);

    setSmootherTargets (bypassed);
    studioSettings = params.studioSettings();
    effectSettings = params.effectSettings();
    followDryAlignment (offline);

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int inputChannels = juce::jmin (getTotalNumInputChannels(), bufferChannels);

    float inPeak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < inputChannels; ++c)
            inPeak = juce::jmax (inPeak, buffer.getMagnitude (c, 0, numSamples));
    inputPeak.store (inPeak);

    const int channels = juce::jmin (maxChannels, getTotalNumOutputChannels(), bufferChannels,
                                     gainedInput.getNumChannels());
    float outPeak = 0.0f;

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const Chunk chunk { start, juce::jmin (maxBlock, numSamples - start), channels, offline };

        inputStage (buffer, chunk);
        alignDryStage (chunk);

        // Which guitar convolutions contribute: none when fully dry, A until the
        // A/B mix has reached B, B while any of it is mixed in.
        const bool wet = isLive (wetMix);
        const bool runA = wet && belowOne (mixB);
        const bool runB = wet && isLive (mixB);

        guitarSlotStage (chunk, runA, runB);
        irTiming.process (guitarAOut(), guitarBOut(), chunk.length, relativeOffset());

        if (wet)
        {
            abMixStage (chunk, runA, runB);
            const auto live = microphoneStage (chunk);
            roomStage (chunk, live);
            directAndBlendStage (chunk);
        }
        else
        {
            dryStage (chunk);
        }

        effects.update (effectSettings);
        effects.setNonRealtime (offline);
        effects.process (mainMix, chunk.length, gainReduction);

        outPeak = juce::jmax (outPeak, outputStage (buffer, chunk));
    }

    outputPeak.store (outPeak);
}

// Host input, channel-mapped (mono in feeds every channel), then the input gain.
void BrakmoorProcessor::inputStage (const juce::AudioBuffer<float>& host, const Chunk& chunk) noexcept
{
    const int L = chunk.length;
    const bool monoInput = getTotalNumInputChannels() == 1;

    if (host.hasBeenCleared())
        rawInput.clear (0, L);
    else
        for (int c = 0; c < chunk.channels; ++c)
            rawInput.copyFrom (c, 0, host, monoInput ? 0 : c, chunk.start, L);

    if (rawInput.hasBeenCleared())
    {
        inputGain.skip (L);
        gainedInput.clear (0, L);
        return;
    }

    const float* in[maxChannels] {};
    float* out[maxChannels] {};
    for (int c = 0; c < chunk.channels; ++c)
    {
        in[c] = rawInput.getReadPointer (c);
        out[c] = gainedInput.getWritePointer (c);
    }

    if (! inputGain.isSmoothing() && Ramps::heldShortcuts())
    {
        const float g = inputGain.getTargetValue();
        for (int c = 0; c < chunk.channels; ++c)
            juce::FloatVectorOperations::multiply (out[c], in[c], g, L);
        return;
    }

    for (int i = 0; i < L; ++i)
    {
        const float g = inputGain.getNextValue();
        for (int c = 0; c < chunk.channels; ++c)
            out[c][i] = g * in[c][i];
    }
}

void BrakmoorProcessor::guitarSlotStage (const Chunk& chunk, bool runA, bool runB) noexcept
{
    auto& a = worker.slot (guitarA);
    auto& b = worker.slot (guitarB);

    // A guitar slot that starts again hears the same input as the other one
    // has been hearing: it takes that history, so it fades in already warm.
    if (runB && ! b.active && a.active)
        b.convolution.resumeFrom (a.convolution, chunk.offline);
    if (runA && ! a.active && b.active)
        a.convolution.resumeFrom (b.convolution, chunk.offline);

    auto step = [&] (Slot& slot, juce::AudioBuffer<float>& out, bool running)
    {
        if (running)
        {
            copyChannels (out, gainedInput, chunk.channels, chunk.length);
            slot.convolution.process (out, chunk.channels, chunk.length);
            slot.active = true;
        }
        else
        {
            if (slot.active)
                slot.convolution.reset();
            out.clear (0, chunk.length);
            slot.active = false;
        }
    };

    step (a, guitarAOut(), runA);
    step (b, guitarBOut(), runB);
}

// The A/B mix with B's polarity into mainMix.
void BrakmoorProcessor::abMixStage (const Chunk& chunk, bool runA, bool runB) noexcept
{
    const int L = chunk.length;

    if (runA && ! runB)
    {
        copyChannels (mainMix, guitarAOut(), chunk.channels, L);
        signB.skip (L);
        return;
    }

    const float* a[maxChannels] {};
    const float* b[maxChannels] {};
    float* mix[maxChannels] {};
    for (int c = 0; c < chunk.channels; ++c)
    {
        a[c] = guitarAOut().getReadPointer (c);
        b[c] = guitarBOut().getReadPointer (c);
        mix[c] = mainMix.getWritePointer (c);
    }

    for (int i = 0; i < L; ++i)
    {
        const float m = mixB.getNextValue();
        const float s = signB.getNextValue();
        for (int c = 0; c < chunk.channels; ++c)
            mix[c][i] = (1.0f - m) * a[c][i] + s * m * b[c][i];
    }
}

// Studio targets, the direct-path copy, microphone 2's source and the two
// microphone colour convolutions (with a run-out after "Original IR").
BrakmoorProcessor::MicrophonesLive BrakmoorProcessor::microphoneStage (const Chunk& chunk) noexcept
{
    const int L = chunk.length;

    studio.update (studioSettings, false);
    if (isLive (studio.studioOff()))
        copyChannels (directCopy, mainMix, chunk.channels, L);

    const MicrophonesLive live { isLive (studio.param (BrakmoorStudio::pMic1On)),
                                 isLive (studio.param (BrakmoorStudio::pMic2On)) };

    // Microphone 2 starts from the same guitar mix.
    if (live.mic2)
        copyChannels (microphone2Signal(), mainMix, chunk.channels, L);

    const int runOutSamples = (int) std::ceil (micRunOutSeconds * sampleRate.load());

    auto step = [&] (Slot& slot, int& runOut, bool on, bool coloured, juce::AudioBuffer<float>& signal)
    {
        if (! on)
        {
            stopSlot (slot);
            return;
        }

        if (coloured || slot.convolution.getCurrentIRSize() > 1)
            runOut = runOutSamples;

        if (runOut >= 1)
        {
            slot.convolution.process (signal, chunk.channels, L);
            slot.active = true;
            runOut = juce::jmax (0, runOut - L);
        }
        else
        {
            // "Original IR" passes the signal; keep hearing it for the next switch.
            slot.convolution.listen (signal, chunk.channels, L);
            slot.active = false;
        }
    };

    using StereoRig::Microphone;
    step (worker.slot (mic1), micRunOut[0], live.mic1, params.mic1Model.get() != Microphone::originalIR,
          microphone1Signal());
    step (worker.slot (mic2), micRunOut[1], live.mic2, params.mic2Model.get() != Microphone::originalIR,
          microphone2Signal());

    return live;
}

// The studio's microphone mix and room send, then the space convolution mixed
// back at the studio's room level and width.
void BrakmoorProcessor::roomStage (const Chunk& chunk, MicrophonesLive live) noexcept
{
    const int L = chunk.length;
    const bool roomOn = (live.mic1 || live.mic2) && isLive (studio.param (BrakmoorStudio::pEarly));

    studio.process (microphone1Signal(), microphone2Signal(), L, true, &roomSend());

    auto& roomSlot = worker.slot (room);
    if (roomOn)
    {
        // A room that starts again has been hearing the send: it fades in warm.
        if (! roomSlot.active)
            roomSlot.convolution.resume (chunk.offline);
        roomSlot.convolution.process (roomSend(), chunk.channels, L);

        const float* levels = studio.roomLevels().data();
        if (chunk.channels >= 2)
        {
            const float* widths = studio.roomWidths().data();
            const float* send0 = roomSend().getReadPointer (0);
            const float* send1 = roomSend().getReadPointer (1);
            float* mix0 = mainMix.getWritePointer (0);
            float* mix1 = mainMix.getWritePointer (1);

            for (int h = 0; h < L; ++h)
            {
                const float a = levels[h] * send0[h];
                const float b = levels[h] * send1[h];
                const float mid = (a + b) * 0.5f;
                const float side = (a - b) * widths[h] * halfPerPercent;
                mix0[h] += mid + side;
                mix1[h] += mid - side;
            }
        }
        else
        {
            const float* send = roomSend().getReadPointer (0);
            float* mix = mainMix.getWritePointer (0);
            for (int h = 0; h < L; ++h)
                mix[h] += levels[h] * send[h];
        }
    }
    else if (studio.sendWritten() || studio.passedThrough())
    {
        // The room is off but a microphone plays: keep hearing what it would
        // be sent (the block itself when the studio passed it through).
        roomSlot.convolution.listen (studio.sendWritten() ? roomSend() : mainMix, chunk.channels, L);
    }
    else
    {
        if (roomSlot.active)
            roomSlot.convolution.reset();
        roomSlot.convolution.forgetHistory();
    }
    roomSlot.active = roomOn;
}

// With both microphones off the guitar mix passes straight on; then the dry/wet blend.
void BrakmoorProcessor::directAndBlendStage (const Chunk& chunk) noexcept
{
    const int L = chunk.length;

    // Fetched only where they are written: a write pointer marks the buffer not clear.
    float* mix[maxChannels] {};
    auto fetchMix = [&]
    {
        for (int c = 0; c < chunk.channels; ++c)
            mix[c] = mainMix.getWritePointer (c);
    };

    if (isLive (studio.studioOff()))
    {
        fetchMix();
        const float* direct[maxChannels] {};
        for (int c = 0; c < chunk.channels; ++c)
            direct[c] = directCopy.getReadPointer (c);

        for (int i = 0; i < L; ++i)
        {
            const float g = studio.studioOff().getNextValue();
            for (int c = 0; c < chunk.channels; ++c)
                mix[c][i] += g * direct[c][i];
        }
    }

    if (! belowOne (wetMix))
    {
        wetMix.skip (L);
        return;
    }

    fetchMix();
    const float* dry[maxChannels] {};
    for (int c = 0; c < chunk.channels; ++c)
        dry[c] = alignedDry.getReadPointer (c);

    for (int i = 0; i < L; ++i)
    {
        const float w = wetMix.getNextValue();
        for (int c = 0; c < chunk.channels; ++c)
            mix[c][i] = w * mix[c][i] + (1.0f - w) * dry[c][i];
    }
}

// Fully dry: no convolution runs, only the ramps move.
void BrakmoorProcessor::dryStage (const Chunk& chunk) noexcept
{
    const int L = chunk.length;

    for (int i = mic1; i < numSlots; ++i)
        stopSlot (worker.slot (i));

    studio.update (studioSettings, false);
    studio.process (microphone1Signal(), microphone2Signal(), L, false, nullptr);
    mixB.skip (L);
    signB.skip (L);
    wetMix.skip (L);
    copyChannels (mainMix, alignedDry, chunk.channels, L);
}

// The dry of the blend, where the wet arrives (also while fully dry, so
// leaving it moves nothing in time).
void BrakmoorProcessor::alignDryStage (const Chunk& chunk) noexcept
{
    const float* in[maxChannels] {};
    float* out[maxChannels] {};
    for (int c = 0; c < chunk.channels; ++c)
    {
        in[c] = gainedInput.getReadPointer (c);
        out[c] = alignedDry.getWritePointer (c);
    }
    dryDelay.process (in, out, chunk.channels, chunk.length);
}

// Output gain and the bypass crossfade to the unprocessed input; returns the output peak.
float BrakmoorProcessor::outputStage (juce::AudioBuffer<float>& host, const Chunk& chunk) noexcept
{
    const float* wet[maxChannels] {};
    const float* dry[maxChannels] {};
    float* out[maxChannels] {};
    for (int c = 0; c < chunk.channels; ++c)
    {
        wet[c] = mainMix.getReadPointer (c);
        dry[c] = rawInput.getReadPointer (c);
        out[c] = host.getWritePointer (c, chunk.start);
    }

    float peak = 0.0f;
    if (! outputGain.isSmoothing() && ! bypassMix.isSmoothing() && Ramps::heldShortcuts())
    {
        // Settled gains: the same sums with the ramps read once, in loops the
        // compiler can vectorise.
        const float og = outputGain.getTargetValue();
        const float bp = bypassMix.getTargetValue();
        const float wetGain = (1.0f - bp) * og;
        for (int c = 0; c < chunk.channels; ++c)
        {
            for (int i = 0; i < chunk.length; ++i)
                out[c][i] = wetGain * wet[c][i] + bp * dry[c][i];
            // The meter's peak in a second, vectorised pass.
            peak = juce::jmax (peak, host.getMagnitude (c, chunk.start, chunk.length));
        }
        return peak;
    }

    for (int i = 0; i < chunk.length; ++i)
    {
        const float og = outputGain.getNextValue();
        const float bp = bypassMix.getNextValue();
        for (int c = 0; c < chunk.channels; ++c)
        {
            const float y = (1.0f - bp) * og * wet[c][i] + bp * dry[c][i];
            out[c][i] = y;
            peak = juce::jmax (peak, std::abs (y));
        }
    }
    return peak;
}

} // namespace corvantis
