#include "dsp/Studio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvantis
{

namespace
{
    // Every studio ramp glides over 40 ms, long enough not to click on a jump.
    constexpr double rampSeconds = 0.04;
    // The tone filters follow a moving microphone every 16 samples (0.3 ms at 48 kHz).
    constexpr int designInterval = 16;
    // The distance at which the microphone colours were taken: no distance tilt or gain there.
    constexpr float referenceDistance = 35.0f;
    // dB of high shelf per unit of distance tilt: a little duller far (-3.7 dB at 1 m), brighter close.
    constexpr double distanceBrightness = 2.0;
    // The distance tilt is 0 there and moves by 1 per 65 cm nearer or per 35 cm farther.
    constexpr float nearTiltSpan = 65.0f, farTiltSpan = 35.0f;
    // The shelves and the peak keep clear of Nyquist at low sample rates.
    constexpr double designFrequencyCap = 0.45;
    // Where placement changes an acoustic guitar's tone: body weight, box and presence.
    constexpr double lowShelfHz = 200.0, peakHz = 410.0, highShelfHz = 2800.0;
    // Shelves without overshoot, and a peak about an octave and a half wide.
    constexpr double shelfQ = 0.70710678, peakQ = 0.88;
    // The band split between the guitar's low (body) and high (top) radiating points.
    constexpr double bandSplitHz = 1050.0;
    // The delay lines hold 60 ms, more than the longest path difference at 100 cm.
    constexpr double delayLineSeconds = 0.06;
    // Mid/Side leakage statistics settle over 45 ms.
    constexpr double midSideSeconds = 0.045;
    // Keeps the regression defined while the mid is silent.
    constexpr double midSideFloor = 1e-12;
    // A level at or below the parameter's floor is silence.
    constexpr float levelFloorDb = -60.0f;
    // The room's return against the microphones at a given room amount: a
    // stereo field some 13 dB below them at 20 %, level with them near 100 %.
    constexpr float roomReturnGain = 1.5f;
    // Spaced pairs: from 2 cm apart the decorrelated mid enters the side,
    // fully from 12 cm, at this share of the mid above the corner frequency.
    constexpr float minimumSpacing = 2.0f, spreadOnset = 10.0f, spreadShare = 0.4f;
    constexpr double spreadFeedSeconds = 0.01;
    constexpr double speedOfSound = 34300.0;   // cm/s (the proximity effect's corners, the pair's spread)

    // Per microphone: how the neck + body voicing lifts its low shelf (G) and moves
    // its tone along the guitar (K); microphone 1 sits at the body, 2 at the neck.
    constexpr double voicingLift[2] = { 1.0 / 13.0, -0.2 };
    constexpr double voicingShift[2] = { 0.24, -0.72 };

    bool settledAt (const BrakmoorStudio::Ramp& r, float v) noexcept
    {
        return r.getCurrentValue() == v && r.getTargetValue() == v;
    }

    // std::fmax (x, 0) and std::fmin (x, 1) without the library call (a NaN gives the bound, as there).
    inline float atLeastZero (float x) noexcept { return x > 0.0f ? x : 0.0f; }
    inline float atMostOne (float x) noexcept { return x < 1.0f ? x : 1.0f; }

    // std::floor for delays of a few thousand samples at most, in a few instructions.
    inline float floorOf (float x) noexcept
    {
        const auto truncated = (float) (int) x;
        return truncated > x ? truncated - 1.0f : truncated;
    }

    float levelGain (float db) noexcept
    {
        return db > levelFloorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
}

// Every ramp's value for one sample.
struct BrakmoorStudio::RampValues
{
    float param[numParams];
    float midSide, pair, neckBody, spacing;
    float allpass[2], pairPosition[2], gradient[2];
    float gain[2][2], delay[2][2];   // [microphone][band]
};

// The ramps still on their way this block, each with where its values go; the
// others hold their target, which is what they would give every sample.
struct BrakmoorStudio::MovingRamps
{
    struct Entry
    {
        Ramp* ramp;
        float* value;
    };
    Entry entries[numParams + 4 + 2 * 7];
    int size = 0;

    void take (Ramp& ramp, float& value) noexcept
    {
        if (ramp.isSmoothing())
            entries[size++] = { &ramp, &value };
        else
            value = ramp.getTargetValue();
    }

    void advance() const noexcept
    {
        for (int i = 0; i < size; ++i)
            *entries[i].value = entries[i].ramp->getNextValue();
    }
};

// The controls every sample starts from, and what the room and width take from them.
struct BrakmoorStudio::SampleControls
{
    float value[numParams];
    float midSide, pair, neckBody;
    float monoPairGain;   // a pair summed onto one channel plays each microphone at half level
    float roomLevel;      // the room's own level from `early`
    float roomMix;        // what the process chain mixes the room back at
    float dryGain;        // the dry mix makes room for the room
    float spread;         // how much of the decorrelated mid goes into the side (0: none)
    float spreadCoeff;    // one-pole coefficient of the spread's high-pass
};

// One microphone's ramped geometry and the gains derived from it, for one sample.
struct BrakmoorStudio::MicrophoneControls
{
    float position, distance, level;
    float allpass, pairPosition;
    float distanceTilt;   // 0 at the reference distance
    float gradient;       // the pattern's pressure-gradient share (proximity effect)
    float lowGain, highGain;
    float delay[2];       // samples, per band
    float weight;         // on/off (and microphone 2's polarity) times level
    float panGain[2];     // per output channel
    float distanceGain, roomGain, allpassBlend;
};

// Both outputs' running sums over the microphones of one sample.
struct BrakmoorStudio::MixSums
{
    float main[2] { 0.0f, 0.0f };
    float room[2] { 0.0f, 0.0f };
    float mid = 0.0f;   // microphone 1's mono, the mid of Mid/Side
};

void BrakmoorStudio::prepare (double newSampleRate, int channels, int maxBlockSize, const Settings& initial)
{
    rig.sampleRate = newSampleRate;
    rig.splitCoeff = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * bandSplitHz / newSampleRate));
    for (auto& mic : rig.splitState)
        mic[0] = mic[1] = 0.0f;

    roomLevelPerSample.assign ((size_t) juce::jmax (1, maxBlockSize), 0.0f);
    roomWidthPerSample.assign ((size_t) juce::jmax (1, maxBlockSize), 100.0f);

    sampleRate = newSampleRate;
    msCoeff = 1.0 - std::exp (-1.0 / (midSideSeconds * newSampleRate));
    wasActive = hadTwoMics = false;
    msStats[0] = msStats[1] = 0.0;
    decorrelator.prepare (newSampleRate);
    spreadFeed.reset (newSampleRate, spreadFeedSeconds);
    clearSpread();

    // The accumulators and per-channel memories hold two channels.
    numChannels = juce::jlimit (1, 2, channels);
    const int length = (int) std::floor (delayLineSeconds * newSampleRate) + 4;
    for (int m = 0; m < 2; ++m)
    {
        delayLines[m].setSize (2 * numChannels, length);
        clearMicrophone (m);
    }

    update (initial, true);
}

