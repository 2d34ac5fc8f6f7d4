#include "dsp/Pedals.h"
#include "dsp/RingWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined (__SSE__)
 #include <xmmintrin.h>
#endif

namespace corvantis
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    constexpr double rampSeconds = 0.05;            // every pedal control glides over 50 ms
    constexpr double toneCorner = 900.0;            // Hz: the tilt control's pivot
    constexpr double evenTrackerCorner = 16.0;      // Hz: the even term's slowly varying mean is removed
    constexpr double driveScale = 4.5;              // the drive's dB above 0 map to the curve's knee k
    constexpr double driveAmountBase = 0.32;        // share of the distortion terms at 0 dB drive...
    constexpr double driveAmountRange = 18.0;       // ...doubling at the top of the drive range, 18 dB
    constexpr double evenWeight = 0.16;             // the even term stays a colour beneath the odd one
    constexpr double silentDb = -100.0;             // output and drive at or below this are silence / off
    constexpr double lineSeconds = 0.12;            // longest doubler delay (35 ms + 32 ms sweep) with room
    constexpr int lineSpare = 8;                    // samples past the longest delay
    constexpr double sweepSeconds = 0.032;          // depth of each voice's delay sweep
    constexpr double phase0 = 0.17, phase1 = 0.61;  // the voices start apart, so they never coincide
    constexpr double centsPerOctave = 1200.0;

    // The dry signal's share beside the voices at amount a: the voices are
    // delayed and detuned, so their power adds to the dry signal's, and the dry
    // part gives up as much to keep the loudness. An output channel carries
    // the voices' mid plus or minus their side at width W, (1 + W^2) / 2 of one
    // voice's power; a mono output their mid, half of it.
    double dryShare (double a, double W, bool stereo) noexcept
    {
        const double voices = stereo ? 0.5 * (1.0 + W * W) : 0.5;
        return std::sqrt (juce::jmax (0.0, 1.0 - a * a * voices));
    }
}

void BrakmoorPedals::targets (const Settings& s, float* v) noexcept
{
    v[preampOn] = s.preampOn ? 1.0f : 0.0f;
    v[drive] = s.drive;
    v[preampTone] = s.preampTone;
    v[preampMix] = s.preampMix;
    v[preampOutput] = s.preampOutput;
    v[compMix] = s.compMix;
    v[doublerOn] = s.doublerOn ? 1.0f : 0.0f;
    v[doubleAmount] = s.doubleAmount;
    v[doubleTiming] = s.doubleTiming;
    v[doubleDetune] = s.doubleDetune;
    v[doubleWidth] = s.doubleWidth;
}

double BrakmoorPedals::tailSeconds (const Settings& s) noexcept
{
    return s.doublerOn && s.doubleAmount > 0.0f ? 0.001 * s.doubleTiming + sweepSeconds : 0.0;
}

void BrakmoorPedals::prepare (double newSampleRate, int maxBlock, const Settings& initial)
{
    sampleRate = newSampleRate;
    lastDrive = lastTone = lastOutput = lastDetune = -999.0;

    // The preamp's filters run at the oversampled rate, some 350 kHz or more.
    oversampler.prepare (sampleRate < 88200.0 ? 3 : sampleRate < 176400.0 ? 2 : 1, maxBlock);
    oversampling = oversampler.factor();
    const double preampRate = sampleRate * oversampling;
    toneCoeff = std::exp (-twoPi * toneCorner / preampRate);
    dcCoeff = 1.0 - std::exp (-twoPi * evenTrackerCorner / preampRate);
    oversamplerClear = false;
    dryInput.setSize (2, juce::jmax (1, maxBlock));
    onValues.assign ((size_t) juce::jmax (1, maxBlock), 0.0f);
    gainValues.assign ((size_t) juce::jmax (1, maxBlock), 1.0f);
    doublerIndex = 0;
    phases[0] = phase0;
    phases[1] = phase1;

    for (auto& channel : preampState)
        for (auto& v : channel)
            v = 0.0;
    inverseKnee = -1.0;

    doublerLine.setSize (2, (int) std::ceil (lineSeconds * sampleRate) + lineSpare);
    doublerLine.clear();

    float values[numParams];
    targets (initial, values);
    const int rampSamples = (int) std::floor (rampSeconds * sampleRate);
    for (int i = 0; i < numParams; ++i)
    {
        ramps[i].reset (rampSamples);
        ramps[i].setCurrentAndTargetValue (values[i]);
    }
}

