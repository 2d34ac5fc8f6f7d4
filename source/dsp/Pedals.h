#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The PEDALS page: a preamp (odd and even drive terms, 900 Hz tilt tone,
// blend, output) and a doubler (two detuned, delayed voices). Also holds the
// ramp of the compressor's blend, which the effect block reads.
class BrakmoorPedals
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The parameters the pedals run with, as plain values in their own units.
    struct Settings
    {
        bool preampOn = false;
        float drive = 6.0f, preampTone = 0.0f, preampMix = 100.0f, preampOutput = 0.0f;
        float compMix = 100.0f;
        bool doublerOn = false;
        float doubleAmount = 25.0f, doubleTiming = 16.0f, doubleDetune = 6.0f, doubleWidth = 100.0f;
    };

    enum Index { preampOn, drive, preampTone, preampMix, preampOutput, compMix,
                 doublerOn, doubleAmount, doubleTiming, doubleDetune, doubleWidth, numParams };

    explicit BrakmoorPedals (juce::AudioProcessorValueTreeState& tree);
    BrakmoorPedals() = default;

    void prepare (double sampleRate);
    void setTargets() noexcept;              // once per block, from the parameters

    // The same from plain values: update holds them for the next setTargets.
    void prepare (double sampleRate, const Settings& initial);
    void update (const Settings& settings) noexcept;
    void preamp (float* frame, int numChannels) noexcept;
    void doubler (float* frame, int numChannels) noexcept;
    float nextCompMix() noexcept { return ramps[compMix].getNextValue(); }

    double preampState[2][3] {};
    double dcCoeff = 0.0;
    double driveAmount = 0.32;
    std::atomic<float>* handles[numParams] {};
    Ramp ramps[numParams];
    juce::AudioBuffer<float> doublerLine;
    double sampleRate = 48000.0;
    double phases[2] { 0.17, 0.61 };
    double lastDrive = -999.0, lastTone = -999.0, lastOutput = -999.0, lastDetune = -999.0;
    double driveFactor = 0.0;
    double toneGains[2] { 1.0, 1.0 };
    double toneCoeff = 0.0;
    double phaseSteps[2] {};
    float preampGain = 1.0f;
    int doublerIndex = 0;

private:
    // What the handles point at when the pedals run from Settings.
    std::atomic<float> held[numParams] {};
};
