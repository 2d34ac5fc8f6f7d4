#include "dsp/Effects.h"

#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    bool running (const BrakmoorEffects::Ramp& ramp) noexcept
    {
        return ramp.getCurrentValue() > 0.0f || ramp.getTargetValue() > 0.0f;
    }
}

const char* const BrakmoorEffects::ids[BrakmoorEffects::numParams] = {
    "eqOn", "lowCut", "lowGain", "midGain", "midFreq", "midQ", "highGain", "compOn", "threshold", "ratio",
    "attack", "release", "makeup", "reverbOn", "reverbMix", "preDelay", "width", "bassFreq", "airFreq",
    "presenceFreq", "presenceGain", "presenceQ", "notchOn", "notchFreq", "notchDepth", "notchQ"
};

BrakmoorEffects::BrakmoorEffects()
{
    for (int i = 0; i < numParams; ++i)
        handles[i] = &held[i];
    reverbTypeParam = &heldReverbType;
    reverbLowCutParam = &heldReverbLowCut;
    reverbHighCutParam = &heldReverbHighCut;
    widthParam = &heldWidth;
}

void BrakmoorEffects::prepare (double newSampleRate, int maxBlock, int channels, const Settings& initial)
{
    update (initial);
    pedals.prepare (newSampleRate, initial.pedals);
    prepare (newSampleRate, maxBlock, channels);
}

void BrakmoorEffects::update (const Settings& s) noexcept
{
    auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    const float values[numParams] = {
        flag (s.eqOn), s.lowCut, s.lowGain, s.midGain, s.midFreq, s.midQ, s.highGain, flag (s.compOn),
        s.threshold, s.ratio, s.attack, s.release, s.makeup, flag (s.reverbOn), s.reverbMix, s.preDelay, s.width,
        s.bassFreq, s.airFreq, s.presenceFreq, s.presenceGain, s.presenceQ, flag (s.notchOn), s.notchFreq,
        s.notchDepth, s.notchQ
    };
    for (int i = 0; i < numParams; ++i)
        held[i].store (values[i], std::memory_order_relaxed);
    heldReverbType.store ((float) s.reverbType, std::memory_order_relaxed);
    heldReverbLowCut.store (s.reverbLowCut, std::memory_order_relaxed);
    heldReverbHighCut.store (s.reverbHighCut, std::memory_order_relaxed);
    heldWidth.store (s.width, std::memory_order_relaxed);
    pedals.update (s.pedals);
}

BrakmoorEffects::BrakmoorEffects (juce::AudioProcessorValueTreeState& tree)
    : pedals (tree)
{
    for (int i = 0; i < numParams; ++i)
    {
        handles[i] = tree.getRawParameterValue (ids[i]);
        jassert (handles[i] != nullptr);
    }

    reverbTypeParam = tree.getRawParameterValue ("reverbType");
    reverbLowCutParam = tree.getRawParameterValue ("reverbLowCut");
    reverbHighCutParam = tree.getRawParameterValue ("reverbHighCut");
    widthParam = tree.getRawParameterValue ("width");
    jassert (reverbTypeParam != nullptr && reverbLowCutParam != nullptr && reverbHighCutParam != nullptr
             && widthParam != nullptr);
}

double BrakmoorEffects::reductionDb (double levelDb, double thresholdDb, double ratio) noexcept
{
    const double over = levelDb - thresholdDb;
    const double r = 1.0 - 1.0 / ratio;

    if (over <= -3.0)
        return 0.0;
    if (over < 3.0)
        return (over + 3.0) * (over + 3.0) * r / 12.0;
    return over * r;
}

float BrakmoorEffects::spaceOneWeight() const noexcept
{
    const float type = reverbTypeParam != nullptr ? reverbTypeParam->load() : 0.0f;
    return (int) type <= 0 ? 0.0f : 1.0f;
}

