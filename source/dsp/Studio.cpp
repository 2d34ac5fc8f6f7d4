#include "dsp/Studio.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double rampSeconds = 0.04;
    constexpr int designInterval = 16;

    const char* const paramIds[BrakmoorStudio::numParams] = {
        "pos1", "dist1", "level1", "pan1", "pos2", "dist2", "level2", "pan2",
        "mic2On", "micAlign", "micFlip", "studioWidth", "early", "mic1On"
    };

    // Current or target above zero: the quantity is (still) in use.
    bool live (const BrakmoorStudio::Ramp& r) noexcept
    {
        return r.getCurrentValue() > 0.0f || r.getTargetValue() > 0.0f;
    }

    bool settledAt (const BrakmoorStudio::Ramp& r, float v) noexcept
    {
        return r.getCurrentValue() == v && r.getTargetValue() == v;
    }
}

void BrakmoorStudio::prepare (juce::AudioProcessorValueTreeState& tree, double newSampleRate, int channels,
                              int maxBlockSize)
{
    techniqueParam = tree.getRawParameterValue ("technique");
    micParam = tree.getRawParameterValue ("mic");
    mic2Param = tree.getRawParameterValue ("mic2");
    for (int i = 0; i < numParams; ++i)
        paramHandles[i] = tree.getRawParameterValue (paramIds[i]);

    prepareBody (newSampleRate, channels, maxBlockSize);
}

void BrakmoorStudio::prepare (double newSampleRate, int channels, int maxBlockSize, const Settings& initial)
{
    techniqueParam = &heldTechnique;
    micParam = &heldMic;
    mic2Param = &heldMic2;
    for (int i = 0; i < numParams; ++i)
        paramHandles[i] = &held[i];
    hold (initial);

    prepareBody (newSampleRate, channels, maxBlockSize);
}

void BrakmoorStudio::update (const Settings& settings, bool force) noexcept
{
    hold (settings);
    update (force);
}

void BrakmoorStudio::hold (const Settings& s) noexcept
{
    auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    const float values[numParams] = { s.pos1, s.dist1, s.level1, s.pan1, s.pos2, s.dist2, s.level2, s.pan2,
                                      flag (s.mic2On), flag (s.micAlign), flag (s.micFlip), s.studioWidth,
                                      s.early, flag (s.mic1On) };
    for (int i = 0; i < numParams; ++i)
        held[i].store (values[i], std::memory_order_relaxed);
    heldTechnique.store ((float) s.technique, std::memory_order_relaxed);
    heldMic.store ((float) s.mic, std::memory_order_relaxed);
    heldMic2.store ((float) s.mic2, std::memory_order_relaxed);
}

void BrakmoorStudio::prepareBody (double newSampleRate, int channels, int maxBlockSize)
{
    rig.sampleRate = newSampleRate;
    rig.splitCoeff = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 1050.0 / newSampleRate));
    for (auto& mic : rig.splitState)
        mic[0] = mic[1] = 0.0f;

    roomLevels.assign ((size_t) juce::jmax (1, maxBlockSize), 0.0f);
    roomWidths.assign ((size_t) juce::jmax (1, maxBlockSize), 100.0f);

    sampleRate = newSampleRate;
    msCoeff = 1.0 - std::exp (-1.0 / (0.045 * newSampleRate));
    wasActive = hadTwoMics = false;
    msStats[0] = msStats[1] = 0.0;

    // The accumulators and per-channel memories hold two channels.
    numChannels = juce::jlimit (1, 2, channels);
    const int length = (int) std::floor (0.06 * newSampleRate) + 4;
    for (int m = 0; m < 2; ++m)
    {
        delayLines[m].setSize (2 * numChannels, length);
        clearMicrophone (m);
    }

    update (true);
}

void BrakmoorStudio::clearMicrophone (int m) noexcept
{
    for (auto& f : toneFilters[m])
        f.clear();
    delayLines[m].clear();
    for (auto& ch : allpassState[m])
        ch[0] = ch[1] = 0.0f;
    writeIndex[m] = 0;
    for (auto& g : glides[m])
        g.left = 0;
    toneCold[m] = true;
}

// Points each filter's glide at its new design; a filter starting from clear
// memories takes its design at once.
void BrakmoorStudio::aimGlide (int m) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        const auto& f = toneFilters[m][k];
        const double target[5] = { f.b0, f.b1, f.b2, f.a1, f.a2 };
        auto& g = glides[m][k];
        g.left = 0;
        for (int i = 0; i < 5; ++i)
        {
            if (toneCold[m])
                g.now[i] = target[i];
            else if (g.now[i] != target[i])
                g.left = designInterval;
        }
        for (int i = 0; i < 5; ++i)
            g.step[i] = g.left > 0 ? (target[i] - g.now[i]) / designInterval : 0.0;
    }
    toneCold[m] = false;
}

