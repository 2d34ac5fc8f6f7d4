#include "dsp/SwitchingConvolution.h"
#include "dsp/ImpulseResampler.h"

#include <atomic>

namespace corvantis
{

namespace
{
    // Real-time priming does at most this many blocks' worth of the new
    // engine's steady work per block played (warming on history skips most of
    // what a steady block does, so this is many more samples of history), so a
    // switch costs a few blocks of a little extra work instead of one long one.
    constexpr double primeSpeed = 1.0;
    constexpr int minPrimeBudget = 256;
    // A cheap engine (a guitar body) still primes at least this much work per
    // sample played, so that it takes over about as soon as it used to.
    constexpr double primeFloorPerSample = 60.0;

    // History cut short (by its capacity, or by the work a real-time block may
    // take) starts with a short fade-in, so the cut leaves no step for a long
    // impulse's tail to ring with.
    constexpr double primeFadeInSeconds = 0.01;

    // Up to two channels of the impulse (one for each side), and a unit
    // impulse for an empty one.
    juce::AudioBuffer<float> stereoImpulse (juce::AudioBuffer<float>&& impulse)
    {
        // An impulse without samples or channels becomes a single 1, so the slot still has an
        // engine and passes its input on unaltered.
        if (impulse.getNumSamples() == 0 || impulse.getNumChannels() == 0)
        {
            juce::AudioBuffer<float> unit (1, 1);
            unit.setSample (0, 0, 1.0f);
            return unit;
        }
        // The third argument keeps the existing samples while the extra channels are dropped.
        if (impulse.getNumChannels() > 2)
            impulse.setSize (2, impulse.getNumSamples(), true);
        return std::move (impulse);
    }

