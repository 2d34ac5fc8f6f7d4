#pragma once

#include "dsp/Biquad.h"
#include "dsp/M7Reverb.h"
#include "dsp/Pedals.h"
#include "dsp/SpectrumTap.h"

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

    enum Index { eqOn, lowCut, lowGain, midGain, midFreq, midQ, highGain, compOn, threshold, ratio, attack,
                 release, makeup, reverbOn, reverbMix, preDelay, width, bassFreq, airFreq, presenceFreq,
                 presenceGain, presenceQ, notchOn, notchFreq, notchDepth, notchQ, numParams };
    static const char* const ids[numParams];

    explicit BrakmoorEffects (juce::AudioProcessorValueTreeState& tree);

    void prepare (double sampleRate, int maxBlock, int numChannels);
    void process (juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& gainReduction) noexcept;

    // Static gain computer of the compressor, in dB of reduction (exposed for tests and displays).
    static double reductionDb (double levelDb, double thresholdDb, double ratio) noexcept;

    SpectrumTap tap { 32768 };
    juce::AudioProcessorValueTreeState& parameters;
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
};