void BrakmoorPedals::update (const Settings& settings) noexcept
{
    float values[numParams];
    targets (settings, values);
    for (int i = 0; i < numParams; ++i)
        ramps[i].setTargetValue (values[i]);
}

bool BrakmoorPedals::preampIsClear() const noexcept
{
    for (auto& channel : preampState)
        for (double v : channel)
            if (v != 0.0)
                return false;
    return true;
}

void BrakmoorPedals::preamp (float* const* io, int numChannels, int numSamples) noexcept
{
    const int n = juce::jmin (numChannels, 2);

    if (Ramps::heldAtZero (ramps[preampOn]))
    {
        // Off: the frames pass unchanged and the memories stay clear.
        for (int c = 0; c < n; ++c)
            preampState[c][0] = preampState[c][1] = preampState[c][2] = 0.0;
        inverseKnee = -1.0;
        oversamplerClear = false;
        for (int i = drive; i <= preampOutput; ++i)
            Ramps::advance (ramps[i], numSamples);
        Ramps::advance (ramps[preampOn], numSamples);
        return;
    }

    if (! oversamplerClear)
    {
        // Coming back on: the filters start from silence, as the memories do.
        oversampler.reset();
        oversamplerClear = true;
    }

    numSamples = juce::jmin (numSamples, dryInput.getNumSamples());
    for (int c = 0; c < n; ++c)
        dryInput.copyFrom (c, 0, io[c], numSamples);

    // The drive, the tone and the blend run at the oversampled rate, so what
    // the curve adds above the Nyquist frequency is filtered out before it
    // could fold back; the switch and the output level at the block's rate.
    oversampler.up (io, n, numSamples);
    float* high[2] = { oversampler.oversampled (0), oversampler.oversampled (n - 1) };

    bool moving = false;
    for (int i = preampOn; i <= preampOutput; ++i)
        moving = moving || ramps[i].isSmoothing();

    if (! moving && Ramps::heldShortcuts())
    {
        design (ramps[drive].getTargetValue(), ramps[preampTone].getTargetValue(), ramps[preampOutput].getTargetValue());
        shape (high, n, 0, numSamples * oversampling, ramps[preampMix].getTargetValue());
        std::fill (onValues.begin(), onValues.begin() + numSamples, ramps[preampOn].getTargetValue());
        std::fill (gainValues.begin(), gainValues.begin() + numSamples, preampGain);
    }
    else
    {
        for (int m = 0; m < numSamples; ++m)
        {
            onValues[(size_t) m] = ramps[preampOn].getNextValue();
            const double driveDb = ramps[drive].getNextValue();
            const double tone = ramps[preampTone].getNextValue();
            const double mix = ramps[preampMix].getNextValue();
            design (driveDb, tone, ramps[preampOutput].getNextValue());
            gainValues[(size_t) m] = preampGain;
            shape (high, n, m * oversampling, oversampling, mix);
        }
    }

    oversampler.down (io, n, numSamples);

    for (int c = 0; c < n; ++c)
    {
        const float* x = dryInput.getReadPointer (c);
        float* y = io[c];
        for (int m = 0; m < numSamples; ++m)
            y[m] = x[m] + (y[m] * gainValues[(size_t) m] - x[m]) * onValues[(size_t) m];
    }
}

