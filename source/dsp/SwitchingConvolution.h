#pragma once

#include "dsp/PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace corvantis
{

// One convolution slot that changes its impulse without a click. The engine
// for a new impulse is built whole off the audio thread; the audio thread
// primes it with the input the slot has heard (a history sized in prepare),
// so that it sounds as if it had been running all along, and then crossfades
// to it. While nothing changes only one engine runs.
class SwitchingConvolution
{
public:
    // Engines are built whole by the thread that asks for them.
    using Engine = PartitionedConvolver;

    static constexpr double fadeSeconds = 0.03;

    SwitchingConvolution();
    ~SwitchingConvolution();

    // With the audio thread stopped: sizes the history (historySeconds of
    // input) and the work buffers, and installs an engine for the impulse.
    void prepare (const juce::dsp::ProcessSpec& spec, double historySeconds,
                  juce::AudioBuffer<float>&& impulse, double impulseRate);

    // Any thread but the audio thread, after prepare: a ready engine for the
    // impulse, resampled to the prepared rate, stereo, neither trimmed nor normalised.
    std::unique_ptr<Engine> build (juce::AudioBuffer<float>&& impulse, double impulseRate) const;

    // Audio thread. True when a new engine can be taken: no switch under way
    // and no retired engine waiting to be collected.
    bool canAccept() const noexcept;
    // Starts a switch to the engine. Offline the priming is done in the next
    // block at once; in real time it is spread over blocks.
    void accept (std::unique_ptr<Engine>&& engine, bool primeAtOnce) noexcept;
    // The engine a finished switch replaced, for another thread to destroy.
    std::unique_ptr<Engine> takeRetired() noexcept;
    bool hasRetired() const noexcept { return retired != nullptr; }
    bool isSwitching() const noexcept { return state != State::idle; }

    // Convolves channels × numSamples (numSamples <= the prepared block) in place.
    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;
    // Records input the slot lets pass without convolving, so a later switch can prime with it.
    void listen (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;
    // Takes the other slot's history as its own and brings the engines up to
    // it (a slot that restarts on the same input as the other). Offline with
    // all of it; in real time with as much as a few blocks' work allows.
    void resumeFrom (const SwitchingConvolution& other, bool atOnce) noexcept;
    // Starts the engines again from a clean state and brings them up to the
    // slot's own history (a slot that starts on input it has been listening to).
    void resume (bool atOnce) noexcept;
    // Forgets the engines' state and the history (a slot that stops).
    void reset() noexcept;
    // Forgets the history only (a slot that stopped listening).
    void forgetHistory() noexcept { valid = 0; }

    // The longer of the playing and the incoming impulse, in samples.
    int getCurrentIRSize() const noexcept;
    int getLatency() const noexcept;

private:
    enum class State { idle, priming, fading };

    void setState (State next) noexcept;
    void record (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;
    void prime (double workBudget) noexcept;
    void startPriming (juce::int64 length) noexcept;
    juce::int64 fadeInEnd (juce::int64 start, juce::int64 length, int impulseSize) const noexcept;
    // Warms the engine on history from … to (fading in what lies before
    // fadeInEnd; output from the engine's own position `horizon` on matters)
    // until it has done workBudget of work; returns how far it got.
    juce::int64 feed (Engine& engine, juce::int64 from, juce::int64 to, juce::int64 fadeStart, juce::int64 fadeInEnd,
                      juce::int64 horizon, double workBudget) noexcept;
    void resetEngines() noexcept;
    void bringUp (bool atOnce) noexcept;
    static void run (Engine& engine, juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

    std::unique_ptr<Engine> current, incoming, retired;
    State state = State::idle;
    bool primeAtOnce = false;

    // Input history: a ring of `capacity` samples; `written` counts every
    // sample recorded, `valid` how many of the newest are real input.
    juce::AudioBuffer<float> history;
    int capacity = 0, historyLength = 0;
    juce::int64 written = 0, valid = 0;
    int recordedChannels = 1;

    juce::int64 primeRead = 0, primeStart = 0, primeFadeInEnd = 0, primeHorizon = 0;
    int fadePosition = 0;
    std::vector<float> fade;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchingConvolution)
};

} // namespace corvantis
