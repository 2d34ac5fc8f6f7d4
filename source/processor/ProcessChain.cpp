#include "processor/Processor.h"
#include "dsp/FFTScratch.h"

namespace
{
    template <typename Smoother>
    bool isLive (const Smoother& s) noexcept
    {
        return s.getCurrentValue() > 0.0f || s.getTargetValue() > 0.0f;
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

    void convolveInPlace (SwitchingConvolution& convolution, juce::AudioBuffer<float>& buffer, int channels,
                          int numSamples) noexcept
    {
        convolution.process (buffer, channels, numSamples);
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

// The studio's settings from the parameters' raw values, choices truncated and clamped.
BrakmoorStudio::Settings BrakmoorProcessor::studioSettings() const noexcept
{
    auto choice = [this] (const char* id, int last) { return juce::jlimit (0, last, (int) raw (id)); };
    auto on = [this] (const char* id) { return raw (id) > 0.5f; };

    BrakmoorStudio::Settings s;
    s.technique = (StereoRig::Technique) choice ("technique", StereoRig::numSetups - 1);
    s.mic = (StereoRig::Microphone) choice ("mic", StereoRig::numMicrophoneChoices - 1);
    s.mic2 = (StereoRig::Microphone) choice ("mic2", StereoRig::numMicrophoneChoices - 1);
    s.pos1 = raw ("pos1");
    s.dist1 = raw ("dist1");
    s.level1 = raw ("level1");
    s.pan1 = raw ("pan1");
    s.pos2 = raw ("pos2");
    s.dist2 = raw ("dist2");
    s.level2 = raw ("level2");
    s.pan2 = raw ("pan2");
    s.mic2On = on ("mic2On");
    s.micAlign = on ("micAlign");
    s.micFlip = on ("micFlip");
    s.studioWidth = raw ("studioWidth");
    s.early = raw ("early");
    s.mic1On = on ("mic1On");
    return s;
}

void BrakmoorProcessor::setSmootherTargets (bool bypassed) noexcept
{
    auto dbToGain = [] (float db) { return db <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (db, -100.0f); };

    inputGain.setTargetValue (dbToGain (raw ("input")));
    outputGain.setTargetValue (dbToGain (raw ("output")));
    wetMix.setTargetValue (raw ("blend") * 0.01f);
    bypassMix.setTargetValue (bypassed ? 1.0f : (raw ("bypass") > 0.5f ? 1.0f : 0.0f));
    mixB.setTargetValue (raw ("dual") > 0.5f ? raw ("irMix") * 0.01f : 0.0f);
    signB.setTargetValue (relativeSign());
}

void BrakmoorProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const FFTScratchScope fftScratch;

    const bool offline = isNonRealtime();
    if (offline)
        awaitImpulses();

    for (auto& slot : slots)
        handOver (slot, offline);

    setSmootherTargets (bypassed);

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int inputChannels = juce::jmin (getTotalNumInputChannels(), bufferChannels);

    float inPeak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < inputChannels; ++c)
            inPeak = juce::jmax (inPeak, buffer.getMagnitude (c, 0, numSamples));
    inputPeak.store (inPeak);

    const int n = juce::jmin (getTotalNumOutputChannels(), bufferChannels, gainedInput.getNumChannels());
    const bool monoInput = getTotalNumInputChannels() == 1;
    const double rate = sampleRate.load();
    float outPeak = 0.0f;

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int L = juce::jmin (maxBlock, numSamples - start);

        // 1. Host input, channel-mapped (mono in feeds every channel).
        if (buffer.hasBeenCleared())
            rawInput.clear (0, L);
        else
            for (int c = 0; c < n; ++c)
                rawInput.copyFrom (c, 0, buffer, monoInput ? 0 : c, start, L);

        // 2. Input gain.
        if (rawInput.hasBeenCleared())
        {
            inputGain.skip (L);
            gainedInput.clear (0, L);
        }
        else
        {
            for (int i = 0; i < L; ++i)
            {
                const float g = inputGain.getNextValue();
                for (int c = 0; c < n; ++c)
                    gainedInput.setSample (c, i, g * rawInput.getSample (c, i));
            }
        }

        // 3. Which guitar convolutions contribute.
        const bool wet = isLive (wetMix);
        const bool runA = wet && (mixB.getCurrentValue() < 1.0f || mixB.getTargetValue() < 1.0f);
        const bool runB = wet && isLive (mixB);

        // 4. Guitar slots.
        auto slotStep = [&] (Slot& slot, juce::AudioBuffer<float>& out, bool running)
        {
            if (running)
            {
                copyChannels (out, gainedInput, n, L);
                convolveInPlace (slot.convolution, out, n, L);
                slot.active = true;
            }
            else
            {
                if (slot.active)
                    slot.convolution.reset();
                out.clear (0, L);
                slot.active = false;
            }
        };
        // A guitar slot that starts again hears the same input as the other one
        // has been hearing: it takes that history, so it fades in already warm.
        if (runB && ! slots[1].active && slots[0].active)
            slots[1].convolution.resumeFrom (slots[0].convolution, offline);
        if (runA && ! slots[0].active && slots[1].active)
            slots[0].convolution.resumeFrom (slots[1].convolution, offline);

        slotStep (slots[0], slotOutA, runA);
        slotStep (slots[1], slotOutB, runB);

        // 5. Relative timing of B against A.
        irTiming.process (slotOutA, slotOutB, L, relativeOffset());

        if (wet)
        {
            // 7. A/B mix with B's polarity.
            if (runA && ! runB)
            {
                copyChannels (mainMix, slotOutA, n, L);
                signB.skip (L);
            }
            else
            {
                for (int i = 0; i < L; ++i)
                {
                    const float m = mixB.getNextValue();
                    const float s = signB.getNextValue();
                    for (int c = 0; c < n; ++c)
                        mainMix.setSample (c, i, (1.0f - m) * slotOutA.getSample (c, i)
                                                     + s * m * slotOutB.getSample (c, i));
                }
            }

            // 8-10. Studio targets, direct-path copy, microphone 2's source.
            studio.update (studioSettings(), false);
            const bool directLive = isLive (studio.studioOff());
            if (directLive)
                copyChannels (directCopy, mainMix, n, L);

            const auto& mic1Ramp = studio.param (BrakmoorStudio::pMic1On);
            const auto& mic2Ramp = studio.param (BrakmoorStudio::pMic2On);
            const bool mic1Live = isLive (mic1Ramp);
            const bool mic2Live = isLive (mic2Ramp);

            if (mic2Live)
                copyChannels (slotOutB, mainMix, n, L);

            // 11-12. Microphone colour convolutions, with a run-out after "Original IR".
            auto micStep = [&] (Slot& slot, int& runOut, bool live, const char* modelId, juce::AudioBuffer<float>& signal)
            {
                if (! live)
                {
                    if (slot.active)
                        slot.convolution.reset();
                    slot.convolution.forgetHistory();
                    slot.active = false;
                    return;
                }

                if (raw (modelId) > 0.5f || slot.convolution.getCurrentIRSize() > 1)
                    runOut = (int) std::ceil (0.06 * rate);

                if (runOut >= 1)
                {
                    convolveInPlace (slot.convolution, signal, n, L);
                    slot.active = true;
                    runOut = juce::jmax (0, runOut - L);
                }
                else
                {
                    // "Original IR" passes the signal; keep hearing it for the next switch.
                    slot.convolution.listen (signal, n, L);
                    slot.active = false;
                }
            };
            micStep (slots[2], micRunOut[0], mic1Live, "mic", mainMix);
            micStep (slots[3], micRunOut[1], mic2Live, "mic2", slotOutB);

            // 13-14. Studio mix and room send.
            const bool room = (mic1Live || mic2Live) && isLive (studio.param (BrakmoorStudio::pEarly));
            studio.process (mainMix, slotOutB, L, true, &slotOutA);

            // 15. Room, direct path, dry/wet blend.
            auto& roomSlot = slots[4];
            if (room)
            {
                // A room that starts again has been hearing the send: it fades in warm.
                if (! roomSlot.active)
                    roomSlot.convolution.resume (offline);
                convolveInPlace (roomSlot.convolution, slotOutA, n, L);
                for (int h = 0; h < L; ++h)
                {
                    const float l = studio.roomLevels()[(size_t) h];
                    if (n >= 2)
                    {
                        const float a = l * slotOutA.getSample (0, h);
                        const float b = l * slotOutA.getSample (1, h);
                        const float mid = (a + b) * 0.5f;
                        const float side = (a - b) * studio.roomWidths()[(size_t) h] * 0.005f;
                        mainMix.addSample (0, h, mid + side);
                        mainMix.addSample (1, h, mid - side);
                    }
                    else
                    {
                        mainMix.addSample (0, h, l * slotOutA.getSample (0, h));
                    }
                }
            }
            else if (studio.sendWritten() || studio.passedThrough())
            {
                // The room is off but a microphone plays: keep hearing what it would
                // be sent (the block itself when the studio passed it through).
                roomSlot.convolution.listen (studio.sendWritten() ? slotOutA : mainMix, n, L);
            }
            else
            {
                if (roomSlot.active)
                    roomSlot.convolution.reset();
                roomSlot.convolution.forgetHistory();
            }
            roomSlot.active = room;

            if (isLive (studio.studioOff()))
            {
                for (int i = 0; i < L; ++i)
                {
                    const float g = studio.studioOff().getNextValue();
                    for (int c = 0; c < n; ++c)
                        mainMix.addSample (c, i, g * directCopy.getSample (c, i));
                }
            }

            if (wetMix.getCurrentValue() < 1.0f || wetMix.getTargetValue() < 1.0f)
            {
                for (int i = 0; i < L; ++i)
                {
                    const float w = wetMix.getNextValue();
                    for (int c = 0; c < n; ++c)
                        mainMix.setSample (c, i, w * mainMix.getSample (c, i) + (1.0f - w) * gainedInput.getSample (c, i));
                }
            }
            else
            {
                wetMix.skip (L);
            }
        }
        else
        {
            // 16. Fully dry: only the ramps move.
            for (int i = 2; i < numSlots; ++i)
            {
                if (slots[i].active)
                    slots[i].convolution.reset();
                slots[i].convolution.forgetHistory();
                slots[i].active = false;
            }
            studio.update (studioSettings(), false);
            studio.process (mainMix, slotOutB, L, false, nullptr);
            mixB.skip (L);
            signB.skip (L);
            wetMix.skip (L);
            copyChannels (mainMix, gainedInput, n, L);
        }

        // 17. Effects.
        effects.process (mainMix, L, gainReduction);

        // 18. Output gain and the bypass crossfade to the unprocessed input.
        for (int i = 0; i < L; ++i)
        {
            const float og = outputGain.getNextValue();
            const float bp = bypassMix.getNextValue();
            for (int c = 0; c < n; ++c)
            {
                const float y = (1.0f - bp) * og * mainMix.getSample (c, i) + bp * rawInput.getSample (c, i);
                buffer.setSample (c, start + i, y);
                outPeak = juce::jmax (outPeak, std::abs (y));
            }
        }
    }

    outputPeak.store (outPeak);
}
