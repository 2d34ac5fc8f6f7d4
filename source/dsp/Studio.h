#pragma once

#include "dsp/Biquad.h"
#include "dsp/Decorrelator.h"
#include "dsp/Ramp.h"
#include "dsp/StereoRig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvantis
{

// The virtual studio: tone, level and timing of one or two microphones from
// their placement, the technique's matrixing, the mix's width and the room send.
class BrakmoorStudio
{
public:
    using Ramp = corvantis::Ramp;

    // What the studio plays, in the parameters' own units (levels in dB).
    struct Settings
    {
        StereoRig::Technique technique = StereoRig::Technique::manual;
        StereoRig::Microphone mic = StereoRig::Microphone::originalIR;
        StereoRig::Microphone mic2 = StereoRig::Microphone::r121;
        float pos1 = 0.0f, dist1 = 35.0f, level1 = 0.0f, pan1 = 0.0f;
        float pos2 = 55.0f, dist2 = 50.0f, level2 = -9.0f, pan2 = 45.0f;
        bool mic2On = false, micAlign = true, micFlip = false;
        float studioWidth = 100.0f, early = 0.0f;
        bool mic1On = true;
    };

    void prepare (double sampleRate, int numChannels, int maxBlockSize, const Settings& initial);
    void update (const Settings& settings, bool force) noexcept;
    void process (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples, bool active,
                  juce::AudioBuffer<float>* roomSend) noexcept;

    enum ParamIndex { pPos1, pDist1, pLevel1, pPan1, pPos2, pDist2, pLevel2, pPan2, pMic2On, pMicAlign,
                      pMicFlip, pStudioWidth, pEarly, pMic1On, numParams };

    const Ramp& param (int index) const noexcept { return params[index]; }

    // Per microphone: low shelf, peak, high shelf and the proximity effect (first order).
    static constexpr int numToneFilters = 4;

    // 1 while no microphone is on: the process chain fades the studio's input
    // back in by it, one value per sample.
    Ramp& studioOff() noexcept { return directGain; }
    const Ramp& studioOff() const noexcept { return directGain; }

    // Per sample of the last block: the room's level and the studio width it is mixed back with.
    const std::vector<float>& roomLevels() const noexcept { return roomLevelPerSample; }
    const std::vector<float>& roomWidths() const noexcept { return roomWidthPerSample; }

    // What the last process left: the room send written (also while the room is
    // off), or the block passed through untouched, so the send is the block itself.
    bool sendWritten() const noexcept { return wroteSend; }
    bool passedThrough() const noexcept { return leftUntouched; }

private:
    friend struct BrakmoorStudioProbe;

    // The coefficients each tone filter runs with. They glide to every new design
    // over the samples until the next one, so a microphone that moves changes its
    // tone smoothly instead of in steps that would click.
    struct Glide
    {
        double now[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };   // b0, b1, b2, a1, a2
        double step[5] {};
        int left = 0;
    };

    // The placement a microphone's tone filters were last designed for.
    struct DesignInputs
    {
        float position = 0.0f, pairPosition = 0.0f, neckBody = 0.0f, distanceTilt = 0.0f, distance = 0.0f,
              gradient = 0.0f;
        bool valid = false;

        bool operator== (const DesignInputs& other) const noexcept
        {
            return valid && other.valid && position == other.position && pairPosition == other.pairPosition
                   && neckBody == other.neckBody && distanceTilt == other.distanceTilt && distance == other.distance
                   && gradient == other.gradient;
        }
    };

    // What the rig's geometry was last worked out from.
    struct RigInputs
    {
        StereoRig::Technique technique;
        StereoRig::Microphone mic, mic2;
        float pos1, pos2, dist1, dist2;
        bool both, aligned;

        bool operator== (const RigInputs& other) const noexcept
        {
            return technique == other.technique && mic == other.mic && mic2 == other.mic2 && pos1 == other.pos1
                   && pos2 == other.pos2 && dist1 == other.dist1 && dist2 == other.dist2 && both == other.both
                   && aligned == other.aligned;
        }
    };

    struct RampValues;
    struct MovingRamps;
    struct SampleControls;
    struct MicrophoneControls;
    struct MixSums;

    StereoRig::Field rig;
    RigInputs rigInputs {};
    float levelDb[2] {}, levelGains[2] {};
    Ramp directGain;
    BrakmoorBiquad toneFilters[2][numToneFilters];
    juce::AudioBuffer<float> delayLines[2];
    float allpassState[2][2][2] {};   // [microphone][channel][x1, y1]
    int writeIndex[2] {};
    Ramp params[numParams];
    double sampleRate = 48000.0;
    double msStats[2] {};
    double msCoeff = 0.0;
    bool wasActive = false, hadTwoMics = false;
    bool wroteSend = false, leftUntouched = false;
    bool manualTechnique = true;
    std::vector<float> roomLevelPerSample, roomWidthPerSample;
    Glide glides[2][numToneFilters];
    DesignInputs designed[2];
    bool toneCold[2] { true, true };
    int numChannels = 2;
    // Spaced pairs: the mid's decorrelated copy and its high-pass, for the side.
    Decorrelator decorrelator;
    Ramp spreadFeed;
    float spreadLow[2] {};
    bool spreadLive = false;

    void clearMicrophone (int mic) noexcept;
    void clearSpread() noexcept;
    void aimGlide (int mic) noexcept;
    bool toneSettled (int mic) const noexcept;
    void runSamples (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples, bool twoMics,
                     juce::AudioBuffer<float>* roomSend) noexcept;

    void takeRamps (MovingRamps& moving, RampValues& values, int numMics) noexcept;
    SampleControls controlsFrom (const RampValues& ramps) noexcept;
    MicrophoneControls microphoneFrom (int mic, const RampValues& ramps, const SampleControls& controls,
                                       bool stereo) noexcept;
    void designTone (int mic, const SampleControls& controls, const MicrophoneControls& micControls) noexcept;
    void designProximity (BrakmoorBiquad& section, double gradient, double distance) const noexcept;
    void advanceGlides (int mic) noexcept;
    // The tone filters' memories while a run of samples goes through them,
    // held in locals so they need not go through memory every sample.
    using ToneLanes = double __attribute__ ((vector_size (2 * sizeof (double))));
    struct ToneMemory
    {
        ToneLanes s1[numToneFilters], s2[numToneFilters];
    };
    void loadToneMemory (int mic, ToneMemory& memory) const noexcept;
    void storeToneMemory (int mic, const ToneMemory& memory) noexcept;
    void runToneFilters (int mic, float (&frame)[2], ToneMemory& memory) noexcept;
    void blendAllpass (int mic, float (&frame)[2], const MicrophoneControls& micControls) noexcept;
    void delayAndWeighBands (int mic, int channels, float (&frame)[2], const MicrophoneControls& micControls,
                             float* const (&lines)[2][2]) noexcept;
    float regressSide (int mic, float mono, float midSide, float& mid) noexcept;
    void panIntoMix (int mic, const float (&frame)[2], float weighedMono, const MicrophoneControls& micControls,
                     float midSide, bool stereo, bool roomOn, MixSums& sums) const noexcept;
    void spreadPair (const SampleControls& controls, MixSums& sums) noexcept;
};

} // namespace corvantis
