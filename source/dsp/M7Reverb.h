#pragma once

#include <juce_dsp/juce_dsp.h>

// The M7 convolution reverb: two true-stereo spaces, each with one stereo
// response for the left input and one for the right input.
class BrakmoorM7
{
public:
    BrakmoorM7();

    void prepare (double sampleRate, int maxBlock, int numChannels);
    void process (const juce::AudioBuffer<float>& input, int numSamples, bool use0, bool use1) noexcept;

    struct Space
    {
        Space (juce::dsp::ConvolutionMessageQueue& queue);

        juce::dsp::Convolution leftInput, rightInput;
        bool running = true;
        juce::AudioBuffer<float> leftWork, rightWork, spaceOutput;
    };

    juce::dsp::ConvolutionMessageQueue spaceQueue { 64 };
    bool monoOutput = false;
    Space spaces[2];
};
