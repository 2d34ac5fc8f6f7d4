#include "dsp/Effects.h"
#include "dsp/RingWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvantis
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    constexpr double rampSeconds = 0.05;          // every control glides over 50 ms, switches included
    constexpr double fixedQ = 0.70710678;         // the low cut and the shelves keep a Butterworth slope
    constexpr double preDelaySeconds = 0.11;      // the longest pre-delay, 100 ms, with room for interpolation
    constexpr int preDelaySpare = 4;              // samples past the longest pre-delay
    constexpr double levelFloorDb = -120.0;       // the detector's level below this reads as this
    constexpr double silentDb = -100.0;           // a compressor gain at or below this is silence
    constexpr double halfKneeDb = 3.0;            // the compressor's soft knee spans 6 dB around the threshold
    constexpr double kneeMargin = 1e-9;           // keeps the linear bound under the knee well clear of rounding
    constexpr double restingReductionDb = 1e-6;   // a reduction gliding back to 0 lands there from below this
    constexpr double dbToLog = 0.11512925464970229;   // ln (10) / 20: a gain in dB as an exponent
    constexpr double returnTopFraction = 0.45;    // the return's high cut stays clear of the Nyquist frequency
    // A guitar's typical compressor detector level (a take peaking around
    // -6 dBFS): the reduction the gain computer gives it is made up.
    constexpr double makeupReferenceDb = -14.8;

    // The reverb's dry / wet blend at wet share w, at constant power: the
    // return is as loud as its send and uncorrelated with the dry signal, so
    // (1 - w) and w are both raised by 1 / sqrt ((1 - w)^2 + w^2) and switching
    // the reverb on keeps the loudness.
    void blendAtConstantPower (float w, float& dry, float& wet) noexcept
    {
        const float g = 1.0f / std::sqrt ((1.0f - w) * (1.0f - w) + w * w);
        dry = (1.0f - w) * g;
        wet = w * g;
    }


    // Both channels side by side: each lane does exactly the one-channel
    // arithmetic, so the results are the same bits.
    typedef double Pair __attribute__ ((vector_size (16)));
    typedef float FloatPair __attribute__ ((vector_size (8)));

    // 20 log10 (level) of a level from 1e-30 up, to 1e-9 dB: ln of the
    // mantissa m (brought within [0.707, 1.414)) as 2 atanh ((m - 1) / (m + 1)),
    // the series to its 11th power. Plain arithmetic, so every machine gives the same.
    inline double decibelsOf (double level) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &level, sizeof bits);
        int exponent = (int) ((bits >> 52) & 0x7ff) - 1023;
        bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;   // the mantissa in [1, 2)
        double m;
        std::memcpy (&m, &bits, sizeof m);
        if (m > 1.4142135623730951)
        {
            m *= 0.5;
            ++exponent;
        }
        const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
        const double ln = 0.6931471805599453 * exponent
                          + 2.0 * t * (1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 / 11.0)))));
        return ln / dbToLog;
    }

    // e^u for a small step u (|u| < 0.03, under a quarter of a dB), to 1e-12.
    inline double smallExp (double u) noexcept
    {
        return 1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u / 120.0))));
    }

    // Rounded to float as it enters the next section (as whole vectors: GCC
    // folds lane-by-lane double-float-double casts away).
    inline Pair roundedToFloat (Pair x) noexcept
    {
        return __builtin_convertvector (__builtin_convertvector (x, FloatPair), Pair);
    }
}

double BrakmoorEffects::reductionDb (double levelDb, double thresholdDb, double ratio) noexcept
{
    const double over = levelDb - thresholdDb;
    const double r = 1.0 - 1.0 / ratio;

    if (over <= -halfKneeDb)
        return 0.0;
    if (over < halfKneeDb)
        return (over + halfKneeDb) * (over + halfKneeDb) * r / (4.0 * halfKneeDb);
    return over * r;
}

double BrakmoorEffects::automaticMakeupDb (double thresholdDb, double ratio) noexcept
{
    return reductionDb (makeupReferenceDb, thresholdDb, ratio);
}