bool BrakmoorStudio::toneSettled (int m) const noexcept
{
    for (const auto& g : glides[m])
        if (g.left > 0)
            return false;
    return true;
}

void BrakmoorStudio::update (bool force) noexcept
{
    if (techniqueParam == nullptr || micParam == nullptr || mic2Param == nullptr)
        return;
    for (auto* h : paramHandles)
        if (h == nullptr)
            return;

    auto setRamp = [this, force] (Ramp& r, float v)
    {
        if (force)
        {
            r.reset (sampleRate, rampSeconds);
            r.setCurrentAndTargetValue (v);
        }
        else
        {
            r.setTargetValue (v);
        }
    };

    const int t = juce::jlimit (0, 7, (int) techniqueParam->load());
    const bool on1 = paramHandles[pMic1On]->load() > 0.5f;
    const bool on2 = paramHandles[pMic2On]->load() > 0.5f;

    setRamp (studioOff, ! on1 && ! on2 ? 1.0f : 0.0f);

    const int m1 = juce::jlimit (0, 8, (int) micParam->load());
    const int m2 = juce::jlimit (0, 8, (int) mic2Param->load());
    const bool both = on1 && on2;
    const bool aligned = ! both || paramHandles[pMicAlign]->load() > 0.5f;

    rig.update (t, m1, m2, paramHandles[pPos1]->load(), paramHandles[pPos2]->load(),
                paramHandles[pDist1]->load(), paramHandles[pDist2]->load(), both, aligned, force);

    for (int i = 0; i < numParams; ++i)
    {
        float v = paramHandles[i]->load();
        if (i == pLevel1 || i == pLevel2)
            v = v > -60.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;
        setRamp (params[i], v);
    }
}

void BrakmoorStudio::process (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples,
                              bool active, juce::AudioBuffer<float>* roomSend) noexcept
{
    sendWritten = passedThrough = false;
    numSamples = juce::jmin (numSamples, (int) roomLevels.size(), mic1.getNumSamples());
    if (numSamples <= 0)
        return;

    bool run = active && techniqueParam != nullptr;

    if (! active)
        studioOff.skip (numSamples);

    const bool twoMics = live (params[pMic2On]);

    if (run)
    {
        const bool anyOn = live (params[pMic1On]) || twoMics;
        // The send is written even while the room is off (early 0 leaves the mix
        // as it is), so the space can keep hearing it and start warm.
        const bool sendOn = anyOn && roomSend != nullptr && roomSend->getNumSamples() >= numSamples
                            && roomSend->getNumChannels() > 0;

        // The default single microphone is an exact identity: leave the block as it is.
        const bool passThrough = ! twoMics
                                 && settledAt (params[pMic1On], 1.0f)
                                 && techniqueParam->load() == 0.0f
                                 && ! rig.gain[0][0].isSmoothing() && ! rig.gain[0][1].isSmoothing()
                                 && toneSettled (0)
                                 && settledAt (params[pPos1], 0.0f)
                                 && settledAt (params[pDist1], 35.0f)
                                 && settledAt (params[pLevel1], 1.0f)
                                 && settledAt (params[pPan1], 0.0f)
                                 && settledAt (params[pStudioWidth], 100.0f)
                                 && settledAt (params[pEarly], 0.0f);

        if (! passThrough)
        {
            if (! twoMics && hadTwoMics)
            {
                clearMicrophone (1);
                rig.splitState[1][0] = rig.splitState[1][1] = 0.0f;
            }

            wasActive = true;
            hadTwoMics = twoMics;
            runSamples (mic1, mic2, numSamples, twoMics, sendOn ? roomSend : nullptr);
            sendWritten = sendOn;
            return;
        }

        passedThrough = true;
    }

    // Idle: no audio is written, memories start clear next time, ramps keep moving.
    if (wasActive)
    {
        clearMicrophone (0);
        clearMicrophone (1);
    }
    wasActive = hadTwoMics = false;
    for (auto& p : params)
        p.skip (numSamples);
    rig.skip (numSamples);
    for (auto& mic : rig.splitState)
        mic[0] = mic[1] = 0.0f;
    msStats[0] = msStats[1] = 0.0;
}