void BrakmoorEffects::prepare (double newSampleRate, int maxBlock, int channels)
{
    sampleRate = newSampleRate;
    numChannels = juce::jlimit (1, 2, channels);
    blockCapacity = juce::jmax (1, maxBlock);

    pedals.prepare (sampleRate);
    envelope = 0.0;
    preDelayIndex = 0;
    reverb.prepare (sampleRate, blockCapacity, numChannels);

    for (auto& channel : returnState)
        channel[0] = channel[1] = channel[2] = 0.0;

    const float w1 = spaceOneWeight();
    const int spaceRamp = (int) std::floor (0.08 * sampleRate);
    spaceWeights[0].reset (spaceRamp);
    spaceWeights[1].reset (spaceRamp);
    spaceWeights[0].setCurrentAndTargetValue (1.0f - w1);
    spaceWeights[1].setCurrentAndTargetValue (w1);

    const int rampSamples = (int) std::floor (0.05 * sampleRate);
    returnLowCut.reset (rampSamples);
    returnHighCut.reset (rampSamples);
    returnWidth.reset (rampSamples);
    returnLowCut.setCurrentAndTargetValue (reverbLowCutParam != nullptr ? reverbLowCutParam->load() : 150.0f);
    returnHighCut.setCurrentAndTargetValue (reverbHighCutParam != nullptr ? reverbHighCutParam->load() : 9000.0f);
    returnWidth.setCurrentAndTargetValue ((widthParam != nullptr ? widthParam->load() : 100.0f) * 0.01f);
    lastLowCut = lastHighCut = -1.0f;
    lastAttack = lastRelease = -1.0f;

    notch.clear();
    for (auto& band : eqBands)
        band.clear();

    for (int i = 0; i < numParams; ++i)
    {
        ramps[i].reset (rampSamples);
        ramps[i].setCurrentAndTargetValue (handles[i] != nullptr ? targetOf (i) : 0.0f);
    }

    eqWasActive = running (ramps[eqOn]);
    notchWasActive = running (ramps[notchOn]);

    reverbInput.setSize (numChannels, blockCapacity);
    reverbInput.clear();
    preDelayLine.setSize (numChannels, (int) std::floor (0.11 * sampleRate) + 4);
    preDelayLine.clear();

    if ((int) wetLevels.size() < blockCapacity)
        wetLevels.assign ((size_t) blockCapacity, 0.0f);
}

float BrakmoorEffects::targetOf (int index) const noexcept
{
    const float value = handles[index]->load();
    if (index != preDelay)
        return value;

    // The pre-delay settles on a whole number of samples: a fractional delay read
    // by linear interpolation is a low-pass (-7.6 dB at 16 kHz for half a sample
    // at 44.1 kHz), which would make the reverb duller at some rates than at others.
    const double samplesPerMs = 0.001 * sampleRate;
    return (float) (std::round (value * samplesPerMs) / samplesPerMs);
}

void BrakmoorEffects::process (juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& gainReduction) noexcept
{
    const int capacity = juce::jmin (blockCapacity, (int) wetLevels.size(), reverbInput.getNumSamples());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    // The process chain never passes more than the prepared block; longer calls run in pieces.
    float largest = 0.0f;
    for (int start = 0; start < numSamples && capacity > 0; start += capacity)
        largest = juce::jmax (largest, processChunk (buffer, start, juce::jmin (capacity, numSamples - start)));

    gainReduction.exchange (largest);
}

