#pragma once

#include "dsp/PartitionedConvolver.h"
#include "dsp/Ramp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// The M7 convolution reverb: two true-stereo spaces, each with one stereo
// response for the left input and one for the right input. The impulses come
// from outside through install; the reverb reads no files or resources itself.
//
// It keeps the send it has heard, as long as its longest space rings, also
// while it is off. A space that starts (the reverb switched on, or the space
// changed) is first brought up to that history, as the convolution slots
// prime a new impulse, so it sounds as if it had been running all along: no
// splash of a cold start, no dip while its tail builds up. Then it plays; a
// space that takes over from another crosses over in 80 ms at constant power.
// In real time the priming is spread over blocks (the old space plays on
// meanwhile); offline it is done at once.
class BrakmoorM7
{
public:
    // Sizes the work for the rate, block size and output channels (audio
    // stopped). Both spaces are silent until their impulses are installed again.
    void prepare (double sampleRate, int maxBlock, int numChannels);

    // Normalises one space's impulses (two channels each: left output, right
    // output), folds them for a mono output, brings them from impulseRate to
    // the processing rate and installs them into the space's convolutions,
    // synchronously, for the rate and block size of the last prepare. Audio
    // stopped; it allocates. A missing or malformed impulse leaves that side
    // silent. The convolutions add no latency.
    void install (int space, juce::AudioBuffer<float>&& leftInput, juce::AudioBuffer<float>&& rightInput,
                  double impulseRate);

    // Before each process: the space that should play (0 or 1), or -1 for
    // none (every space stops and drops its state; the history goes on).
    // Primes a space that starts, as far as this block may (all of it atOnce).
    void select (int space, bool atOnce) noexcept;
    // Records the send and plays the spaces that are playing into output().
    void process (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    // What the spaces played in the last process (two channels).
    const juce::AudioBuffer<float>& output() const noexcept { return mix; }
    // Whether the space played in the last process (or will, once selected and primed).
    bool isRunning (int space) const noexcept { return spaces[space & 1].state == State::playing; }
    // Whether any space plays: the return can be heard.
    bool isPlaying() const noexcept { return isRunning (0) || isRunning (1); }
    bool isMono() const noexcept { return monoOutput; }
    // How long the space rings (ImpulseTail of its responses), once installed.
    double tailSeconds (int space) const noexcept { return spaces[space & 1].tailSeconds; }

private:
    enum class State { idle, priming, playing };

    struct Space
    {
        // Both inputs through their stereo responses, summed per output (one
        // input through the folded responses for a mono output).
        PartitionedConvolver convolution;
        bool installed = false;   // for the rate and block size of the last prepare
        double tailSeconds = 0.0;
        int length = 1;           // impulse samples: what priming must feed
        State state = State::idle;
        juce::int64 primeRead = 0;
        Ramp level;               // 0 ... 1, heard at constant power (sin of a quarter turn)
        juce::AudioBuffer<float> work;
    };

    void stop (Space& space) noexcept;
    void record (const juce::AudioBuffer<float>& input, int numSamples) noexcept;
    void prime (Space& space, juce::int64 budget) noexcept;

    bool monoOutput = false;
    Space spaces[2];
    double sampleRate = 48000.0;
    int maxBlock = 512;

    // The send heard, a ring of `capacity` samples per input; `written` counts every one.
    juce::AudioBuffer<float> history;
    int capacity = 0;
    juce::int64 written = 0;
    juce::AudioBuffer<float> scratch, mix;
};

} // namespace corvantis