// Transcendentals only when drive, tone or output change.
void BrakmoorPedals::design (double driveDb, double tone, double output) noexcept
{
    if (output != lastOutput)
    {
        lastOutput = output;
        preampGain = output > silentDb ? (float) std::pow (10.0, output / 20.0) : 0.0f;
    }

    if (driveDb != lastDrive)
    {
        lastDrive = driveDb;
        driveFactor = driveDb > silentDb ? (std::pow (10.0, 0.05 * driveDb) - 1.0) * driveScale : -driveScale;
        driveAmount = driveAmountBase + driveAmountBase * driveDb / driveAmountRange;
    }

    if (tone != lastTone)
    {
        // The tilt splits the tone's dB between the two sides: half a gain each way.
        lastTone = tone;
        toneGains[0] = std::pow (10.0, -tone / 40.0);
        toneGains[1] = std::pow (10.0, tone / 40.0);
    }
}

// count oversampled samples from `from` of one or two channels through the
// drive curve, the tone and the blend (mix in percent), in place. The curve's
// terms need only the input and its previous sample: per channel they are
// worked out for a run of samples at once (in float, which the compiler
// vectorises). The memories (the even term's tracker and the tone's low-pass)
// then run both channels side by side, each lane the one-channel arithmetic.
namespace
{
    typedef float Quad __attribute__ ((vector_size (16)));
    inline Quad load (const float* p) noexcept
    {
        Quad v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }
    inline void store (float* p, Quad v) noexcept { std::memcpy (p, &v, sizeof v); }
    inline Quad squareRoot (Quad v) noexcept
    {
       #if defined (__SSE__)
        return (Quad) _mm_sqrt_ps ((__m128) v);
       #else
        return Quad { std::sqrt (v[0]), std::sqrt (v[1]), std::sqrt (v[2]), std::sqrt (v[3]) };
       #endif
    }
}