float BrakmoorEffects::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    for (int i = 0; i < numParams; ++i)
        if (handles[i] != nullptr)
            ramps[i].setTargetValue (targetOf (i));

    const float w1 = spaceOneWeight();
    spaceWeights[0].setTargetValue (1.0f - w1);
    spaceWeights[1].setTargetValue (w1);
    if (reverbLowCutParam != nullptr)
        returnLowCut.setTargetValue (reverbLowCutParam->load());
    if (reverbHighCutParam != nullptr)
        returnHighCut.setTargetValue (reverbHighCutParam->load());
    if (widthParam != nullptr)
        returnWidth.setTargetValue (widthParam->load() * 0.01f);

    pedals.setTargets();

    const bool reverbActive = running (ramps[reverbOn]) && running (ramps[reverbMix]);
    const bool use0 = reverbActive && running (spaceWeights[0]);
    const bool use1 = reverbActive && running (spaceWeights[1]);

    const bool eqActive = running (ramps[eqOn]);
    if (! eqActive && eqWasActive)
        for (auto& band : eqBands)
            band.clear();
    eqWasActive = eqActive;

    const bool notchActive = running (ramps[notchOn]);
    if (! notchActive && notchWasActive)
        notch.clear();
    notchWasActive = notchActive;

    tap.prepareToWrite (numSamples);
    const int granted = tap.granted();

    const int nc = juce::jmin (numChannels, buffer.getNumChannels(), 2);
    float* io[2] {};
    float* send[2] {};
    float* line[2] {};
    for (int c = 0; c < nc; ++c)
    {
        io[c] = buffer.getWritePointer (c, start);
        send[c] = reverbInput.getWritePointer (c);
        line[c] = preDelayLine.getWritePointer (c);
    }
    const int lineLength = preDelayLine.getNumSamples();

    double largest = 0.0;

    // Only the ramps that are moving need a step per sample; the others hold their target.
    float P[numParams];
    int moving[numParams];
    int numMoving = 0;
    for (int i = 0; i < numParams; ++i)
    {
        if (ramps[i].isSmoothing())
            moving[numMoving++] = i;
        else
            P[i] = ramps[i].getTargetValue();
    }

    for (int m = 0; m < numSamples; ++m)
    {
        for (int k = 0; k < numMoving; ++k)
            P[moving[k]] = ramps[moving[k]].getNextValue();

        const bool redesign = (m & 15) == 0;

        if (eqActive && redesign)
        {
            eqBands[0].design (BrakmoorBiquad::highPass, sampleRate, P[lowCut], 0.70710678, 0.0);
            eqBands[1].design (BrakmoorBiquad::lowShelf, sampleRate, P[bassFreq], 0.70710678, P[lowGain]);
            eqBands[2].design (BrakmoorBiquad::peaking, sampleRate, P[midFreq], P[midQ], P[midGain]);
            eqBands[3].design (BrakmoorBiquad::highShelf, sampleRate, P[airFreq], 0.70710678, P[highGain]);
            eqBands[4].design (BrakmoorBiquad::peaking, sampleRate, P[presenceFreq], P[presenceQ], P[presenceGain]);
        }

        float s[2] {};
        for (int c = 0; c < nc; ++c)
            s[c] = io[c][m];

        if (notchActive && redesign)
            notch.design (BrakmoorBiquad::peaking, sampleRate, P[notchFreq], P[notchQ], -P[notchDepth]);

        pedals.preamp (s, nc);

        float peak = 0.0f;
        for (int c = 0; c < nc; ++c)
        {
            const float x = s[c];
            float y = x;

            if (eqActive)
            {
                float v = x;
                for (auto& band : eqBands)
                    v = (float) band.process (v, c);
                y = x + (v - x) * P[eqOn];
            }

            if (notchActive)
            {
                const float n = (float) notch.process (y, c);
                y = y + (n - y) * P[notchOn];
            }

            io[c][m] = y;
            s[c] = y;
            peak = juce::jmax (peak, std::abs (y));
        }

        if (m < granted)
            tap.store (m, s[0], s[nc > 1 ? 1 : 0]);

        if (P[attack] != lastAttack)
        {
            lastAttack = P[attack];
            attackCoeff = std::exp (-1.0 / (P[attack] * 0.001 * sampleRate));
        }
        if (P[release] != lastRelease)
        {
            lastRelease = P[release];
            releaseCoeff = std::exp (-1.0 / (P[release] * 0.001 * sampleRate));
        }

        const double k = peak > envelope ? attackCoeff : releaseCoeff;
        envelope = k * envelope + (1.0 - k) * peak;

        double gain = 1.0;
        if (P[compOn] > 0.0f)
        {
            const double level = envelope > 0.0 ? juce::jmax (-120.0, 20.0 * std::log10 (envelope)) : -120.0;
            const double G = reductionDb (level, P[threshold], P[ratio]);
            largest = juce::jmax (largest, (double) P[compOn] * G);
            const double net = P[makeup] - G;
            gain = net <= -100.0 ? 0.0 : std::pow (10.0, net / 20.0);
        }

        const float mix = P[compOn] * pedals.nextCompMix() / 100.0f;
        for (int c = 0; c < nc; ++c)
        {
            const float x = s[c];
            s[c] = x + (float) (x * gain - x) * mix;
        }

        pedals.doubler (s, nc);

        // The line is longer than the largest delay, so one wrap is enough.
        const float d = P[preDelay] * 0.001f * (float) sampleRate;
        const float whole = std::floor (d);
        int i = preDelayIndex - juce::jlimit (0, lineLength - 1, (int) whole);
        if (i < 0)
            i += lineLength;
        const int j = i == 0 ? lineLength - 1 : i - 1;
        const float frac = d - whole;

        for (int c = 0; c < nc; ++c)
        {
            io[c][m] = s[c];
            line[c][preDelayIndex] = s[c];
            send[c][m] = line[c][i] * (1.0f - frac) + line[c][j] * frac;
        }

        if (++preDelayIndex == lineLength)
            preDelayIndex = 0;
        wetLevels[(size_t) m] = P[reverbOn] * P[reverbMix] * 0.01f;
    }

    tap.finishedWrite();

    reverb.process (reverbInput, numSamples, use0, use1);

    if (reverbActive)
        mixReturn (buffer, start, numSamples, nc);
    else
    {
        spaceWeights[0].skip (numSamples);
        spaceWeights[1].skip (numSamples);
        returnLowCut.skip (numSamples);
        returnHighCut.skip (numSamples);
        returnWidth.skip (numSamples);
        for (auto& channel : returnState)
            channel[0] = channel[1] = channel[2] = 0.0;
    }

    return (float) largest;
}

