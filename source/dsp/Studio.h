#pragma once

#include "dsp/Biquad.h"
#include "dsp/StereoRig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// The virtual studio: tone, level and timing of one or two microphones from
// their placement, the technique's matrixing, the mix's width and the room send.
class BrakmoorStudio
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The parameters the studio runs with, as plain values in their own units.
    struct Settings
    {
        float pos1 = 0.0f, dist1 = 35.0f, level1 = 0.0f, pan1 = 0.0f;
        float pos2 = 55.0f, dist2 = 50.0f, level2 = -9.0f, pan2 = 45.0f;
        bool mic1On = true, mic2On = false, micAlign = true, micFlip = false;
        float studioWidth = 100.0f, early = 0.0f;
        StereoRig::Technique technique = StereoRig::Technique::manual;
        StereoRig::Microphone mic = StereoRig::Microphone::originalIR, mic2 = StereoRig::Microphone::r121;
        int space = 1;
    };

    void prepare (juce::AudioProcessorValueTreeState& tree, double sampleRate, int numChannels, int maxBlockSize);
    void update (bool force) noexcept;

    // The same from plain values, handed over once per block.
    void prepare (double sampleRate, int numChannels, int maxBlockSize, const Settings& initial);
    void update (const Settings& settings, bool force) noexcept;
    void process (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples, bool active,
                  juce::AudioBuffer<float>* roomSend) noexcept;

    enum ParamIndex { pPos1, pDist1, pLevel1, pPan1, pPos2, pDist2, pLevel2, pPan2, pMic2On, pMicAlign,
                      pMicFlip, pStudioWidth, pEarly, pMic1On, numParams };

    const Ramp& param (int index) const noexcept { return params[index]; }

    StereoRig::Field rig;
    std::atomic<float>* techniqueParam = nullptr;
    std::atomic<float>* micParam = nullptr;
    std::atomic<float>* mic2Param = nullptr;
    Ramp studioOff;
    BrakmoorBiquad toneFilters[2][3];
    juce::AudioBuffer<float> delayLines[2];
    float allpassState[2][2][2] {};   // [microphone][channel][x1, y1]
    int writeIndex[2] {};
    Ramp params[numParams];
    std::atomic<float>* paramHandles[numParams] {};
    double sampleRate = 48000.0;
    double msStats[2] {};
    double msCoeff = 0.0;
    bool wasActive = false, hadTwoMics = false;
    // What the last process left: the room send written (also while the room is
    // off), or the block passed through untouched, so the send is the block itself.
    bool sendWritten = false, passedThrough = false;
    std::vector<float> roomLevels, roomWidths;

private:
    // The coefficients each tone filter runs with. They glide to every new design
    // over the samples until the next one, so a microphone that moves changes its
    // tone smoothly instead of in steps that would click.
    struct Glide
    {
        double now[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };   // b0, b1, b2, a1, a2
        double step[5] {};
        int left = 0;
    };

    Glide glides[2][3];
    bool toneCold[2] { true, true };
    int numChannels = 2;
    // What the handles point at when the studio runs from Settings.
    std::atomic<float> held[numParams] {}, heldTechnique { 0.0f }, heldMic { 0.0f }, heldMic2 { 0.0f };
    void hold (const Settings& settings) noexcept;
    void prepareBody (double sampleRate, int numChannels, int maxBlockSize);
    void clearMicrophone (int mic) noexcept;
    void aimGlide (int mic) noexcept;
    bool toneSettled (int mic) const noexcept;
    void runSamples (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples, bool twoMics,
                     juce::AudioBuffer<float>* roomSend) noexcept;
};
