#include "dsp/Pedals.h"

#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    const char* const pedalIds[BrakmoorPedals::numParams] = {
        "preampOn", "drive", "preampTone", "preampMix", "preampOutput", "compMix",
        "doublerOn", "doubleAmount", "doubleTiming", "doubleDetune", "doubleWidth"
    };
}

BrakmoorPedals::BrakmoorPedals (juce::AudioProcessorValueTreeState& tree)
{
    for (int i = 0; i < numParams; ++i)
    {
        handles[i] = tree.getRawParameterValue (pedalIds[i]);
        jassert (handles[i] != nullptr);
    }
}

void BrakmoorPedals::prepare (double newSampleRate, const Settings& initial)
{
    for (int i = 0; i < numParams; ++i)
        handles[i] = &held[i];
    update (initial);
    prepare (newSampleRate);
}

void BrakmoorPedals::update (const Settings& s) noexcept
{
    auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    const float values[numParams] = { flag (s.preampOn), s.drive, s.preampTone, s.preampMix, s.preampOutput,
                                      s.compMix, flag (s.doublerOn), s.doubleAmount, s.doubleTiming,
                                      s.doubleDetune, s.doubleWidth };
    for (int i = 0; i < numParams; ++i)
        held[i].store (values[i], std::memory_order_relaxed);
}

void BrakmoorPedals::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lastDrive = lastTone = lastOutput = lastDetune = -999.0;
    toneCoeff = std::exp (-twoPi * 900.0 / sampleRate);
    dcCoeff = 1.0 - std::exp (-twoPi * 16.0 / sampleRate);
    doublerIndex = 0;
    phases[0] = 0.17;
    phases[1] = 0.61;

    for (auto& channel : preampState)
        for (auto& v : channel)
            v = 0.0;

    doublerLine.setSize (2, (int) std::ceil (0.12 * sampleRate) + 8);
    doublerLine.clear();

    const int rampSamples = (int) std::floor (0.05 * sampleRate);
    for (int i = 0; i < numParams; ++i)
    {
        ramps[i].reset (rampSamples);
        ramps[i].setCurrentAndTargetValue (handles[i] != nullptr ? handles[i]->load() : 0.0f);
    }
}

void BrakmoorPedals::setTargets() noexcept
{
    for (int i = 0; i < numParams; ++i)
        if (handles[i] != nullptr)
            ramps[i].setTargetValue (handles[i]->load());
}

void BrakmoorPedals::preamp (float* frame, int numChannels) noexcept
{
    const float on = ramps[preampOn].getNextValue();
    const double driveDb = ramps[drive].getNextValue();
    const double tone = ramps[preampTone].getNextValue();
    const double mix = ramps[preampMix].getNextValue();
    const double output = ramps[preampOutput].getNextValue();

    const int n = juce::jmin (numChannels, 2);

    if (on == 0.0f)
    {
        for (int c = 0; c < n; ++c)
            preampState[c][0] = preampState[c][1] = preampState[c][2] = 0.0;
        return;
    }

    if (output != lastOutput)
    {
        lastOutput = output;
        preampGain = output > -100.0 ? (float) std::pow (10.0, output / 20.0) : 0.0f;
    }

    if (driveDb != lastDrive)
    {
        lastDrive = driveDb;
        driveFactor = driveDb > -100.0 ? (std::pow (10.0, 0.05 * driveDb) - 1.0) * 4.5 : -4.5;
        driveAmount = 0.32 + 0.32 * driveDb / 18.0;
    }

    if (tone != lastTone)
    {
        lastTone = tone;
        toneGains[0] = std::pow (10.0, -tone / 40.0);
        toneGains[1] = std::pow (10.0, tone / 40.0);
    }

    const double k = driveFactor;
    const double T = toneGains[1];

    for (int c = 0; c < n; ++c)
    {
        double& xp = preampState[c][0];
        double& e = preampState[c][1];
        double& l = preampState[c][2];

        const double x = frame[c];
        double z = x;

        if (k != 0.0)
        {
            const double kx = k * x, kxp = k * xp;
            const double S = std::sqrt (1.0 + kx * kx);
            const double Sp = std::sqrt (1.0 + kxp * kxp);
            const double odd = (x + xp) * (1.0 / (S + Sp) - 0.5);
            const double even = k * (x * x + x * xp + xp * xp + k * k * x * x * xp * xp)
                                / ((1.0 + kx * kx) * (1.0 + kxp * kxp));
            e += dcCoeff * (even - e);
            z = x + driveAmount * (odd + 0.16 * juce::jmin (k, 1.0) * (even - e));
        }
        else
        {
            e = 0.0;
        }

        xp = x;
        l += (1.0 - toneCoeff) * (z - l);
        const double t = l * (toneGains[0] - T) + z * T;
        const double u = x + (t - x) * mix / 100.0;
        frame[c] = (float) (x + (u * preampGain - x) * on);
    }
}