void BrakmoorStudio::clearSpread() noexcept
{
    decorrelator.clear();
    spreadLow[0] = spreadLow[1] = 0.0f;
    spreadLive = false;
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
    designed[m].valid = false;
}

// Points each filter's glide at its new design; a filter starting from clear
// memories takes its design at once.
void BrakmoorStudio::aimGlide (int m) noexcept
{
    for (int k = 0; k < numToneFilters; ++k)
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

void BrakmoorStudio::update (const Settings& settings, bool force) noexcept
{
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

    const bool on1 = settings.mic1On, on2 = settings.mic2On;
    setRamp (directGain, ! on1 && ! on2 ? 1.0f : 0.0f);

    const bool both = on1 && on2;
    const bool aligned = ! both || settings.micAlign;
    manualTechnique = settings.technique == StereoRig::Technique::manual;

    // The same placement gives the rig the targets it already has: its geometry is not worked out again.
    const RigInputs placement { settings.technique, settings.mic, settings.mic2, settings.pos1, settings.pos2,
                                settings.dist1, settings.dist2, both, aligned };
    if (force || ! (placement == rigInputs))
    {
        rig.update (placement.technique, placement.mic, placement.mic2, placement.pos1, placement.pos2,
                    placement.dist1, placement.dist2, placement.both, placement.aligned, force);
        rigInputs = placement;
    }

    // A level that stays keeps its gain, without a pow per block.
    const float levelsDb[2] = { settings.level1, settings.level2 };
    for (int m = 0; m < 2; ++m)
    {
        if (force || levelsDb[m] != levelDb[m])
            levelGains[m] = levelGain (levelsDb[m]);
        levelDb[m] = levelsDb[m];
    }

    auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    const float values[numParams] = {
        settings.pos1, settings.dist1, levelGains[0], settings.pan1,
        settings.pos2, settings.dist2, levelGains[1], settings.pan2,
        flag (settings.mic2On), flag (settings.micAlign), flag (settings.micFlip),
        settings.studioWidth, settings.early, flag (settings.mic1On)
    };
    for (int i = 0; i < numParams; ++i)
        setRamp (params[i], values[i]);
}

void BrakmoorStudio::process (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples,
                              bool active, juce::AudioBuffer<float>* roomSend) noexcept
{
    wroteSend = leftUntouched = false;
    numSamples = juce::jmin (numSamples, (int) roomLevelPerSample.size(), mic1.getNumSamples());
    if (numSamples <= 0)
        return;

    if (! active)
        directGain.skip (numSamples);

    const bool twoMics = Ramps::running (params[pMic2On]);

    if (active)
    {
        const bool anyOn = Ramps::running (params[pMic1On]) || twoMics;
        // The send is written even while the room is off (early 0 leaves the mix
        // as it is), so the space can keep hearing it and start warm.
        const bool sendOn = anyOn && roomSend != nullptr && roomSend->getNumSamples() >= numSamples
                            && roomSend->getNumChannels() > 0;

        // The default single microphone is an exact identity: leave the block as it is.
        const bool passThrough = ! twoMics
                                 && settledAt (params[pMic1On], 1.0f)
                                 && manualTechnique
                                 && ! rig.gain[0][0].isSmoothing() && ! rig.gain[0][1].isSmoothing()
                                 && toneSettled (0)
                                 && settledAt (params[pPos1], 0.0f)
                                 && settledAt (params[pDist1], referenceDistance)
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
            wroteSend = sendOn;
            return;
        }

        leftUntouched = true;
    }

    // Idle: no audio is written, memories start clear next time, ramps keep moving.
    if (wasActive)
    {
        clearMicrophone (0);
        clearMicrophone (1);
        clearSpread();
    }
    wasActive = hadTwoMics = false;
    for (auto& p : params)
        p.skip (numSamples);
    rig.skip (numSamples);
    for (auto& mic : rig.splitState)
        mic[0] = mic[1] = 0.0f;
    msStats[0] = msStats[1] = 0.0;
}

