#pragma once

#include "dsp/PartitionedConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// The M7 convolution reverb: two true-stereo spaces, each with one stereo
// response for the left input and one for the right input. The effect block
// crossfades, filters and mixes the spaces' outputs. The impulses come from
// outside through install; the reverb reads no files or resources itself.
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

    // Runs the spaces in use into their outputs; idle spaces drop their tails.
    void process (const juce::AudioBuffer<float>& input, int numSamples, bool use0, bool use1) noexcept;

    // What a space produced in the last process call (two channels).
    const juce::AudioBuffer<float>& output (int space) const noexcept { return spaces[space & 1].spaceOutput; }
    // Whether the space processed audio in the last block.
    bool isRunning (int space) const noexcept { return spaces[space & 1].running; }
    bool isMono() const noexcept { return monoOutput; }
    // How long the space rings (ImpulseTail of its responses), once installed.
    double tailSeconds (int space) const noexcept { return spaces[space & 1].tailSeconds; }

private:
    struct Space
    {
        // Both inputs through their stereo responses, summed per output (one
        // input through the folded responses for a mono output).
        PartitionedConvolver convolution;
        bool running = true;
        bool installed = false;   // for the rate and block size of the last prepare
        double tailSeconds = 0.0;
        juce::AudioBuffer<float> spaceOutput;
    };

    bool monoOutput = false;
    Space spaces[2];
    double sampleRate = 48000.0;
    int maxBlock = 512;
};

} // namespace corvantis