double BrakmoorEffects::tailSeconds (const Settings& s) const noexcept
{
    // A section whose poles have quality q at f rings to -90 dB in
    // ln (10^4.5) * 2 q / (2 pi f) seconds; a peak's poles have the Q times its gain.
    const auto ring = [] (double frequency, double q) { return 3.3 * q / juce::jmax (10.0, frequency); };
    const auto peakQ = [] (double q, double gainDb) { return q * std::pow (10.0, gainDb / 40.0); };

    double tail = 0.0;
    if (s.eqOn)
        tail += ring (s.lowCut, fixedQ) + ring (s.bassFreq, fixedQ) + ring (s.midFreq, peakQ (s.midQ, s.midGain))
                + ring (s.airFreq, fixedQ) + ring (s.presenceFreq, peakQ (s.presenceQ, s.presenceGain));
    if (s.notchOn)
        tail += ring (s.notchFreq, peakQ (s.notchQ, -s.notchDepth));
    tail += BrakmoorPedals::tailSeconds (s.pedals);
    if (s.reverbOn && s.reverbMix > 0.0f)
        tail += 0.001 * s.preDelay + reverb.tailSeconds (s.reverbType <= 0 ? 0 : 1);
    return tail;
}

void BrakmoorEffects::targets (const Settings& s, float* v) const noexcept
{
    v[eqOn] = s.eqOn ? 1.0f : 0.0f;
    v[lowCut] = s.lowCut;
    v[lowGain] = s.lowGain;
    v[midGain] = s.midGain;
    v[midFreq] = s.midFreq;
    v[midQ] = s.midQ;
    v[highGain] = s.highGain;
    v[bassFreq] = s.bassFreq;
    v[airFreq] = s.airFreq;
    v[presenceFreq] = s.presenceFreq;
    v[presenceGain] = s.presenceGain;
    v[presenceQ] = s.presenceQ;
    v[notchOn] = s.notchOn ? 1.0f : 0.0f;
    v[notchFreq] = s.notchFreq;
    v[notchDepth] = s.notchDepth;
    v[notchQ] = s.notchQ;
    v[compOn] = s.compOn ? 1.0f : 0.0f;
    v[threshold] = s.threshold;
    v[ratio] = s.ratio;
    v[attack] = s.attack;
    v[release] = s.release;
    v[makeup] = s.makeup;
    v[reverbOn] = s.reverbOn ? 1.0f : 0.0f;
    v[reverbMix] = s.reverbMix;

    // The pre-delay settles on a whole number of samples: a fractional delay read
    // by linear interpolation is a low-pass (-7.6 dB at 16 kHz for half a sample
    // at 44.1 kHz), which would make the reverb duller at some rates than at others.
    const double samplesPerMs = 0.001 * sampleRate;
    v[preDelay] = (float) (std::round (s.preDelay * samplesPerMs) / samplesPerMs);
}

void BrakmoorEffects::prepare (double newSampleRate, int maxBlock, int channels, const Settings& initial)
{
    sampleRate = newSampleRate;
    numChannels = juce::jlimit (1, 2, channels);
    blockCapacity = juce::jmax (1, maxBlock);

    pedals.prepare (sampleRate, blockCapacity, initial.pedals);
    detector.prepare (sampleRate);
    smoothedReduction = 0.0;
    envelopeRests = false;
    preDelayIndex = 0;
    reverb.prepare (sampleRate, blockCapacity, numChannels);

    for (auto& channel : returnState)
        channel[0] = channel[1] = channel[2] = 0.0;

    reverbRequested = initial.reverbOn && initial.reverbMix > 0.0f;
    reverbSpace = initial.reverbType <= 0 ? 0 : 1;

    const int rampSamples = (int) std::floor (rampSeconds * sampleRate);
    returnLowCut.reset (rampSamples);
    returnHighCut.reset (rampSamples);
    returnWidth.reset (rampSamples);
    returnLowCut.setCurrentAndTargetValue (initial.reverbLowCut);
    returnHighCut.setCurrentAndTargetValue (initial.reverbHighCut);
    returnWidth.setCurrentAndTargetValue (initial.width * 0.01f);
    lastLowCut = lastHighCut = -1.0f;
    lastAttack = lastRelease = -1.0f;
    lastNet = 0.0;
    netGain = 1.0;
    gainSteps = 0;

    notch.clear();
    for (auto& band : eqBands)
        band.clear();
    for (auto& designed : designedFor)
        designed.valid = false;

    float values[numParams];
    targets (initial, values);
    for (int i = 0; i < numParams; ++i)
    {
        ramps[i].reset (rampSamples);
        ramps[i].setCurrentAndTargetValue (values[i]);
    }

    eqWasActive = Ramps::running (ramps[eqOn]);
    notchWasActive = Ramps::running (ramps[notchOn]);

    reverbInput.setSize (numChannels, blockCapacity);
    reverbInput.clear();
    preDelayLine.setSize (numChannels, (int) std::floor (preDelaySeconds * sampleRate) + preDelaySpare);
    preDelayLine.clear();
    wetLevels.assign ((size_t) blockCapacity, 0.0f);
    dryLevels.assign ((size_t) blockCapacity, 1.0f);
}