void BrakmoorPedals::doubler (float* frame, int numChannels) noexcept
{
    const double on = ramps[doublerOn].getNextValue();
    const double amount = ramps[doubleAmount].getNextValue();
    const double timing = ramps[doubleTiming].getNextValue();
    const double detune = ramps[doubleDetune].getNextValue();
    const double width = ramps[doubleWidth].getNextValue();
    const double a = on * amount * 0.01;

    const int N = doublerLine.getNumSamples();
    if (N <= 0)
        return;

    const bool stereo = numChannels > 1;
    float* line[2] = { doublerLine.getWritePointer (0), doublerLine.getWritePointer (1) };
    line[0][doublerIndex] = frame[0];
    line[1][doublerIndex] = stereo ? frame[1] : frame[0];

    if (a == 0.0)
    {
        if (++doublerIndex == N)
            doublerIndex = 0;
        return;
    }

    const double T = timing * 0.001 * sampleRate;
    const double D = 0.032 * sampleRate;
    const double W = width * 0.01;

    if (detune != lastDetune)
    {
        lastDetune = detune;
        phaseSteps[0] = (1.0 - std::pow (2.0, detune / 1200.0)) / D;
        phaseSteps[1] = (1.0 - std::pow (2.0, -detune / 1200.0)) / D;
    }

    // Every delay is shorter than the line, so one wrap is enough.
    auto readTap = [this, N] (const float* data, double d)
    {
        const double whole = std::floor (d);
        int i = doublerIndex - juce::jlimit (0, N - 1, (int) whole);
        if (i < 0)
            i += N;
        const int j = i == 0 ? N - 1 : i - 1;
        const float frac = (float) (d - whole);
        return data[i] * (1.0f - frac) + data[j] * frac;
    };

    double o[2];
    for (int v = 0; v < 2; ++v)
    {
        const double p = phases[v];
        double q = p + 0.5;
        if (q >= 1.0)
            q -= 1.0;

        const double A = readTap (line[v], p * D + T);
        const double B = readTap (line[v], q * D + T);
        const double g = (1.0 - std::cos (twoPi * p)) * 0.5;
        o[v] = g * A + (1.0 - g) * B;
    }

    for (int v = 0; v < 2; ++v)
    {
        phases[v] += phaseSteps[v];
        phases[v] -= std::floor (phases[v]);
    }

    const double m = (o[0] + o[1]) * 0.5;
    const double s = (o[0] - o[1]) * 0.5 * W;

    if (stereo)
    {
        frame[0] = (float) (frame[0] * (1.0 - a) + a * (m + s));
        frame[1] = (float) (frame[1] * (1.0 - a) + a * (m - s));
    }
    else
    {
        frame[0] = (float) (frame[0] * (1.0 - a) + a * m);
    }

    if (++doublerIndex == N)
        doublerIndex = 0;
}
