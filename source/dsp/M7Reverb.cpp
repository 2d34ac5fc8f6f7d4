#include "dsp/M7Reverb.h"
#include "dsp/FFTScratch.h"
#include "dsp/ImpulseResampler.h"
#include "dsp/ImpulseTail.h"

#include <cmath>

namespace corvantis
{

namespace
{
    // A space that takes over from another crosses over in this time.
    constexpr double crossoverSeconds = 0.08;

    // Real-time priming feeds this many samples of history per sample played
    // (and at least the minimum), so a start costs a few blocks of extra work.
    constexpr int primeSpeed = 8;
    constexpr int minPrimeBudget = 256;

    juce::AudioBuffer<float> silentImpulse()
    {
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.clear();
        return buffer;
    }
}

void BrakmoorM7::prepare (double newSampleRate, int newMaxBlock, int numChannels)
{
    sampleRate = newSampleRate;
    maxBlock = juce::jmax (1, newMaxBlock);
    monoOutput = numChannels == 1;

    for (auto& space : spaces)
    {
        space.installed = false;
        space.state = State::idle;
        space.level.reset ((int) std::floor (crossoverSeconds * sampleRate));
        space.level.setCurrentAndTargetValue (0.0f);
        space.work.setSize (2, maxBlock);
        space.work.clear();
    }

    scratch.setSize (2, maxBlock);
    mix.setSize (2, maxBlock);
    mix.clear();
    history.setSize (2, maxBlock);
    history.clear();
    capacity = maxBlock;
    written = 0;
}

void BrakmoorM7::install (int index, juce::AudioBuffer<float>&& leftInput, juce::AudioBuffer<float>&& rightInput,
                          double impulseRate)
{
    jassert (index == 0 || index == 1);
    auto& space = spaces[index & 1];

    juce::AudioBuffer<float> L (std::move (leftInput)), R (std::move (rightInput));
    if (L.getNumChannels() != 2 || L.getNumSamples() < 1)
        L = silentImpulse();
    if (R.getNumChannels() != 2 || R.getNumSamples() < 1)
        R = silentImpulse();

    // Output energies for a centred input. Summed over the longer of the two so
    // that one missing or short response cannot blow the gain up.
    const int length = juce::jmax (L.getNumSamples(), R.getNumSamples());
    double energy[2] {};
    for (int c = 0; c < 2; ++c)
    {
        const float* l = L.getReadPointer (c);
        const float* r = R.getReadPointer (c);
        for (int n = 0; n < length; ++n)
        {
            const double v = (n < L.getNumSamples() ? (double) l[n] : 0.0) + (n < R.getNumSamples() ? (double) r[n] : 0.0);
            energy[c] += v * v;
        }
    }

    if (monoOutput)
    {
        // The single input hears both responses through the left-input convolution.
        if (R.getNumSamples() > L.getNumSamples())
            L.setSize (2, R.getNumSamples(), true, true);
        for (int c = 0; c < 2; ++c)
            L.addFrom (c, 0, R, c, 0, R.getNumSamples());
        R = silentImpulse();
    }

    // A silent space stays silent rather than turning into NaN.
    const double loudest = juce::jmax (energy[0], energy[1]);
    const float norm = loudest > 0.0 ? (float) (1.0 / std::sqrt (loudest)) : 0.0f;
    L.applyGain (norm);
    if (! monoOutput)
        R.applyGain (norm);

    // Resampled after the normalisation, so that the level is the impulses' own.
    L = ImpulseResampler::resample (L, impulseRate, sampleRate);
    R = ImpulseResampler::resample (R, impulseRate, sampleRate);

    space.tailSeconds = juce::jmax (ImpulseTail::seconds (L, sampleRate), ImpulseTail::seconds (R, sampleRate));
    space.length = juce::jmax (L.getNumSamples(), R.getNumSamples());

    // A mono output has one input, heard through both (folded) responses.
    if (monoOutput)
        space.convolution.loadForOneInput (L, 2, maxBlock);
    else
        space.convolution.loadTrueStereo (L, R, maxBlock);

    space.state = State::idle;
    space.level.setCurrentAndTargetValue (0.0f);
    space.installed = true;

    // The history covers the longest space, so every start can be primed whole.
    const int needed = juce::jmax (spaces[0].length, spaces[1].length) + maxBlock;
    if (needed > capacity)
    {
        history.setSize (2, needed);
        history.clear();
        capacity = needed;
        written = 0;
    }
}

void BrakmoorM7::stop (Space& space) noexcept
{
    if (space.state != State::idle)
        space.convolution.reset();
    space.state = State::idle;
    space.level.setCurrentAndTargetValue (0.0f);
}

void BrakmoorM7::prime (Space& space, juce::int64 budget) noexcept
{
    // Never read history the ring has already overwritten.
    space.primeRead = juce::jmax (space.primeRead, written - capacity);
    const auto end = juce::jmin (written, space.primeRead + budget);
    const int channels = monoOutput ? 1 : 2;

    while (space.primeRead < end)
    {
        const int at = (int) (space.primeRead % capacity);
        const int n = (int) juce::jmin ((juce::int64) maxBlock, end - space.primeRead, (juce::int64) (capacity - at));
        for (int c = 0; c < 2; ++c)
            scratch.copyFrom (c, 0, history, juce::jmin (c, channels - 1), at, n);
        space.convolution.process (scratch.getArrayOfWritePointers(), 2, n);
        space.primeRead += n;
    }

    if (space.primeRead >= written)
        space.state = State::playing;
}

void BrakmoorM7::select (int index, bool atOnce) noexcept
{
    const FFTScratchScope fftScratch;   // the convolutions' FFT scratch comes from the pool

    if (index < 0)
    {
        for (auto& space : spaces)
            stop (space);
        return;
    }

    auto& chosen = spaces[index & 1];
    auto& other = spaces[(index & 1) ^ 1];

    // A start not wanted any more is dropped.
    if (other.state == State::priming)
        stop (other);

    if (! chosen.installed)
    {
        // Nothing to prime: it plays silence at once.
        chosen.state = State::playing;
    }
    else if (chosen.state == State::idle)
    {
        chosen.convolution.reset();
        chosen.primeRead = written - juce::jmin ((juce::int64) chosen.length, juce::jmin (written, (juce::int64) capacity));
        chosen.state = State::priming;
    }

    if (chosen.state == State::priming)
        prime (chosen, atOnce ? std::numeric_limits<juce::int64>::max() / 2
                              : (juce::int64) juce::jmax (minPrimeBudget, primeSpeed * maxBlock));

    if (chosen.state != State::playing)
        return;

    // Playing: alone it plays at once (the effect block fades the return in);
    // after another it crosses over.
    if (other.state == State::playing)
    {
        chosen.level.setTargetValue (1.0f);
        other.level.setTargetValue (0.0f);
    }
    else if (chosen.level.isSmoothing())
    {
        chosen.level.setTargetValue (1.0f);   // the end of a crossover
    }
    else
    {
        chosen.level.setCurrentAndTargetValue (1.0f);
    }
}

void BrakmoorM7::record (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    const bool clear = input.hasBeenCleared() || input.getNumChannels() == 0;
    int done = 0;
    while (done < numSamples)
    {
        const int at = (int) (written % capacity);
        const int n = juce::jmin (numSamples - done, capacity - at);
        for (int c = 0; c < 2; ++c)
        {
            if (clear)
                history.clear (c, at, n);
            else
                history.copyFrom (c, at, input, juce::jmin (c, input.getNumChannels() - 1), done, n);
        }
        written += n;
        done += n;
    }
}

void BrakmoorM7::process (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    const FFTScratchScope fftScratch;
    const int n = juce::jmin (numSamples, mix.getNumSamples());
    if (n <= 0)
        return;

    record (input, n);

    bool any = false;
    for (auto& space : spaces)
    {
        if (space.state != State::playing)
            continue;

        auto& work = space.work;
        const bool silent = ! space.installed || input.hasBeenCleared() || input.getNumChannels() == 0;
        if (silent)
            work.clear (0, n);
        else
            for (int c = 0; c < 2; ++c)
                work.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, n);
        if (space.installed)
            space.convolution.process (work.getArrayOfWritePointers(), 2, n);

        // The level at constant power: sin (pi/2 x) for one, cos for the other.
        const bool held = ! space.level.isSmoothing();
        const float steady = std::sin (juce::MathConstants<float>::halfPi * space.level.getTargetValue());
        for (int c = 0; c < 2; ++c)
        {
            float* out = mix.getWritePointer (c);
            const float* w = work.getReadPointer (c);
            Ramp level = space.level;   // both channels take the same values
            for (int i = 0; i < n; ++i)
            {
                const float g = held ? steady : std::sin (juce::MathConstants<float>::halfPi * level.getNextValue());
                out[i] = (any ? out[i] : 0.0f) + g * w[i];
            }
        }
        space.level.skip (n);
        any = true;

        // Crossed out: it stops, and starts from silence when it is wanted again.
        if (Ramps::heldAtZero (space.level))
            stop (space);
    }

    if (! any)
        mix.clear (0, n);
}

} // namespace corvantis