// Stage: the parameter ramps. Only the microphones that run advance their geometry.
void BrakmoorStudio::takeRamps (MovingRamps& moving, RampValues& values, int numMics) noexcept
{
    for (int i = 0; i < numParams; ++i)
        moving.take (params[i], values.param[i]);
    moving.take (rig.midSide, values.midSide);
    moving.take (rig.pair, values.pair);
    moving.take (rig.neckBody, values.neckBody);
    moving.take (rig.spacing, values.spacing);
    for (int m = 0; m < numMics; ++m)
    {
        moving.take (rig.allpass[m], values.allpass[m]);
        moving.take (rig.pairPosition[m], values.pairPosition[m]);
        moving.take (rig.gradient[m], values.gradient[m]);
        for (int b = 0; b < 2; ++b)
        {
            moving.take (rig.gain[m][b], values.gain[m][b]);
            moving.take (rig.delay[m][b], values.delay[m][b]);
        }
    }
}

// Stage: the technique's matrix values and the room's level.
forcedinline BrakmoorStudio::SampleControls BrakmoorStudio::controlsFrom (const RampValues& ramps) noexcept
{
    SampleControls controls;
    float* v = controls.value;
    for (int i = 0; i < numParams; ++i)
        v[i] = ramps.param[i];

    controls.midSide = ramps.midSide;
    controls.pair = ramps.pair * v[pMic2On];
    controls.neckBody = ramps.neckBody;
    controls.monoPairGain = 1.0f - 0.5f * controls.pair;

    const float early = v[pEarly] / 100.0f;
    controls.roomLevel = roomReturnGain * early * (1.0f + 0.35f * (1.0f - early));
    controls.roomMix = atMostOne (v[pMic1On] + v[pMic2On]) * controls.roomLevel;
    controls.dryGain = std::sqrt (1.0f - 0.3f * controls.roomLevel * controls.roomLevel);

    // Spaced capsules hear the guitar apart above about c / 1.5 d, where
    // their spacing d holds most of a wavelength and the guitar's radiating
    // patches reach them in ever more different phases. Pairs whose arrivals
    // are not aligned are already parted up to the band split by their path
    // difference: theirs starts an octave higher.
    controls.spread = 0.0f;
    controls.spreadCoeff = 0.0f;
    if (ramps.spacing > minimumSpacing)
    {
        controls.spread = spreadShare * v[pMic2On] * atMostOne ((ramps.spacing - minimumSpacing) / spreadOnset);
        const double wavelengths = 0.75 + 0.75 * (double) v[pMicAlign];
        const double corner = juce::jmin (speedOfSound / (wavelengths * ramps.spacing), designFrequencyCap * sampleRate);
        controls.spreadCoeff = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * corner / sampleRate));
    }
    return controls;
}