void BrakmoorEffects::update (const Settings& settings) noexcept
{
    float values[numParams];
    targets (settings, values);
    for (int i = 0; i < numParams; ++i)
        if (i != reverbOn)   // the reverb fades in once its space is primed (processChunk)
            ramps[i].setTargetValue (values[i]);

    reverbRequested = settings.reverbOn && settings.reverbMix > 0.0f;
    reverbSpace = settings.reverbType <= 0 ? 0 : 1;
    returnLowCut.setTargetValue (settings.reverbLowCut);
    returnHighCut.setTargetValue (settings.reverbHighCut);
    returnWidth.setTargetValue (settings.width * 0.01f);

    pedals.update (settings.pedals);
}

void BrakmoorEffects::process (juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& gainReduction) noexcept
{
    const int capacity = juce::jmin (blockCapacity, juce::jmin ((int) wetLevels.size(), (int) dryLevels.size()),
                                     reverbInput.getNumSamples());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    // The process chain never passes more than the prepared block; longer calls run in pieces.
    float largest = 0.0f;
    for (int start = 0; start < numSamples && capacity > 0; start += capacity)
        largest = juce::jmax (largest, processChunk (buffer, start, juce::jmin (capacity, numSamples - start)));

    gainReduction.exchange (largest);
}

float BrakmoorEffects::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const int nc = juce::jmin (numChannels, buffer.getNumChannels(), 2);
    if (nc <= 0)
        return 0.0f;

    float* io[2] {};
    for (int c = 0; c < nc; ++c)
        io[c] = buffer.getWritePointer (c, start);

    // The reverb's space plays while wanted and while its return fades out;
    // switched on, the return fades in once the space has been primed.
    const bool audible = Ramps::running (ramps[reverbOn]) && Ramps::running (ramps[reverbMix]);
    reverb.select (reverbRequested || audible ? reverbSpace : -1, nonRealtime);
    ramps[reverbOn].setTargetValue (reverbRequested && reverb.isPlaying() ? 1.0f : 0.0f);
    const bool reverbActive = Ramps::running (ramps[reverbOn]) && Ramps::running (ramps[reverbMix]);

    // A section that has faded out starts from silence when it comes back.
    const bool eqActive = Ramps::running (ramps[eqOn]);
    if (! eqActive && eqWasActive)
        for (auto& band : eqBands)
            band.clear();
    eqWasActive = eqActive;

    const bool notchActive = Ramps::running (ramps[notchOn]);
    if (! notchActive && notchWasActive)
        notch.clear();
    notchWasActive = notchActive;

    pedals.preamp (io, nc, numSamples);
    equalize (io, nc, numSamples, eqActive, notchActive);
    feedTap (io, nc, numSamples);
    const double largest = compress (io, nc, numSamples);
    pedals.doubler (io, nc, numSamples);
    sendToReverb (io, nc, numSamples, reverbActive);

    reverb.process (reverbInput, numSamples);

    if (reverbActive)
    {
        mixReturn (io, nc, numSamples);
    }
    else
    {
        returnLowCut.skip (numSamples);
        returnHighCut.skip (numSamples);
        returnWidth.skip (numSamples);
        for (auto& channel : returnState)
            channel[0] = channel[1] = channel[2] = 0.0;
    }

    return (float) largest;
}

// The ramps each section is designed from, in EqualizerBand's order (the
// display's): the equalizer's five bands in processing order, then the notch.
const BrakmoorEffects::SectionControls BrakmoorEffects::sectionControls[numSections] = {
    { lowCut, -1, -1 },
    { bassFreq, -1, lowGain },
    { midFreq, midQ, midGain },
    { airFreq, -1, highGain },
    { presenceFreq, presenceQ, presenceGain },
    { notchFreq, notchQ, notchDepth },
};