    // Impulses normally arrive at the processing rate already; one that does
    // not is brought there by the same resampler the decoders use.
    juce::AudioBuffer<float> atRate (juce::AudioBuffer<float>&& impulse, double impulseRate, double rate)
    {
        if (ImpulseResampler::sameRate (impulseRate, rate))
            return std::move (impulse);
        return ImpulseResampler::resample (impulse, impulseRate, rate, ImpulseResampler::Phase::linear);
    }
}

SwitchingConvolution::SwitchingConvolution() = default;

SwitchingConvolution::~SwitchingConvolution()
{
    setState (State::idle);
}

namespace
{
    // Slots priming at the same time (a program change switches several at
    // once) share the allowance: each takes its part of it.
    std::atomic<int> primingSlots { 0 };
}

void SwitchingConvolution::setState (State next) noexcept
{
    if ((state == State::priming) != (next == State::priming))
        primingSlots += next == State::priming ? 1 : -1;
    state = next;
}

void SwitchingConvolution::prepare (const juce::dsp::ProcessSpec& newSpec, double historySeconds,
                                    juce::AudioBuffer<float>&& impulse, double impulseRate)
{
    spec = newSpec;
    const int channels = (int) juce::jmax (1u, spec.numChannels);
    const int maxBlock = (int) juce::jmax (1u, spec.maximumBlockSize);

    historyLength = juce::jmax (1, (int) std::ceil (historySeconds * spec.sampleRate));
    capacity = historyLength + maxBlock;
    history.setSize (channels, capacity);
    history.clear();
    scratch.setSize (channels, maxBlock);
    written = valid = 0;
    recordedChannels = channels;

    const int fadeLength = juce::jmax (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    fade.resize ((size_t) fadeLength);
    for (int i = 0; i < fadeLength; ++i)
        fade[(size_t) i] = 0.5f - 0.5f * (float) std::cos (juce::MathConstants<double>::pi * (i + 0.5) / fadeLength);

    setState (State::idle);
    incoming.reset();
    retired.reset();
    current = build (std::move (impulse), impulseRate);
}

std::unique_ptr<SwitchingConvolution::Engine> SwitchingConvolution::build (juce::AudioBuffer<float>&& impulse,
                                                                           double impulseRate) const
{
    auto engine = std::make_unique<Engine>();
    engine->load (atRate (stereoImpulse (std::move (impulse)), impulseRate, spec.sampleRate),
                  (int) juce::jmax (1u, spec.numChannels), (int) spec.maximumBlockSize);
    return engine;
}

// An uncollected engine blocks the next switch, because the end of a fade moves the old engine
// into retired and would destroy whatever was still there on the audio thread.
bool SwitchingConvolution::canAccept() const noexcept
{
    return current != nullptr && state == State::idle && retired == nullptr;
}

void SwitchingConvolution::accept (std::unique_ptr<Engine>&& engine, bool atOnce) noexcept
{
    if (engine == nullptr)
        return;

    incoming = std::move (engine);
    primeAtOnce = atOnce;
    setState (State::priming);
    startPriming (juce::jmin ((juce::int64) incoming->getCurrentIRSize(), valid));
}

std::unique_ptr<SwitchingConvolution::Engine> SwitchingConvolution::takeRetired() noexcept
{
    return std::move (retired);
}

juce::int64 SwitchingConvolution::fadeInEnd (juce::int64 start, juce::int64 length, int impulseSize) const noexcept
{
    // Input before the fed part was real when the history holds more than that
    // part, or is full; it matters when the impulse is longer than the part.
    const bool truncated = impulseSize > length && (valid > length || valid >= historyLength);
    // The fade-in takes at most a quarter of the fed part: 48000 samples at 48 kHz get 480, while
    // 100 samples get 25.
    const auto fadeIn = juce::jmin (length / 4, (juce::int64) std::ceil (primeFadeInSeconds * spec.sampleRate));
    return truncated ? start + fadeIn : start;
}

void SwitchingConvolution::startPriming (juce::int64 length) noexcept
{
    // A fresh engine starts as if after some silence, so that once primed its
    // spread transforms fall half a period away from the playing engine's:
    // the crossfade, which runs both, never runs both engines' at once.
    const int period = incoming->getSpreadPeriod();
    if (period > 0 && current != nullptr && incoming->getPosition() == 0)
    {
        const auto apart = (length - current->getPosition()) % period;
        incoming->resetTo (((period / 2 - apart) % period + period) % period);
    }

    primeRead = primeStart = written - length;
    // Output matters from the end of this history on, in the engine's own count of samples.
    primeHorizon = incoming->getPosition() + length;
    primeFadeInEnd = fadeInEnd (primeStart, length, incoming->getCurrentIRSize());
}

void SwitchingConvolution::record (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    if (capacity == 0)
        return;

    // The channel count is remembered so that feed replays the same channels later.
    recordedChannels = juce::jmin (channels, history.getNumChannels());
    int done = 0;
    while (done < numSamples)
    {
        const int at = (int) (written % capacity);
        // A block that crosses the end of the ring is copied in two parts: at index 48400 of
        // 48512, 512 samples split into 112 and 400.
        const int n = juce::jmin (numSamples - done, capacity - at);
        for (int c = 0; c < recordedChannels; ++c)
            history.copyFrom (c, at, buffer, c, done, n);
        written += n;
        done += n;
    }
    valid = juce::jmin ((juce::int64) historyLength, valid + numSamples);
}

juce::int64 SwitchingConvolution::feed (Engine& engine, juce::int64 from, juce::int64 to, juce::int64 fadeStart,
                                        juce::int64 fadeInEnd, juce::int64 horizon, double workBudget) noexcept
{
    const int maxBlock = scratch.getNumSamples();
    const auto fadeLength = (float) juce::jmax ((juce::int64) 1, fadeInEnd - fadeStart);
    const double workAtStart = engine.getWork();

    while (from < to && engine.getWork() - workAtStart < workBudget)
    {
        const int at = (int) (from % capacity);
        const int n = (int) juce::jmin ((juce::int64) maxBlock, to - from, (juce::int64) (capacity - at));
        for (int c = 0; c < recordedChannels; ++c)
        {
            scratch.copyFrom (c, 0, history, c, at, n);
            for (int i = 0; i < n && from + i < fadeInEnd; ++i)
            {
                const float x = (float) (from + i - fadeStart) / fadeLength;
                scratch.setSample (c, i, scratch.getSample (c, i) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x)));
            }
        }
        engine.warm (scratch.getArrayOfReadPointers(), recordedChannels, n, horizon);
        from += n;
    }
    return from;
}

void SwitchingConvolution::prime (double workBudget) noexcept
{
    // Never read history the ring has already overwritten.
    primeRead = juce::jmax (primeRead, written - capacity);
    if (written > primeRead)
        primeRead = feed (*incoming, primeRead, written, primeStart, primeFadeInEnd, primeHorizon, workBudget);

    if (primeRead >= written)
    {
        setState (State::fading);
        fadePosition = 0;
    }
}