// Stage: one microphone's geometry ramps, and its level, pan, distance and blend gains.
forcedinline BrakmoorStudio::MicrophoneControls BrakmoorStudio::microphoneFrom (int m, const RampValues& ramps,
                                                                                const SampleControls& controls,
                                                                                bool stereo) noexcept
{
    const float* v = controls.value;
    MicrophoneControls mic;
    mic.position = v[m == 0 ? pPos1 : pPos2];
    mic.distance = v[m == 0 ? pDist1 : pDist2];
    mic.level = v[m == 0 ? pLevel1 : pLevel2];
    const float pan = v[m == 0 ? pPan1 : pPan2];

    mic.allpass = ramps.allpass[m];
    mic.pairPosition = ramps.pairPosition[m];
    mic.gradient = ramps.gradient[m];
    mic.distanceTilt = (mic.distance - referenceDistance)
                       / (mic.distance < referenceDistance ? nearTiltSpan : farTiltSpan);

    mic.lowGain = ramps.gain[m][0];
    mic.highGain = ramps.gain[m][1];
    // Every delay fades out with microphone 2, so a single microphone is never delayed.
    mic.delay[0] = ramps.delay[m][0] * v[pMic2On];
    mic.delay[1] = ramps.delay[m][1] * v[pMic2On];

    const float on = m == 0 ? v[pMic1On] : (1.0f - 2.0f * v[pMicFlip]) * v[pMic2On];
    const double nb = (double) controls.neckBody;
    mic.weight = on * mic.level;
    mic.panGain[0] = stereo ? 1.0f - atLeastZero (pan / 100.0f) : controls.monoPairGain;
    mic.panGain[1] = 1.0f - atLeastZero (-pan / 100.0f);
    mic.distanceGain = (float) ((1.0 + 0.52 * voicingLift[m] * nb) / (1.0 + 0.52 * (double) mic.distanceTilt));
    mic.roomGain = 1.0f + 0.34f * mic.distanceTilt;
    mic.allpassBlend = atMostOne (-8.0f * mic.allpass);
    return mic;
}