EqualizerSection& BrakmoorEffects::section (int index) noexcept
{
    return index < numBands ? eqBands[index] : notch;
}

bool BrakmoorEffects::sectionMoving (int index) const noexcept
{
    const auto& c = sectionControls[index];
    return ramps[c.frequency].isSmoothing() || (c.q >= 0 && ramps[c.q].isSmoothing())
           || (c.gain >= 0 && ramps[c.gain].isSmoothing());
}

// The section's design from its ramps' next values (moving) or their targets (held).
void BrakmoorEffects::designSection (int index, bool next) noexcept
{
    const auto& c = sectionControls[index];
    auto value = [this, next] (int ramp) { return next ? ramps[ramp].getNextValue() : ramps[ramp].getTargetValue(); };
    const float f = value (c.frequency);
    const float q = c.q >= 0 ? value (c.q) : (float) fixedQ;
    const float g = c.gain >= 0 ? (float) EqualizerBand::gainSigns[index] * value (c.gain) : 0.0f;

    auto& designed = designedFor[index];
    if (! next && designed.valid && designed.frequency == f && designed.q == q && designed.gain == g)
        return;
    designed = { f, q, g, ! next };
    section (index).coefficients = EqualizerSection::design (EqualizerBand::kinds[index], sampleRate, f, q, g);
}

// The sections from..to - 1 on every channel, mixed in by their switch's ramp.
// A held design runs as it is; a moving one is designed again every sample
// from its controls' ramps, which the state-variable form takes without a click.
void BrakmoorEffects::runSections (int from, int to, int mixRamp, float* const* io, int nc, int numSamples) noexcept
{
    int moving[numSections];
    int numMoving = 0;
    for (int s = from; s < to; ++s)
    {
        if (sectionMoving (s) || ! Ramps::heldShortcuts())
            moving[numMoving++] = s;
        else
            designSection (s, false);
    }

    // Coefficients and memories in locals for the run.
    EqualizerSection::Coefficients c[numSections];
    Pair s1[numSections], s2[numSections];
    for (int s = from; s < to; ++s)
    {
        auto& section = this->section (s);
        c[s] = section.coefficients;
        s1[s] = Pair { section.ic1[0], section.ic1[1] };
        s2[s] = Pair { section.ic2[0], section.ic2[1] };
    }

    float* right = io[nc > 1 ? 1 : 0];
    for (int m = 0; m < numSamples; ++m)
    {
        for (int i = 0; i < numMoving; ++i)
        {
            designSection (moving[i], true);
            c[moving[i]] = section (moving[i]).coefficients;
        }

        const float mix = ramps[mixRamp].getNextValue();
        Pair x = { (double) io[0][m], (double) right[m] };
        for (int s = from; s < to; ++s)
            x = roundedToFloat (EqualizerSection::step (c[s], x, s1[s], s2[s]));

        io[0][m] = io[0][m] + ((float) x[0] - io[0][m]) * mix;
        if (nc > 1)
            right[m] = right[m] + ((float) x[1] - right[m]) * mix;
    }

    for (int s = from; s < to; ++s)
    {
        auto& section = this->section (s);
        section.ic1[0] = s1[s][0];
        section.ic1[1] = s1[s][1];
        section.ic2[0] = s2[s][0];
        section.ic2[1] = s2[s][1];
        if (nc == 1)
            section.ic1[1] = section.ic2[1] = 0.0;   // a mono block's second lane carries nothing
    }
}

void BrakmoorEffects::equalize (float* const* io, int nc, int numSamples, bool eqActive, bool notchActive) noexcept
{
    if (eqActive)
        runSections (0, numBands, eqOn, io, nc, numSamples);
    else
        for (int i = eqOn; i <= presenceQ; ++i)
            Ramps::advance (ramps[i], numSamples);

    if (notchActive)
        runSections (numBands, numSections, notchOn, io, nc, numSamples);
    else
        for (int i = notchOn; i <= notchQ; ++i)
            Ramps::advance (ramps[i], numSamples);
}