void BrakmoorStudio::runSamples (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples,
                                 bool twoMics, juce::AudioBuffer<float>* roomSend) noexcept
{
    const int channels = juce::jmin (numChannels, mic1.getNumChannels());
    const bool stereo = channels == 2;
    const bool roomOn = roomSend != nullptr;
    const int numMics = twoMics && mic2.getNumChannels() >= channels && mic2.getNumSamples() >= numSamples ? 2 : 1;
    const int length = delayLines[0].getNumSamples();
    const double fsCap = 0.45 * sampleRate;

    const double G[2] = { 1.0 / 13.0, -0.2 };
    const double K[2] = { 0.24, -0.72 };

    float* out[2] = { mic1.getWritePointer (0), stereo ? mic1.getWritePointer (1) : nullptr };
    const float* in[2][2] = { { mic1.getReadPointer (0), stereo ? mic1.getReadPointer (1) : nullptr },
                              { nullptr, nullptr } };
    if (numMics == 2)
    {
        in[1][0] = mic2.getReadPointer (0);
        in[1][1] = stereo ? mic2.getReadPointer (1) : nullptr;
    }
    float* send[2] = { nullptr, nullptr };
    if (roomOn)
    {
        send[0] = roomSend->getWritePointer (0);
        send[1] = stereo && roomSend->getNumChannels() > 1 ? roomSend->getWritePointer (1) : nullptr;
    }

    for (int h = 0; h < numSamples; ++h)
    {
        float v[numParams];
        for (int i = 0; i < numParams; ++i)
            v[i] = params[i].getNextValue();

        const float ms = rig.midSide.getNextValue();
        const float pr = rig.pair.getNextValue() * v[pMic2On];
        const float nb = rig.neckBody.getNextValue();
        if (ms == 0.0f)
            msStats[0] = msStats[1] = 0.0;

        const float monoPairGain = 1.0f - 0.5f * pr;

        float M[2] = { 0.0f, 0.0f };
        float R[2] = { 0.0f, 0.0f };
        float mid = 0.0f;

        for (int m = 0; m < numMics; ++m)
        {
            const float pos = v[m == 0 ? pPos1 : pPos2];
            const float dist = v[m == 0 ? pDist1 : pDist2];
            const float level = v[m == 0 ? pLevel1 : pLevel2];
            const float pan = v[m == 0 ? pPan1 : pPan2];

            const float a = rig.allpass[m].getNextValue();
            const float pp = rig.pairPosition[m].getNextValue();
            const float J = (dist - 35.0f) / (dist < 35.0f ? 65.0f : 35.0f);

            if (h % designInterval == 0)
            {
                const double x = juce::jlimit (-1.0, 1.0, (double) pos / 100.0 - (double) pp);
                const double xp = x + K[m] * (double) nb;
                const double L = G[m] * (double) nb - (double) J;
                auto& f = toneFilters[m];
                f[0].design (BrakmoorBiquad::lowShelf, sampleRate, std::fmin (200.0, fsCap), 0.70710678,
                             5.5 * L - 4.0 * std::abs (xp) - 1.5 * xp);
                f[1].design (BrakmoorBiquad::peaking, sampleRate, std::fmin (410.0, fsCap), 0.88,
                             -5.0 * xp - 2.5 * std::abs (xp));
                f[2].design (BrakmoorBiquad::highShelf, sampleRate, std::fmin (2800.0, fsCap), 0.70710678,
                             5.0 * L + 3.2 * xp + 3.8 * std::abs (xp));
                aimGlide (m);
            }

            for (int k = 0; k < 3; ++k)
            {
                auto& g = glides[m][k];
                if (g.left > 0)
                {
                    const auto& f = toneFilters[m][k];
                    if (--g.left == 0)
                    {
                        g.now[0] = f.b0; g.now[1] = f.b1; g.now[2] = f.b2; g.now[3] = f.a1; g.now[4] = f.a2;
                    }
                    else
                    {
                        for (int i = 0; i < 5; ++i)
                            g.now[i] += g.step[i];
                    }
                }
            }

            const float gLow = rig.gain[m][0].getNextValue();
            const float gHigh = rig.gain[m][1].getNextValue();
            const float d[2] = { rig.delay[m][0].getNextValue() * v[pMic2On],
                                 rig.delay[m][1].getNextValue() * v[pMic2On] };

            const float on = m == 0 ? v[pMic1On] : (1.0f - 2.0f * v[pMicFlip]) * v[pMic2On];
            const float w = on * level;
            const float distGain = (float) ((1.0 + 0.52 * G[m] * (double) nb) / (1.0 + 0.52 * (double) J));
            const float roomGain = 1.0f + 0.34f * J;
            const float blend = std::fmin (-8.0f * a, 1.0f);

            auto& line = delayLines[m];
            const int wi = writeIndex[m];
            float o[2] = { 0.0f, 0.0f };

            for (int c = 0; c < channels; ++c)
            {
                float s = in[m][c][h];
                for (int k = 0; k < 3; ++k)
                {
                    // Transposed direct form II, as BrakmoorBiquad::process, on the gliding coefficients.
                    auto& f = toneFilters[m][k];
                    const double* q = glides[m][k].now;
                    const double x = s;
                    const double y = q[0] * x + f.s1[c];
                    f.s1[c] = q[1] * x - q[3] * y + f.s2[c];
                    f.s2[c] = q[2] * x - q[4] * y;
                    s = (float) y;
                }

                auto& ap = allpassState[m][c];
                const float y = a * (s - ap[1]) + ap[0];
                ap[0] = s;
                ap[1] = y;
                s = s + (y - s) * blend;

                float& lp = rig.splitState[m][c];
                lp = lp + rig.splitCoeff * (s - lp);
                const float band[2] = { lp, s - lp };

                float value[2];
                for (int b = 0; b < 2; ++b)
                {
                    float* buf = line.getWritePointer (b * numChannels + c);
                    buf[wi] = band[b];
                    const float whole = std::floor (d[b]);
                    const int n = juce::jlimit (0, length - 2, (int) whole);
                    const int i = (wi - n + length) % length;
                    const int j = (i == 0 ? length : i) - 1;
                    value[b] = buf[i] + (buf[j] - buf[i]) * (d[b] - whole);
                }

                o[c] = (value[0] * gLow + value[1] * gHigh) * distGain;
            }

            writeIndex[m] = (wi + 1) % length;

            float mono = stereo ? (o[0] + o[1]) / 2.0f : o[0];

            // Mid/Side: regress the side against the mid so what the two share stays centred.
            if (m == 0)
            {
                mid = ms > 0.0f ? mono : 0.0f;
            }
            else if (ms > 0.0f)
            {
                msStats[0] += msCoeff * ((double) mid * mid - msStats[0]);
                msStats[1] += msCoeff * ((double) mid * mono - msStats[1]);
                const double r = juce::jlimit (-1.0, 1.0, msStats[1] / (msStats[0] + 1e-12));
                mono = (float) (mono - r * mid);
            }
            const float P = mono * w;

            {
                const float g0 = stereo ? 1.0f - std::fmax (pan / 100.0f, 0.0f) : monoPairGain;
                const float U = o[0] * w * g0;
                const float S = (m == 1 && ! stereo) ? 0.0f : P;
                M[0] += U + (S - U) * ms;
                if (roomOn)
                {
                    const float E = m == 0 ? P : 0.0f;
                    R[0] += (U + (E - U) * ms) * roomGain;
                }
            }

            if (stereo)
            {
                const float U = o[1] * w * (1.0f - std::fmax (-pan / 100.0f, 0.0f));
                const float S1 = m == 0 ? P : -P;
                M[1] += U + (S1 - U) * ms;
                if (roomOn)
                {
                    const float E = m == 0 ? P : 0.0f;
                    R[1] += (U + (E - U) * ms) * roomGain;
                }
            }
        }

        if (roomOn)
        {
            const float e = v[pEarly] / 100.0f;
            const float roomLevel = e * (1.0f + 0.35f * (1.0f - e));
            roomLevels[(size_t) h] = std::fmin (v[pMic1On] + v[pMic2On], 1.0f) * roomLevel;
            roomWidths[(size_t) h] = v[pStudioWidth];
            const float dry = std::sqrt (1.0f - 0.3f * roomLevel * roomLevel);
            for (int c = 0; c < channels; ++c)
            {
                M[c] *= dry;
                if (send[c] != nullptr)
                    send[c][h] = R[c];
            }
        }
        else
        {
            roomLevels[(size_t) h] = 0.0f;
            roomWidths[(size_t) h] = v[pStudioWidth];
        }

        if (stereo && v[pStudioWidth] != 100.0f)
        {
            const float mm = (M[0] + M[1]) / 2.0f;
            const float side = (M[0] - M[1]) / 2.0f * v[pStudioWidth] / 100.0f;
            M[0] = mm + side;
            M[1] = mm - side;
        }

        for (int c = 0; c < channels; ++c)
            out[c][h] = M[c];
    }
}