// Stage: the tone filters' designs for the microphone's placement. A
// placement the filters already play, with every glide finished, would design
// the same coefficients and aim no glide: it is skipped.
void BrakmoorStudio::designTone (int m, const SampleControls& controls, const MicrophoneControls& mic) noexcept
{
    const DesignInputs inputs { mic.position, mic.pairPosition, controls.neckBody, mic.distanceTilt, mic.distance,
                                mic.gradient, true };
    if (! toneCold[m] && inputs == designed[m] && toneSettled (m))
        return;
    designed[m] = inputs;

    // Along the guitar: towards the neck less boom and box, more string;
    // towards the bridge a little less boom, more wood. Away from it the top
    // reaches the microphone a little duller, close in a little brighter.
    const double nb = (double) controls.neckBody;
    const double fsCap = designFrequencyCap * sampleRate;
    const double along = juce::jlimit (-1.0, 1.0, (double) mic.position / 100.0 - (double) mic.pairPosition);
    const double voicedAlong = along + voicingShift[m] * nb;
    const double lift = voicingLift[m] * nb;
    const double tilt = (double) mic.distanceTilt;
    auto& f = toneFilters[m];
    f[0].design (BrakmoorBiquad::lowShelf, sampleRate, std::fmin (lowShelfHz, fsCap), shelfQ,
                 5.5 * lift - 4.0 * std::abs (voicedAlong) - 1.5 * voicedAlong);
    f[1].design (BrakmoorBiquad::peaking, sampleRate, std::fmin (peakHz, fsCap), peakQ,
                 -5.0 * voicedAlong - 2.5 * std::abs (voicedAlong));
    f[2].design (BrakmoorBiquad::highShelf, sampleRate, std::fmin (highShelfHz, fsCap), shelfQ,
                 5.0 * lift - distanceBrightness * tilt + 3.2 * voicedAlong + 3.8 * std::abs (voicedAlong));
    designProximity (f[3], (double) mic.gradient, (double) mic.distance);
    aimGlide (m);
}

// The proximity effect against the reference distance, where the microphone
// colours were taken: a pressure-gradient share g at r centimetres answers a
// point source as 1 + g c / (j w r), so relative to the reference the bass
// follows (s + g c / r) / (s + g c / r0): up to r0 / r more below the corner
// g c / (2 pi r) (78 Hz for a cardioid at 35 cm, 273 Hz at 10 cm), nothing for
// an omnidirectional capsule. One first-order section, by the bilinear transform.
void BrakmoorStudio::designProximity (BrakmoorBiquad& section, double gradient, double distance) const noexcept
{
    if (gradient < 1e-6)
    {
        section.b0 = 1.0;
        section.b1 = section.b2 = section.a1 = section.a2 = 0.0;
        return;
    }
    const double at = gradient * speedOfSound / std::max (1.0, distance);
    const double reference = gradient * speedOfSound / (double) referenceDistance;
    const double K = 2.0 * sampleRate;
    section.b0 = (K + at) / (K + reference);
    section.b1 = (at - K) / (K + reference);
    section.a1 = (reference - K) / (K + reference);
    section.b2 = section.a2 = 0.0;
}