void BrakmoorEffects::feedTap (float* const* io, int nc, int numSamples) noexcept
{
    tap.prepareToWrite (numSamples);
    const int granted = std::min (tap.granted(), numSamples);
    const float* last = io[nc > 1 ? 1 : 0];
    for (int m = 0; m < granted; ++m)
        tap.store (m, io[0][m], last[m]);
    tap.finishedWrite();
}

void BrakmoorEffects::updateDetector (float attackMs, float releaseMs) noexcept
{
    if (attackMs != lastAttack)
    {
        lastAttack = attackMs;
        attackCoeff = std::exp (-1.0 / (attackMs * 0.001 * sampleRate));
    }
    if (releaseMs != lastRelease)
    {
        lastRelease = releaseMs;
        releaseCoeff = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));
    }
}

double BrakmoorEffects::compress (float* const* io, int nc, int numSamples) noexcept
{
    auto& compMix = pedals.compMixRamp();

    if (Ramps::heldAtZero (ramps[compOn]))
    {
        // Off: gain 1 and no blend, so the signal passes as it is, and the
        // detector rests; switching on starts it from that block's peak.
        envelopeRests = true;
        for (int i : { (int) attack, (int) release, (int) threshold, (int) ratio, (int) makeup })
            Ramps::advance (ramps[i], numSamples);
        Ramps::advance (compMix, numSamples);
        return 0.0;
    }

    double largest = 0.0;

    if (envelopeRests)
    {
        // Coming back on: the reduction the detector would have settled on for
        // a steady sine of the block's peak, so the fade-in already carries it.
        float peak = 0.0f;
        for (int c = 0; c < nc; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (io[c], numSamples);
            peak = juce::jmax (peak, -range.getStart(), range.getEnd());
        }
        detector.reset();
        const double level = peak > 0.0f ? juce::jmax (levelFloorDb, 20.0 * std::log10 ((double) peak)) : levelFloorDb;
        smoothedReduction = reductionDb (level, ramps[threshold].getCurrentValue(), ramps[ratio].getCurrentValue());
        envelopeRests = false;
    }

    // One sample: the level (the louder channel's quadrature envelope), the
    // static curve's reduction, and that reduction glided in dB at the attack
    // or release time, so 63 % of a step takes the labelled time. Below
    // `quiet` the level is certainly under the knee: no reduction, no log.
    auto sample = [&] (int m, float on, float thresholdDb, float ratioValue, double madeUpDb, float mix, double quiet) noexcept
    {
        // The sample itself may be larger while the envelope still catches up
        // with an onset (never in a steady sine): a step is heard at once.
        const float left = io[0][m], right = io[nc > 1 ? 1 : 0][m];
        const auto envelope = detector.process (QuadratureEnvelope::Pair { (double) left, (double) right });
        const double level = juce::jmax (envelope[0], envelope[1], (double) std::abs (left), (double) std::abs (right));

        double target = 0.0;
        if (! (level < quiet))
            target = reductionDb (level > 1e-30 ? juce::jmax (levelFloorDb, decibelsOf (level)) : levelFloorDb,
                                  thresholdDb, ratioValue);

        const double k = target > smoothedReduction ? attackCoeff : releaseCoeff;
        smoothedReduction = k * smoothedReduction + (1.0 - k) * target;
        if (target == 0.0 && smoothedReduction < restingReductionDb)
            smoothedReduction = 0.0;   // settled: the gain holds still again

        double gain = 1.0;
        if (on > 0.0f)
        {
            largest = juce::jmax (largest, (double) on * smoothedReduction);
            const double net = madeUpDb - smoothedReduction;
            if (net != lastNet)
            {
                // A small step of the gain in dB multiplies the factor by
                // its own e^u; every 64th step and any larger one take the exponential afresh.
                const double step = (net - lastNet) * dbToLog;
                if (net <= silentDb)
                    netGain = 0.0;
                else if (netGain > 0.0 && std::abs (step) < 0.03 && ++gainSteps < 64)
                    netGain *= smallExp (step);
                else
                {
                    netGain = std::exp (net * dbToLog);
                    gainSteps = 0;
                }
                lastNet = net;
            }
            gain = netGain;
        }

        for (int c = 0; c < nc; ++c)
        {
            const float x = io[c][m];
            io[c][m] = x + (float) (x * gain - x) * mix;
        }
    };

    bool moving = compMix.isSmoothing();
    for (int i : { (int) attack, (int) release, (int) compOn, (int) threshold, (int) ratio, (int) makeup })
        moving = moving || ramps[i].isSmoothing();

    if (! moving && Ramps::heldShortcuts())
    {
        // Held controls: the coefficients, the blend and the knee's bound hold for the block.
        updateDetector (ramps[attack].getTargetValue(), ramps[release].getTargetValue());
        const float on = ramps[compOn].getTargetValue();
        const float thresholdDb = ramps[threshold].getTargetValue();
        const float mix = on * compMix.getTargetValue() / 100.0f;
        const double quiet = std::pow (10.0, (thresholdDb - halfKneeDb) / 20.0) * (1.0 - kneeMargin);
        const float ratioValue = ramps[ratio].getTargetValue();
        const double madeUpDb = ramps[makeup].getTargetValue() + automaticMakeupDb (thresholdDb, ratioValue);
        for (int m = 0; m < numSamples; ++m)
            sample (m, on, thresholdDb, ratioValue, madeUpDb, mix, quiet);
        return largest;
    }

    for (int m = 0; m < numSamples; ++m)
    {
        updateDetector (ramps[attack].getNextValue(), ramps[release].getNextValue());
        const float on = ramps[compOn].getNextValue();
        const float thresholdDb = ramps[threshold].getNextValue();
        const float ratioValue = ramps[ratio].getNextValue();
        const float makeupDb = ramps[makeup].getNextValue();
        sample (m, on, thresholdDb, ratioValue, makeupDb + automaticMakeupDb (thresholdDb, ratioValue),
                on * compMix.getNextValue() / 100.0f, 0.0);
    }
    return largest;
}