void BrakmoorPedals::shape (float* const* high, int channels, int from, int count, double mix) noexcept
{
    typedef double Pair __attribute__ ((vector_size (16)));

    const double k = driveFactor, T = toneGains[1], lowsLessHighs = toneGains[0] - T;
    const double evenShare = evenWeight * juce::jmin (k, 1.0), toneRest = 1.0 - toneCoeff, dcRest = 1.0 - dcCoeff;
    const double blend = mix / 100.0;
    const int lanes = channels > 1 ? 2 : 1;

    Pair e = { preampState[0][1], preampState[1][1] };
    Pair l = { preampState[0][2], preampState[1][2] };
    float* io[2] = { high[0] + from, high[channels - 1] + from };

    if (k == 0.0)
    {
        for (int c = 0; c < 2; ++c)
            preampState[c][0] = io[c][count - 1];
        for (int m = 0; m < count; ++m)
        {
            const Pair x = { (double) io[0][m], (double) io[1][m] };
            l = toneRest * x + toneCoeff * l;
            const Pair t = l * lowsLessHighs + x * T;
            const Pair u = x + (t - x) * blend;
            io[0][m] = (float) u[0];
            io[1][m] = (float) u[1];
        }
        for (int c = 0; c < 2; ++c)
        {
            preampState[c][1] = 0.0;
            preampState[c][2] = l[c];
        }
        inverseKnee = -1.0;
        return;
    }

    // Odd: the soft clip x / sqrt(1 + k^2 x^2) averaged over the last sample
    // interval, less the clean signal. Even: the divided difference of
    // k x^3 / (1 + k^2 x^2), entering without its slowly varying mean. Four
    // samples at a time; the runs' arrays have room for a last, partial four.
    constexpr int run = 256;
    const auto splat = [] (float v) noexcept { return Quad { v, v, v, v }; };
    const Quad kf = splat ((float) k), kkf = splat ((float) (k * k)), one = splat (1.0f), half = splat (0.5f);
    const Quad amount = splat ((float) driveAmount), share = splat ((float) evenShare);
    const double evenDrive = driveAmount * evenShare;
    alignas (16) float shaped[2][run + 4], even[2][run + 4];
    float previous[2] = { (float) preampState[0][0], (float) preampState[1][0] };
    bool carried = inverseKnee == k;
    for (int done = 0; done < count; done += run)
    {
        const int n = juce::jmin (run, count - done);
        for (int c = 0; c < lanes; ++c)
        {
            // Index 0 holds the sample before the run.
            // One division per sample: q = 1 / (s (r + r')) of the sample's
            // square s and the two roots gives both 1 / s and 1 / (r + r').
            alignas (16) float x[run + 8] {}, square[run + 8], root[run + 8], inverses[run + 4];
            x[0] = previous[c];
            std::copy (io[c] + done, io[c] + done + n, x + 1);
            previous[c] = x[n];
            for (int j = 0; j < n + 4; j += 4)
            {
                const Quad v = load (x + j);
                const Quad s = one + kkf * v * v;
                store (square + j, s);
                store (root + j, squareRoot (s));
            }
            // Its last lane: 1 / s of the sample before.
            Quad inverseBefore = splat (carried ? inverseCarried[c] : 1.0f / square[0]);
            for (int j = 0; j < n; j += 4)
            {
                const Quad now = load (x + j + 1), before = load (x + j);
                const Quad s = load (square + j + 1), roots = load (root + j + 1) + load (root + j);
                const Quad q = one / (s * roots);
                const Quad inverse = q * roots;
                // 1 / s of the four samples before: the last of the previous four, then these but their last.
                const Quad inversePrevious = { inverseBefore[3], inverse[0], inverse[1], inverse[2] };
                inverseBefore = inverse;
                store (inverses + j, inverse);
                const Quad odd = (now + before) * (q * s - half);
                const Quad ev = kf * (now * now + now * before + before * before + kkf * now * now * before * before)
                                * inverse * inversePrevious;
                // The input with both terms; the even term's mean comes off below.
                store (shaped[c] + j, now + amount * (odd + share * ev));
                store (even[c] + j, ev);
            }
            inverseCarried[c] = inverses[n - 1];
        }
        carried = true;
        if (lanes == 1)
        {
            previous[1] = previous[0];
            std::copy (shaped[0], shaped[0] + n, shaped[1]);
            std::copy (even[0], even[0] + n, even[1]);
        }

        // The memories: the even term's tracker e and the tone's low-pass l,
        // two samples per step (the second straight from the values before
        // the pair, so each recursion takes one step per pair).
        const auto out = [&] (int m, Pair x, Pair z, Pair low) noexcept
        {
            const Pair t = low * lowsLessHighs + z * T;   // highs gain T, lows 1 / T
            const Pair u = x + (t - x) * blend;
            io[0][m] = (float) u[0];
            io[1][m] = (float) u[1];
        };
        const auto at = [] (const float (&v)[2][run + 4], int j) noexcept { return Pair { (double) v[0][j], (double) v[1][j] }; };
        int j = 0;
        for (; j + 1 < n; j += 2)
        {
            const int m = done + j;
            const Pair x0 = { (double) io[0][m], (double) io[1][m] }, x1 = { (double) io[0][m + 1], (double) io[1][m + 1] };
            const Pair v0 = at (even, j), v1 = at (even, j + 1);
            const Pair e0 = dcCoeff * v0 + dcRest * e;
            const Pair e1 = dcCoeff * v1 + dcRest * dcCoeff * v0 + dcRest * dcRest * e;
            const Pair z0 = at (shaped, j) - evenDrive * e0, z1 = at (shaped, j + 1) - evenDrive * e1;
            const Pair l0 = toneRest * z0 + toneCoeff * l;
            const Pair l1 = toneRest * z1 + toneCoeff * toneRest * z0 + toneCoeff * toneCoeff * l;
            e = e1;
            l = l1;
            out (m, x0, z0, l0);
            out (m + 1, x1, z1, l1);
        }
        if (j < n)
        {
            const int m = done + j;
            const Pair x = { (double) io[0][m], (double) io[1][m] };
            e = dcCoeff * at (even, j) + dcRest * e;
            const Pair z = at (shaped, j) - evenDrive * e;
            l = toneRest * z + toneCoeff * l;
            out (m, x, z, l);
        }
    }

    inverseKnee = k;
    for (int c = 0; c < 2; ++c)
    {
        preampState[c][0] = previous[c];
        preampState[c][1] = e[c];
        preampState[c][2] = l[c];
    }
}