void SwitchingConvolution::run (Engine& engine, juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    engine.process (buffer.getArrayOfWritePointers(), channels, numSamples);
}

void SwitchingConvolution::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    if (current == nullptr || numSamples <= 0)
        return;

    channels = juce::jmin (channels, scratch.getNumChannels(), buffer.getNumChannels());

    if (state == State::priming)
        prime (primeAtOnce ? std::numeric_limits<double>::max()
                           : juce::jmax (incoming->steadyWork (minPrimeBudget),
                                         juce::jmax (primeSpeed * incoming->steadyWork (numSamples),
                                                     primeFloorPerSample * numSamples)
                                             / juce::jmax (1, primingSlots.load())));

    record (buffer, channels, numSamples);

    if (state != State::fading)
    {
        run (*current, buffer, channels, numSamples);
        return;
    }

    for (int c = 0; c < channels; ++c)
        scratch.copyFrom (c, 0, buffer, c, 0, numSamples);
    run (*current, buffer, channels, numSamples);
    run (*incoming, scratch, channels, numSamples);

    const int fadeLength = (int) fade.size();
    for (int c = 0; c < channels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* in = scratch.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const int at = fadePosition + i;
            const float g = at < fadeLength ? fade[(size_t) at] : 1.0f;
            out[i] += g * (in[i] - out[i]);
        }
    }

    fadePosition += numSamples;
    if (fadePosition >= fadeLength)
    {
        retired = std::move (current);
        current = std::move (incoming);
        setState (State::idle);
    }
}

void SwitchingConvolution::listen (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    // A slot that only listens plays nothing, so a switch under way has
    // nothing to fade: the new engine takes over at once.
    if (state != State::idle && retired == nullptr)
    {
        retired = std::move (current);
        current = std::move (incoming);
        setState (State::idle);
    }

    record (buffer, juce::jmin (channels, buffer.getNumChannels()), numSamples);
}

void SwitchingConvolution::resumeFrom (const SwitchingConvolution& other, bool atOnce) noexcept
{
    // Ring indices mean the same in both slots only when capacity and channel count match;
    // otherwise nothing is changed.
    if (current == nullptr || other.capacity != capacity || other.history.getNumChannels() != history.getNumChannels())
        return;

    for (int c = 0; c < history.getNumChannels(); ++c)
        history.copyFrom (c, 0, other.history, c, 0, capacity);
    written = other.written;
    valid = other.valid;
    recordedChannels = other.recordedChannels;
    bringUp (atOnce);
}

void SwitchingConvolution::resume (bool atOnce) noexcept
{
    if (current == nullptr)
        return;

    resetEngines();
    bringUp (atOnce);
}

void SwitchingConvolution::bringUp (bool atOnce) noexcept
{
    // In real time this block may not take long: only the newest input is fed,
    // which carries most of what the engine would still be ringing with.
    const auto limit = atOnce ? valid
                              : (juce::int64) juce::jmax (minPrimeBudget, 8 * (int) spec.maximumBlockSize);

    auto feedNewest = [this, limit] (Engine& engine)
    {
        const auto length = juce::jmin ((juce::int64) engine.getCurrentIRSize(), valid, limit);
        const auto start = written - length;
        feed (engine, start, written, start, fadeInEnd (start, length, engine.getCurrentIRSize()),
              engine.getPosition() + length, std::numeric_limits<double>::max());
    };

    feedNewest (*current);
    if (state == State::fading)
        feedNewest (*incoming);
    if (state == State::priming)
        startPriming (juce::jmin ((juce::int64) incoming->getCurrentIRSize(), valid));
}

void SwitchingConvolution::resetEngines() noexcept
{
    if (current != nullptr)
        current->reset();
    if (incoming != nullptr)
        incoming->reset();
}

void SwitchingConvolution::reset() noexcept
{
    resetEngines();
    valid = 0;
    // With the history forgotten there is nothing left to replay, so the read position jumps to
    // the end and the next block begins the fade.
    if (state == State::priming)
        primeRead = written;
}

int SwitchingConvolution::getCurrentIRSize() const noexcept
{
    const int playing = current != nullptr ? current->getCurrentIRSize() : 0;
    return incoming != nullptr ? juce::jmax (playing, incoming->getCurrentIRSize()) : playing;
}

int SwitchingConvolution::getLatency() const noexcept
{
    return current != nullptr ? current->getLatency() : 0;
}

} // namespace corvantis