void BrakmoorEffects::sendToReverb (float* const* io, int nc, int numSamples, bool reverbActive) noexcept
{
    const int lineLength = preDelayLine.getNumSamples();

    float* send[2] {};
    float* line[2] {};
    for (int c = 0; c < nc; ++c)
    {
        send[c] = reverbInput.getWritePointer (c);
        line[c] = preDelayLine.getWritePointer (c);
    }

    // The line is longer than the largest delay, so one wrap is enough.
    auto delayTaps = [lineLength] (float delayMs, double rate, int& offset, float& frac) noexcept
    {
        const float d = delayMs * 0.001f * (float) rate;
        const float whole = std::floor (d);
        offset = juce::jlimit (0, lineLength - 1, (int) whole);
        frac = d - whole;
    };

    const bool delayMoving = ramps[preDelay].isSmoothing();
    int offset = 0;
    float frac = 0.0f;
    if (! delayMoving)
        delayTaps (ramps[preDelay].getTargetValue(), sampleRate, offset, frac);

    if (! delayMoving && frac == 0.0f && numSamples <= lineLength - offset && Ramps::heldShortcuts())
    {
        // Settled on whole samples: the send is the line read offset samples
        // back, after the block is written (an offset of 0 reads the block);
        // the block must not wrap onto what it still reads.
        const int start = preDelayIndex;
        int next = start;
        for (int c = 0; c < nc; ++c)
            next = writeRing (line[c], lineLength, start, io[c], numSamples);
        int from = start - offset;
        if (from < 0)
            from += lineLength;
        for (int c = 0; c < nc; ++c)
            readRing (line[c], lineLength, from, send[c], numSamples);
        preDelayIndex = next;
    }
    else
    {
        for (int m = 0; m < numSamples; ++m)
        {
            if (delayMoving)
                delayTaps (ramps[preDelay].getNextValue(), sampleRate, offset, frac);

            int i = preDelayIndex - offset;
            if (i < 0)
                i += lineLength;
            const int j = i == 0 ? lineLength - 1 : i - 1;

            for (int c = 0; c < nc; ++c)
            {
                line[c][preDelayIndex] = io[c][m];
                send[c][m] = line[c][i] * (1.0f - frac) + line[c][j] * frac;
            }

            if (++preDelayIndex == lineLength)
                preDelayIndex = 0;
        }
    }

    // The send goes to the reverb also while it is off: it keeps the history
    // a space that starts is primed with.
    if (! reverbActive)
    {
        for (int i : { (int) reverbOn, (int) reverbMix })
            Ramps::advance (ramps[i], numSamples);
        return;
    }

    if (ramps[reverbOn].isSmoothing() || ramps[reverbMix].isSmoothing())
    {
        for (int m = 0; m < numSamples; ++m)
        {
            const float on = ramps[reverbOn].getNextValue();
            blendAtConstantPower (on * ramps[reverbMix].getNextValue() * 0.01f, dryLevels[(size_t) m], wetLevels[(size_t) m]);
        }
    }
    else
    {
        float dry, wet;
        blendAtConstantPower (ramps[reverbOn].getTargetValue() * ramps[reverbMix].getTargetValue() * 0.01f, dry, wet);
        std::fill (wetLevels.begin(), wetLevels.begin() + numSamples, wet);
        std::fill (dryLevels.begin(), dryLevels.begin() + numSamples, dry);
    }
}