// Stage: one sample of each tone filter's coefficient glide.
forcedinline void BrakmoorStudio::advanceGlides (int m) noexcept
{
    for (int k = 0; k < numToneFilters; ++k)
    {
        auto& g = glides[m][k];
        if (g.left <= 0)
            continue;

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

void BrakmoorStudio::loadToneMemory (int m, ToneMemory& memory) const noexcept
{
    for (int k = 0; k < numToneFilters; ++k)
    {
        std::memcpy (&memory.s1[k], toneFilters[m][k].s1, sizeof (ToneLanes));
        std::memcpy (&memory.s2[k], toneFilters[m][k].s2, sizeof (ToneLanes));
    }
}

void BrakmoorStudio::storeToneMemory (int m, const ToneMemory& memory) noexcept
{
    for (int k = 0; k < numToneFilters; ++k)
    {
        std::memcpy (toneFilters[m][k].s1, &memory.s1[k], sizeof (ToneLanes));
        std::memcpy (toneFilters[m][k].s2, &memory.s2[k], sizeof (ToneLanes));
    }
}

// Stage: the tone filters in series, in transposed direct form II as
// BrakmoorBiquad::process, on the gliding coefficients; each stage's output is
// rounded to float before the next. Both channels run side by side in one
// two-lane vector, each lane with the same operations in the same order as the
// scalar form (a mono second channel stays silent).
forcedinline void BrakmoorStudio::runToneFilters (int m, float (&frame)[2], ToneMemory& memory) noexcept
{
    using Lanes = ToneLanes;
    using FloatLanes = float __attribute__ ((vector_size (2 * sizeof (float))));

    Lanes x = { (double) frame[0], (double) frame[1] };
    for (int k = 0; k < numToneFilters; ++k)
    {
        const double* q = glides[m][k].now;
        Lanes& s1 = memory.s1[k];
        Lanes& s2 = memory.s2[k];

        const Lanes y = q[0] * x + s1;
        s1 = q[1] * x - q[3] * y + s2;
        s2 = q[2] * x - q[4] * y;

        // Rounded as whole vectors: GCC 12 folds lane-by-lane double-float-double casts away.
        x = __builtin_convertvector (__builtin_convertvector (y, FloatLanes), Lanes);
    }
    frame[0] = (float) x[0];
    frame[1] = (float) x[1];
}

// Stage: the first-order allpass that turns a pair's path difference into
// phase, blended in by how far its coefficient is from 0.
forcedinline void BrakmoorStudio::blendAllpass (int m, float (&frame)[2], const MicrophoneControls& mic) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        auto& memory = allpassState[m][c];
        const float s = frame[c];
        const float y = mic.allpass * (s - memory[1]) + memory[0];
        memory[0] = s;
        memory[1] = y;
        frame[c] = s + (y - s) * mic.allpassBlend;
    }
}

// Stage: the band split, each band's delay (read with linear interpolation, a
// delay of 0 reads the sample just written) and gain, and the distance gain.
// lines holds the microphone's delay line per band and channel.
forcedinline void BrakmoorStudio::delayAndWeighBands (int m, int channels, float (&frame)[2], const MicrophoneControls& mic,
                                                      float* const (&lines)[2][2]) noexcept
{
    float bands[2][2];   // [band][channel]
    for (int c = 0; c < 2; ++c)
    {
        float& lowPass = rig.splitState[m][c];
        lowPass = lowPass + rig.splitCoeff * (frame[c] - lowPass);
        bands[0][c] = lowPass;
        bands[1][c] = frame[c] - lowPass;
    }

    const int length = delayLines[m].getNumSamples();
    const int write = writeIndex[m];
    float delayed[2][2];
    for (int b = 0; b < 2; ++b)
    {
        for (int c = 0; c < channels; ++c)
            lines[b][c][write] = bands[b][c];

        // No delay reads the sample just written; the interpolation would add exactly nothing.
        const float delay = mic.delay[b];
        if (delay == 0.0f)
        {
            for (int c = 0; c < 2; ++c)
                delayed[b][c] = bands[b][c];
            continue;
        }

        // Both channels read at the same place.
        const float whole = floorOf (delay);
        const float fraction = delay - whole;
        const int wholeSamples = juce::jlimit (0, length - 2, (int) whole);
        int newer = write - wholeSamples;
        if (newer < 0)
            newer += length;
        const int older = (newer == 0 ? length : newer) - 1;
        for (int c = 0; c < 2; ++c)
        {
            const float* line = lines[b][c];
            delayed[b][c] = c < channels ? line[newer] + (line[older] - line[newer]) * fraction : 0.0f;
        }
    }

    for (int c = 0; c < 2; ++c)
        frame[c] = (delayed[0][c] * mic.lowGain + delayed[1][c] * mic.highGain) * mic.distanceGain;
}