void BrakmoorEffects::mixReturn (juce::AudioBuffer<float>& buffer, int start, int numSamples, int nc) noexcept
{
    const float* outputs[2][2];
    for (int space = 0; space < 2; ++space)
        for (int c = 0; c < 2; ++c)
            outputs[space][c] = reverb.spaces[space].spaceOutput.getReadPointer (c);

    float* out[2] {};
    for (int c = 0; c < nc; ++c)
        out[c] = buffer.getWritePointer (c, start);

    for (int m = 0; m < numSamples; ++m)
    {
        const float w0 = spaceWeights[0].getNextValue();
        const float w1 = spaceWeights[1].getNextValue();
        const float lc = returnLowCut.getNextValue();
        const float hc = returnHighCut.getNextValue();

        if (lc != lastLowCut)
        {
            lastLowCut = lc;
            hpCoeff = std::exp (-twoPi * lc / sampleRate);
        }
        if (hc != lastHighCut)
        {
            lastHighCut = hc;
            lpCoeff = std::exp (-twoPi * juce::jmin (0.45 * sampleRate, (double) hc) / sampleRate);
        }

        const float wd = returnWidth.getNextValue();

        float r[2] {};
        for (int c = 0; c < nc; ++c)
        {
            float a, b;
            if (nc == 1)
            {
                a = (outputs[0][0][m] + outputs[0][1][m]) * 0.5f;
                b = (outputs[1][0][m] + outputs[1][1][m]) * 0.5f;
            }
            else
            {
                a = outputs[0][c][m];
                b = outputs[1][c][m];
            }

            const double x = (double) (a * w0 + b * w1);
            double& h = returnState[c][0];
            double& l = returnState[c][1];
            double& xPrev = returnState[c][2];
            h = (h + x - xPrev) * hpCoeff;
            xPrev = x;
            l = l * lpCoeff + h * (1.0 - lpCoeff);
            r[c] = (float) l;
        }

        if (nc == 2)
        {
            const float mid = (r[0] + r[1]) * 0.5f;
            const float side = (r[0] - r[1]) * 0.5f * wd;
            r[0] = mid + side;
            r[1] = mid - side;
        }

        const float wet = wetLevels[(size_t) m];
        for (int c = 0; c < nc; ++c)
            out[c][m] = (1.0f - wet) * out[c][m] + wet * r[c];
    }
}