void BrakmoorPedals::writeDoublerLine (float* const* io, int numChannels, int numSamples) noexcept
{
    const int N = doublerLine.getNumSamples();
    float* line[2] = { doublerLine.getWritePointer (0), doublerLine.getWritePointer (1) };
    const float* right = io[numChannels > 1 ? 1 : 0];

    const int start = doublerIndex;
    writeRing (line[0], N, start, io[0], numSamples);
    doublerIndex = writeRing (line[1], N, start, right, numSamples);
}

void BrakmoorPedals::doubler (float* const* io, int numChannels, int numSamples) noexcept
{
    if (doublerLine.getNumSamples() <= 0)
        return;

    if (Ramps::heldAtZero (ramps[doublerOn]) || Ramps::heldAtZero (ramps[doubleAmount]))
    {
        // Silent voices: the frames pass unchanged, but the line keeps its history
        // so that switching on starts with the voices already there.
        writeDoublerLine (io, numChannels, numSamples);
        for (int i = doublerOn; i <= doubleWidth; ++i)
            Ramps::advance (ramps[i], numSamples);
        return;
    }

    const bool stereo = numChannels > 1;
    float* frame[2] = { io[0], io[stereo ? 1 : 0] };
    float* const line[2] = { doublerLine.getWritePointer (0), doublerLine.getWritePointer (1) };

    // While the detune holds, the voices' fades turn at a constant rate: their
    // cosines come from a phasor rotated once a sample, set again from the
    // phases every block so that rounding cannot build up.
    VoicePhasor phasor;
    const bool steadyPitch = ! ramps[doubleDetune].isSmoothing();
    if (steadyPitch)
    {
        retune (ramps[doubleDetune].getTargetValue());
        phasor.start (phases, phaseSteps);
    }

    bool moving = false;
    for (int i = doublerOn; i <= doubleWidth; ++i)
        moving = moving || ramps[i].isSmoothing();

    if (! moving && Ramps::heldShortcuts())
    {
        // Held controls: the delays, width and pitch steps hold for the block.
        const double a = (double) ramps[doublerOn].getTargetValue() * (double) ramps[doubleAmount].getTargetValue() * 0.01;
        const double T = (double) ramps[doubleTiming].getTargetValue() * 0.001 * sampleRate;
        const double W = (double) ramps[doubleWidth].getTargetValue() * 0.01;
        const double dry = dryShare (a, W, stereo);
        for (int m = 0; m < numSamples; ++m)
        {
            doublerFrame (line, frame[0][m], frame[1][m], stereo, a, dry, T, W, phasor.cosine);
            if (a != 0.0)
                phasor.turn();
        }
        return;
    }

    for (int m = 0; m < numSamples; ++m)
    {
        const double on = ramps[doublerOn].getNextValue();
        const double amount = ramps[doubleAmount].getNextValue();
        const double timing = ramps[doubleTiming].getNextValue();
        const double detune = ramps[doubleDetune].getNextValue();
        const double width = ramps[doubleWidth].getNextValue();
        const double a = on * amount * 0.01;

        if (a != 0.0 && ! steadyPitch)
            retune (detune);
        doublerFrame (line, frame[0][m], frame[1][m], stereo, a, a != 0.0 ? dryShare (a, width * 0.01, stereo) : 1.0,
                      timing * 0.001 * sampleRate, width * 0.01, steadyPitch ? phasor.cosine : nullptr);
        if (a != 0.0 && steadyPitch)
            phasor.turn();
    }
}

