#pragma once

#include "dsp/Biquad.h"
#include "dsp/EqualizerSection.h"
#include "dsp/M7Reverb.h"
#include "dsp/Pedals.h"
#include "dsp/QuadratureEnvelope.h"
#include "dsp/Ramp.h"
#include "dsp/SpectrumTap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace corvantis
{

// The effect block at the end of the chain: preamp, five-band equalizer,
// notch, spectrum tap, compressor with blend, doubler, pre-delayed reverb send
// and the M7 reverb return. It sees plain values only: the processor hands it
// the controls once per block.
class BrakmoorEffects
{
public:
    using Ramp = corvantis::Ramp;

    // The controls in their parameters' own units (Hz, dB, ms, %); the defaults
    // are the parameters' defaults.
    struct Settings
    {
        bool eqOn = false;
        float lowCut = 70.0f;
        float lowGain = 0.0f;
        float midGain = 0.0f;
        float midFreq = 900.0f;
        float midQ = 1.0f;
        float highGain = 0.0f;
        float bassFreq = 120.0f;
        float airFreq = 6000.0f;
        float presenceFreq = 3200.0f;
        float presenceGain = 0.0f;
        float presenceQ = 1.0f;

        bool notchOn = false;
        float notchFreq = 180.0f;
        float notchDepth = 12.0f;
        float notchQ = 10.0f;

        bool compOn = false;
        float threshold = -18.0f;
        float ratio = 3.0f;
        float attack = 15.0f;
        float release = 150.0f;
        float makeup = 0.0f;

        bool reverbOn = false;
        float reverbMix = 15.0f;
        float preDelay = 15.0f;
        float width = 100.0f;
        int reverbType = 0;   // 0 the small wooden room, 1 the plate
        float reverbLowCut = 150.0f;
        float reverbHighCut = 9000.0f;

        BrakmoorPedals::Settings pedals;
    };

    // Audio stopped. The ramps start at the initial settings; the reverb's
    // spaces are silent until their impulses are installed (getReverb().install).
    void prepare (double sampleRate, int maxBlock, int numChannels, const Settings& initial);
    // Before each process: the targets the ramps glide to.
    void update (const Settings& settings) noexcept;
    // Offline a reverb space that starts is primed at once; in real time over a few blocks.
    void setNonRealtime (bool offline) noexcept { nonRealtime = offline; }
    // In place; afterwards gainReduction holds the block's largest compressor reduction in dB.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& gainReduction) noexcept;

    // How long the block keeps sounding after its input stops, with these
    // settings: the filters' rings, the doubler's delays, the pre-delay and
    // the reverb's space. Any thread, once prepared.
    double tailSeconds (const Settings& settings) const noexcept;

    // Static gain computer of the compressor, in dB of reduction (exposed for tests and displays).
    static double reductionDb (double levelDb, double thresholdDb, double ratio) noexcept;
    // The makeup the compressor adds by itself: the reduction at a guitar's
    // typical detector level, so that switching it on keeps the loudness.
    static double automaticMakeupDb (double thresholdDb, double ratio) noexcept;

    BrakmoorM7& getReverb() noexcept { return reverb; }
    const BrakmoorM7& getReverb() const noexcept { return reverb; }

    // Read-backs for tests: an equalizer band (low cut, low shelf, mid, high shelf, mid 2) and the pre-delay line.
    const EqualizerSection& band (int index) const noexcept { return eqBands[index]; }
    int preDelayLength() const noexcept { return preDelayLine.getNumSamples(); }

    // Post-equalizer stereo frames for the equalizer display; written only while it listens.
    SpectrumTap tap { 32768 };

private:
    enum Index { eqOn, lowCut, lowGain, midGain, midFreq, midQ, highGain, bassFreq, airFreq, presenceFreq,
                 presenceGain, presenceQ, notchOn, notchFreq, notchDepth, notchQ, compOn, threshold, ratio,
                 attack, release, makeup, reverbOn, reverbMix, preDelay, numParams };

    void targets (const Settings& settings, float* values) const noexcept;
    float processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    // The stages of one chunk, in signal order.
    void equalize (float* const* io, int nc, int numSamples, bool eqActive, bool notchActive) noexcept;
    void runSections (int from, int to, int mixRamp, float* const* io, int nc, int numSamples) noexcept;
    EqualizerSection& section (int index) noexcept;
    bool sectionMoving (int index) const noexcept;
    void designSection (int index, bool next) noexcept;
    void feedTap (float* const* io, int nc, int numSamples) noexcept;
    double compress (float* const* io, int nc, int numSamples) noexcept;
    void sendToReverb (float* const* io, int nc, int numSamples, bool reverbActive) noexcept;
    void updateReturnFilters (float lowCutHz, float highCutHz) noexcept;
    void mixReturn (float* const* io, int nc, int numSamples) noexcept;
    void updateDetector (float attackMs, float releaseMs) noexcept;

    static constexpr int numBands = 5, numSections = numBands + 1;   // the equalizer's bands, then the notch
    static_assert (numSections == EqualizerBand::count, "a section for each of the display's bands");
    // Per section (in EqualizerBand's order, which gives its kind and gain's
    // sign) the ramps it is designed from; -1: a fixed Q, no gain.
    struct SectionControls
    {
        int frequency, q, gain;
    };
    static const SectionControls sectionControls[numSections];
    struct DesignedFor
    {
        float frequency, q, gain;
        bool valid;
    };

    Ramp ramps[numParams];
    bool eqWasActive = false;
    EqualizerSection eqBands[numBands];
    EqualizerSection notch;
    DesignedFor designedFor[numSections] {};
    bool notchWasActive = false;
    BrakmoorM7 reverb;
    BrakmoorPedals pedals;
    bool reverbRequested = false, nonRealtime = false;
    int reverbSpace = 0;
    Ramp returnLowCut, returnHighCut, returnWidth;
    double returnState[2][3] {};   // per channel: high-pass output, low-pass output, previous high-pass input
    juce::AudioBuffer<float> preDelayLine;
    juce::AudioBuffer<float> reverbInput;
    std::vector<float> wetLevels;
    std::vector<float> dryLevels;   // the dry signal's weight beside each wet level
    double sampleRate = 48000.0;
    QuadratureEnvelope detector;
    double smoothedReduction = 0.0;   // the compressor's reduction in dB, gliding at the attack and release times
    bool envelopeRests = false;   // the compressor was off: the detector starts again from the next block's peak
    float lastAttack = -1.0f, lastRelease = -1.0f, lastLowCut = -1.0f, lastHighCut = -1.0f;
    double attackCoeff = 0.0, releaseCoeff = 0.0, hpCoeff = 0.0, lpCoeff = 0.0;
    double lastNet = 0.0, netGain = 1.0;   // the compressor's last gain in dB and as a factor
    int gainSteps = 0;                     // small steps the factor has taken since its last exponential
    int preDelayIndex = 0;
    int numChannels = 2;
    int blockCapacity = 0;
};

} // namespace corvantis
