#pragma once

#include "dsp/M7Reverb.h"
#include "dsp/SwitchingConvolution.h"

#include <memory>
#include <vector>

namespace corvantis
{

// The bare convolutions a setting must run, with nothing around them: each
// slot impulse in an engine of the type the processor's slots use, built as a
// slot builds it (same partitioning), and the reverb spaces in use in the
// reverb's own convolutions; stereo, at the same block size.
class FloorConvolutions
{
public:
    struct Impulse
    {
        juce::String part;   // "guitar A", "microphone 1", "space" ...
        juce::AudioBuffer<float> buffer;
        double sampleRate = 48000.0;
    };

    struct Parts
    {
        std::vector<Impulse> slots;
        bool reverbSpaces[2] {};

        int count() const noexcept { return (int) slots.size() + 2 * (reverbSpaces[0] + reverbSpaces[1]); }
    };

    FloorConvolutions (const Parts& parts, double sampleRate, int blockSize);
    ~FloorConvolutions();

    // Every slot engine convolves its own copy of the stereo block; the reverb
    // spaces take the block as their input.
    void process (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

private:
    SwitchingConvolution builder;
    std::vector<std::unique_ptr<SwitchingConvolution::Engine>> engines;
    BrakmoorM7 reverb;
    bool reverbSpaces[2] {};
    juce::AudioBuffer<float> work;
};

} // namespace corvantis