void BrakmoorPedals::VoicePhasor::start (const double (&phases)[2], const double (&steps)[2]) noexcept
{
    for (int v = 0; v < 2; ++v)
    {
        cosine[v] = std::cos (twoPi * phases[v]);
        sine[v] = std::sin (twoPi * phases[v]);
        turnCos[v] = std::cos (twoPi * steps[v]);
        turnSin[v] = std::sin (twoPi * steps[v]);
    }
}

forcedinline void BrakmoorPedals::VoicePhasor::turn() noexcept
{
    for (int v = 0; v < 2; ++v)
    {
        const double c = cosine[v] * turnCos[v] - sine[v] * turnSin[v];
        sine[v] = sine[v] * turnCos[v] + cosine[v] * turnSin[v];
        cosine[v] = c;
    }
}

void BrakmoorPedals::retune (double detune) noexcept
{
    if (detune != lastDetune)
    {
        // Voice 0's delay falls (pitch up by the detune), voice 1's rises.
        const double D = sweepSeconds * sampleRate;
        lastDetune = detune;
        phaseSteps[0] = (1.0 - std::pow (2.0, detune / centsPerOctave)) / D;
        phaseSteps[1] = (1.0 - std::pow (2.0, -detune / centsPerOctave)) / D;
    }
}

// Every delay is shorter than the line, so one wrap is enough. Delays are
// never negative, so truncation is the floor (and cheaper).
forcedinline float BrakmoorPedals::doublerTap (const float* data, double d) const noexcept
{
    const int N = doublerLine.getNumSamples();
    const double whole = d >= 0.0 ? (double) (juce::int64) d : std::floor (d);
    int i = doublerIndex - juce::jlimit (0, N - 1, (int) whole);
    if (i < 0)
        i += N;
    const int j = i == 0 ? N - 1 : i - 1;
    const float frac = (float) (d - whole);
    return data[i] * (1.0f - frac) + data[j] * frac;
}

// One frame: written into the line, then mixed with the voices at amount a
// beside the dry share; cosines holds each voice's cos (2 pi phase) when the
// caller has it.
forcedinline void BrakmoorPedals::doublerFrame (float* const (&line)[2], float& left, float& right, bool stereo, double a,
                                                double dry, double T, double W, const double* cosines) noexcept
{
    line[0][doublerIndex] = left;
    line[1][doublerIndex] = right;

    if (a != 0.0)
    {
        // Each voice crossfades two taps half a sweep apart with a raised cosine,
        // hiding the jump back by D when its phase wraps.
        const double D = sweepSeconds * sampleRate;
        double o[2];
        for (int v = 0; v < 2; ++v)
        {
            const double p = phases[v];
            double q = p + 0.5;
            if (q >= 1.0)
                q -= 1.0;

            const double A = doublerTap (line[v], p * D + T);
            const double B = doublerTap (line[v], q * D + T);
            const double g = (1.0 - (cosines != nullptr ? cosines[v] : std::cos (twoPi * p))) * 0.5;
            o[v] = g * A + (1.0 - g) * B;
        }

        // A step is a small fraction of a turn: the phase leaves [0, 1) by less than one.
        for (int v = 0; v < 2; ++v)
        {
            double p = phases[v] + phaseSteps[v];
            if (p >= 1.0 && p < 2.0)
                p -= 1.0;
            else if (p < 0.0 && p >= -1.0)
                p += 1.0;
            else if (! (p >= 0.0 && p < 1.0))
                p -= std::floor (p);
            phases[v] = p;
        }

        const double mid = (o[0] + o[1]) * 0.5;
        const double side = (o[0] - o[1]) * 0.5 * W;

        if (stereo)
        {
            left = (float) (left * dry + a * (mid + side));
            right = (float) (right * dry + a * (mid - side));
        }
        else
        {
            left = (float) (left * dry + a * mid);
        }
    }

    if (++doublerIndex == doublerLine.getNumSamples())
        doublerIndex = 0;
}

} // namespace corvantis