// Stage: Mid/Side leakage removal. Microphone 1 is the mid; microphone 2's
// side is regressed against it, so what the two share stays centred.
forcedinline float BrakmoorStudio::regressSide (int m, float mono, float midSide, float& mid) noexcept
{
    if (m == 0)
    {
        mid = midSide > 0.0f ? mono : 0.0f;
        return mono;
    }
    if (midSide > 0.0f)
    {
        msStats[0] += msCoeff * ((double) mid * mid - msStats[0]);
        msStats[1] += msCoeff * ((double) mid * mono - msStats[1]);
        const double ratio = juce::jlimit (-1.0, 1.0, msStats[1] / (msStats[0] + midSideFloor));
        mono = (float) (mono - ratio * mid);
    }
    return mono;
}

// Panning into the mix and the room send, each term blended from ordinary
// panning (U) to Mid/Side (S, E) by ms: microphone 1 is the mid, microphone 2
// the side, and the room hears the mid only. P is the microphone's weighed mono.
forcedinline void BrakmoorStudio::panIntoMix (int m, const float (&o)[2], float P, const MicrophoneControls& mic, float ms,
                                 bool stereo, bool roomOn, MixSums& sums) const noexcept
{
    {
        const float U = o[0] * mic.weight * mic.panGain[0];
        const float S = (m == 1 && ! stereo) ? 0.0f : P;
        sums.main[0] += U + (S - U) * ms;
        if (roomOn)
        {
            const float E = m == 0 ? P : 0.0f;
            sums.room[0] += (U + (E - U) * ms) * mic.roomGain;
        }
    }

    if (stereo)
    {
        const float U = o[1] * mic.weight * mic.panGain[1];
        const float S1 = m == 0 ? P : -P;
        sums.main[1] += U + (S1 - U) * ms;
        if (roomOn)
        {
            const float E = m == 0 ? P : 0.0f;
            sums.room[1] += (U + (E - U) * ms) * mic.roomGain;
        }
    }
}

// Spaced microphones apart, by the decorrelated, high-passed mid in the side;
// the sum (the mono fold-down) stays as it is.
forcedinline void BrakmoorStudio::spreadPair (const SampleControls& controls, MixSums& sums) noexcept
{
    // Started from silence, the decorrelator hears the mid fade in, so its
    // echoes cannot start with a step.
    if (! spreadLive)
    {
        spreadFeed.setCurrentAndTargetValue (0.0f);
        spreadFeed.setTargetValue (1.0f);
    }
    const float mid = (sums.main[0] + sums.main[1]) * 0.5f;
    // Two one-pole high-passes: the spread rises by 12 dB an octave up to the corner.
    float apart = decorrelator.process (mid * spreadFeed.getNextValue());
    for (auto& low : spreadLow)
    {
        low += controls.spreadCoeff * (apart - low);
        apart -= low;
    }
    const float side = controls.spread * apart;
    sums.main[0] += side;
    sums.main[1] -= side;
    spreadLive = true;
}