void BrakmoorEffects::updateReturnFilters (float lowCutHz, float highCutHz) noexcept
{
    if (lowCutHz != lastLowCut)
    {
        lastLowCut = lowCutHz;
        hpCoeff = std::exp (-twoPi * lowCutHz / sampleRate);
    }
    if (highCutHz != lastHighCut)
    {
        lastHighCut = highCutHz;
        lpCoeff = std::exp (-twoPi * juce::jmin (returnTopFraction * sampleRate, (double) highCutHz) / sampleRate);
    }
}

void BrakmoorEffects::mixReturn (float* const* out, int nc, int numSamples) noexcept
{
    const float* returned[2] = { reverb.output().getReadPointer (0), reverb.output().getReadPointer (1) };

    const bool held = ! returnLowCut.isSmoothing() && ! returnHighCut.isSmoothing() && ! returnWidth.isSmoothing();
    if (held && nc == 2 && Ramps::heldShortcuts())
    {
        // Held controls, stereo: the same arithmetic with the controls read
        // once and both channels' filters side by side.
        const float wd = returnWidth.getTargetValue();
        updateReturnFilters (returnLowCut.getTargetValue(), returnHighCut.getTargetValue());
        const double hp = hpCoeff, lp = lpCoeff, lpRest = 1.0 - lpCoeff;
        Pair h = { returnState[0][0], returnState[1][0] };
        Pair l = { returnState[0][1], returnState[1][1] };
        Pair xPrev = { returnState[0][2], returnState[1][2] };
        for (int m = 0; m < numSamples; ++m)
        {
            const Pair x = { (double) returned[0][m], (double) returned[1][m] };
            h = (h + x - xPrev) * hp;
            xPrev = x;
            l = l * lp + h * lpRest;
            const float r0 = (float) l[0], r1 = (float) l[1];
            const float mid = (r0 + r1) * 0.5f;
            const float side = (r0 - r1) * 0.5f * wd;
            const float wet = wetLevels[(size_t) m], dry = dryLevels[(size_t) m];
            out[0][m] = dry * out[0][m] + wet * (mid + side);
            out[1][m] = dry * out[1][m] + wet * (mid - side);
        }
        for (int c = 0; c < 2; ++c)
        {
            returnState[c][0] = h[c];
            returnState[c][1] = l[c];
            returnState[c][2] = xPrev[c];
        }
        return;
    }

    for (int m = 0; m < numSamples; ++m)
    {
        const float lc = returnLowCut.getNextValue();
        const float hc = returnHighCut.getNextValue();

        updateReturnFilters (lc, hc);

        const float wd = returnWidth.getNextValue();

        float r[2] {};
        for (int c = 0; c < nc; ++c)
        {
            // One output channel hears the mean of the reverb's two.
            const double x = nc == 1 ? (double) ((returned[0][m] + returned[1][m]) * 0.5f) : (double) returned[c][m];
            double& h = returnState[c][0];
            double& l = returnState[c][1];
            double& xPrev = returnState[c][2];
            h = (h + x - xPrev) * hpCoeff;
            xPrev = x;
            l = l * lpCoeff + h * (1.0 - lpCoeff);
            r[c] = (float) l;
        }

        if (nc == 2)
        {
            const float mid = (r[0] + r[1]) * 0.5f;
            const float side = (r[0] - r[1]) * 0.5f * wd;
            r[0] = mid + side;
            r[1] = mid - side;
        }

        const float wet = wetLevels[(size_t) m], dry = dryLevels[(size_t) m];
        for (int c = 0; c < nc; ++c)
            out[c][m] = dry * out[c][m] + wet * r[c];
    }
}

} // namespace corvantis
