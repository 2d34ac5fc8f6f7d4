#pragma once

#include "dsp/Biquad.h"
#include "dsp/M7Reverb.h"
#include "dsp/Pedals.h"
#include "dsp/AnalyserTap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// The effect block at the end of the chain: preamp, five-band equalizer,
// notch, spectrum tap, compressor with blend, doubler, pre-delayed reverb send
// and the M7 reverb return.
class BrakmoorEffects
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The parameters the effect block runs with, as plain values in their own units.
    struct Settings
    {
        bool eqOn = false;
        float lowCut = 70.0f, lowGain = 0.0f, bassFreq = 120.0f, midGain = 0.0f, midFreq = 900.0f, midQ = 1.0f;
        float presenceGain = 0.0f, presenceFreq = 3200.0f, presenceQ = 1.0f, highGain = 0.0f, airFreq = 6000.0f;
        bool notchOn = false;
        float notchFreq = 180.0f, notchDepth = 12.0f, notchQ = 10.0f;
        bool compOn = false;
        float threshold = -18.0f, ratio = 3.0f, attack = 15.0f, release = 150.0f, makeup = 0.0f;
        bool reverbOn = false;
        int reverbType = 0;
        float reverbMix = 15.0f, preDelay = 15.0f, width = 100.0f, reverbLowCut = 150.0f, reverbHighCut = 9000.0f;
        BrakmoorPedals::Settings pedals;
    };

    enum Index { eqOn, lowCut, lowGain, midGain, midFreq, midQ, highGain, compOn, threshold, ratio, attack,
                 release, makeup, reverbOn, reverbMix, preDelay, width, bassFreq, airFreq, presenceFreq,
                 presenceGain, presenceQ, notchOn, notchFreq, notchDepth, notchQ, numParams };
    static const char* const ids[numParams];

    explicit BrakmoorEffects (juce::AudioProcessorValueTreeState& tree);
    BrakmoorEffects();

    void prepare (double sampleRate, int maxBlock, int numChannels);

    // The same from plain values, handed over before each process.
    void prepare (double sampleRate, int maxBlock, int numChannels, const Settings& initial);
    void update (const Settings& settings) noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& gainReduction) noexcept;

    // Static gain computer of the compressor, in dB of reduction (exposed for tests and displays).
    static double reductionDb (double levelDb, double thresholdDb, double ratio) noexcept;

    SpectrumTap tap { 32768 };
    std::atomic<float>* handles[numParams] {};
    Ramp ramps[numParams];
    bool eqWasActive = false;
    BrakmoorBiquad eqBands[5];
    BrakmoorBiquad notch;
    bool notchWasActive = false;
    BrakmoorM7 reverb;
    BrakmoorPedals pedals;
    Ramp spaceWeights[2];
    Ramp returnLowCut, returnHighCut, returnWidth;
    double returnState[2][3] {};
    juce::AudioBuffer<float> preDelayLine;
    juce::AudioBuffer<float> reverbInput;
    std::vector<float> wetLevels;
    double sampleRate = 48000.0;
    double envelope = 0.0;
    float lastAttack = -1.0f, lastRelease = -1.0f, lastLowCut = -1.0f, lastHighCut = -1.0f;
    double attackCoeff = 0.0, releaseCoeff = 0.0, hpCoeff = 0.0, lpCoeff = 0.0;
    int preDelayIndex = 0;

private:
    float targetOf (int index) const noexcept;
    float processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void mixReturn (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept;
    float spaceOneWeight() const noexcept;

    std::atomic<float>* reverbTypeParam = nullptr;
    std::atomic<float>* reverbLowCutParam = nullptr;
    std::atomic<float>* reverbHighCutParam = nullptr;
    std::atomic<float>* widthParam = nullptr;
    int numChannels = 2;
    int blockCapacity = 0;
    // What the handles point at when the block runs from Settings.
    std::atomic<float> held[numParams] {}, heldReverbType { 0.0f }, heldReverbLowCut { 150.0f },
        heldReverbHighCut { 9000.0f }, heldWidth { 100.0f };
};