void BrakmoorStudio::runSamples (juce::AudioBuffer<float>& mic1, juce::AudioBuffer<float>& mic2, int numSamples,
                                 bool twoMics, juce::AudioBuffer<float>* roomSend) noexcept
{
    const int channels = juce::jmin (numChannels, mic1.getNumChannels());
    const bool stereo = channels == 2;
    const bool roomOn = roomSend != nullptr;
    const int numMics = twoMics && mic2.getNumChannels() >= channels && mic2.getNumSamples() >= numSamples ? 2 : 1;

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
    float* roomLevels = roomLevelPerSample.data();
    float* roomWidths = roomWidthPerSample.data();

    // Per microphone, band and channel; a mono output's second channel reads nothing.
    float* lines[2][2][2] {};
    for (int m = 0; m < numMics; ++m)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < channels; ++c)
                lines[m][b][c] = delayLines[m].getWritePointer (b * numChannels + c);

    // With every ramp at its target, each sample would take the same controls:
    // they are worked out once.
    RampValues ramps;
    MovingRamps movingRamps;
    takeRamps (movingRamps, ramps, numMics);
    const bool moving = movingRamps.size > 0 || ! Ramps::heldShortcuts();
    SampleControls controls;
    MicrophoneControls microphones[2];
    if (! moving)
    {
        controls = controlsFrom (ramps);
        for (int m = 0; m < numMics; ++m)
            microphones[m] = microphoneFrom (m, ramps, controls, stereo);
    }

    ToneMemory tone[2];
    for (int m = 0; m < numMics; ++m)
        loadToneMemory (m, tone[m]);

    for (int h = 0; h < numSamples; ++h)
    {
        if (moving)
        {
            movingRamps.advance();
            controls = controlsFrom (ramps);
        }
        const float ms = controls.midSide;
        const float width = controls.value[pStudioWidth];
        if (ms == 0.0f)
            msStats[0] = msStats[1] = 0.0;

        MixSums sums;
        for (int m = 0; m < numMics; ++m)
        {
            auto& mic = microphones[m];
            if (moving)
                mic = microphoneFrom (m, ramps, controls, stereo);
            if (h % designInterval == 0)
                designTone (m, controls, mic);
            advanceGlides (m);

            float o[2] = { in[m][0][h], stereo ? in[m][1][h] : 0.0f };
            runToneFilters (m, o, tone[m]);
            blendAllpass (m, o, mic);
            delayAndWeighBands (m, channels, o, mic, lines[m]);
            if (++writeIndex[m] == delayLines[m].getNumSamples())
                writeIndex[m] = 0;

            const float mono = regressSide (m, stereo ? (o[0] + o[1]) / 2.0f : o[0], ms, sums.mid);
            panIntoMix (m, o, mono * mic.weight, mic, ms, stereo, roomOn, sums);
        }

        if (stereo && (controls.spread > 0.0f || spreadLive))
            spreadPair (controls, sums);

        // Stage: the room's level (the dry mix makes room for it) and width.
        roomWidths[h] = width;
        if (roomOn)
        {
            roomLevels[h] = controls.roomMix;
            for (int c = 0; c < channels; ++c)
            {
                sums.main[c] *= controls.dryGain;
                if (send[c] != nullptr)
                    send[c][h] = sums.room[c];
            }
        }
        else
        {
            roomLevels[h] = 0.0f;
        }

        // Stage: the output width (the room send is not widened here).
        if (stereo && width != 100.0f)
        {
            const float mid = (sums.main[0] + sums.main[1]) / 2.0f;
            const float side = (sums.main[0] - sums.main[1]) / 2.0f * width / 100.0f;
            sums.main[0] = mid + side;
            sums.main[1] = mid - side;
        }

        for (int c = 0; c < channels; ++c)
            out[c][h] = sums.main[c];
    }

    for (int m = 0; m < numMics; ++m)
        storeToneMemory (m, tone[m]);

    // The pair has closed up or lost its second microphone: the side starts from silence next time.
    if (spreadLive && controls.spread == 0.0f && ! rig.spacing.isSmoothing() && ! params[pMic2On].isSmoothing())
        clearSpread();
}

} // namespace corvantis
