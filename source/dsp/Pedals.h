#pragma once

#include "dsp/Ramp.h"

#include "dsp/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvantis
{

// The PEDALS page: a preamp (odd and even drive terms, 900 Hz tilt tone,
// blend, output) and a doubler (two detuned, delayed voices). Also holds the
// ramp of the compressor's blend, which the effect block reads.
class BrakmoorPedals
{
public:
    // The controls in their parameters' own units (dB, %, ms, cents); the
    // defaults are the parameters' defaults.
    struct Settings
    {
        bool preampOn = false;
        float drive = 6.0f;
        float preampTone = 0.0f;
        float preampMix = 100.0f;
        float preampOutput = 0.0f;
        float compMix = 100.0f;
        bool doublerOn = false;
        float doubleAmount = 25.0f;
        float doubleTiming = 16.0f;
        float doubleDetune = 6.0f;
        float doubleWidth = 100.0f;
    };

    // Resets every memory and cache and sizes the work for blocks of up to
    // maxBlock; the ramps start at the initial settings.
    void prepare (double sampleRate, int maxBlock, const Settings& initial);
    // Once per block: the ramps' targets.
    void update (const Settings& settings) noexcept;

    // In place over numSamples frames of one or two channels; each advances its own ramps.
    void preamp (float* const* channels, int numChannels, int numSamples) noexcept;
    void doubler (float* const* channels, int numChannels, int numSamples) noexcept;

    Ramp& compMixRamp() noexcept { return ramps[compMix]; }

    // How long the doubler's voices keep sounding after the input stops.
    static double tailSeconds (const Settings& settings) noexcept;

    // Read-backs for tests.
    bool preampIsClear() const noexcept;
    int doublerLineLength() const noexcept { return doublerLine.getNumSamples(); }

private:
    enum Index { preampOn, drive, preampTone, preampMix, preampOutput, compMix,
                 doublerOn, doubleAmount, doubleTiming, doubleDetune, doubleWidth, numParams };

    static void targets (const Settings& settings, float* values) noexcept;
    void design (double driveDb, double tone, double output) noexcept;
    void shape (float* const* high, int channels, int from, int count, double mix) noexcept;
    void writeDoublerLine (float* const* channels, int numChannels, int numSamples) noexcept;
    // The doubler's steps: its voices' pitch steps from the detune, one frame
    // through the line and the voices, and a voice's tap d samples back.
    void retune (double detune) noexcept;
    void doublerFrame (float* const (&line)[2], float& left, float& right, bool stereo, double a, double dry, double T,
                       double W, const double* cosines) noexcept;
    float doublerTap (const float* data, double d) const noexcept;
    // Each voice's cos and sin (2 pi phase), turned by its phase step once a sample.
    struct VoicePhasor
    {
        double cosine[2] {}, sine[2] {}, turnCos[2] {}, turnSin[2] {};
        void start (const double (&phases)[2], const double (&steps)[2]) noexcept;
        void turn() noexcept;
    };

    // The preamp at 8 times the rate (4 times from 88.2 kHz, twice from
    // 176.4 kHz): drive, tone and blend between the oversampler's half-band
    // filters (no added latency).
    HalfBandOversampler oversampler;
    int oversampling = 8;
    bool oversamplerClear = false;
    juce::AudioBuffer<float> dryInput;
    std::vector<float> onValues, gainValues;   // the switch's and the output's values per sample of a block
    double preampState[2][3] {};   // per channel: previous input, even-term tracker, tone low-pass
    // The curve's 1 / (1 + k^2 x^2) of each channel's previous input, for the
    // knee k it was worked out with (negative: none): a run that starts where
    // the last one ended takes it as it was, so a block reads the same whether
    // it is shaped in one run or in many.
    float inverseCarried[2] {};
    double inverseKnee = -1.0;
    double dcCoeff = 0.0;
    double driveAmount = 0.32;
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
};

} // namespace corvantis
