#pragma once

#include <juce_dsp/juce_dsp.h>

// The M7 convolution reverb: two true-stereo spaces, each with one stereo
// response for the left input and one for the right input. The effect block
// crossfades, filters and mixes the spaces' outputs.
class BrakmoorM7
{
public:
    BrakmoorM7();

    // Loads both factory spaces and prepares them (audio stopped).
    void prepare (double sampleRate, int maxBlock, int numChannels);

    // Runs the spaces in use into their spaceOutput; idle spaces drop their tails.
    void process (const juce::AudioBuffer<float>& input, int numSamples, bool use0, bool use1) noexcept;

    // Normalises, folds for a mono output and installs one space's impulses
    // (48 kHz, two channels each: left output, right output) into its convolutions,
    // synchronously, for the rate and block size of the last prepare. prepare uses it
    // for the factory impulses; it can also install others while audio is stopped.
    void installSpace (int index, juce::AudioBuffer<float> leftImpulse, juce::AudioBuffer<float> rightImpulse);

    struct Space
    {
        explicit Space (juce::dsp::ConvolutionMessageQueue& queue);

        juce::dsp::Convolution leftInput, rightInput;
        bool running = true;
        juce::AudioBuffer<float> leftWork, rightWork, spaceOutput;
    };

    juce::dsp::ConvolutionMessageQueue spaceQueue { 64 };
    bool monoOutput = false;
    Space spaces[2];

private:
    static juce::AudioBuffer<float> readImpulse (const juce::String& name);

    double sampleRate = 48000.0;
    int maxBlock = 512;
};
