/*
 * Runs a setting's impulses through bare convolution engines, and its reverb spaces through the
 * reverb. The constructor builds everything for one block size, and process then feeds the same
 * input to each engine in turn. The outputs are not mixed or returned, as only the work matters.
 * Blocks must not exceed the size given at construction, because the work buffer is sized there
 * once.
 */
#include "FloorConvolutions.h"
#include "dsp/FFTScratch.h"
#include "processor/ReverbSpaces.h"

namespace corvantis
{

FloorConvolutions::FloorConvolutions (const Parts& parts, double sampleRate, int blockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    builder.prepare (spec, 0.0, std::move (unit), sampleRate);

    for (const auto& impulse : parts.slots)
        engines.push_back (builder.build (juce::AudioBuffer<float> (impulse.buffer), impulse.sampleRate));

    reverbSpaces[0] = parts.reverbSpaces[0];
    reverbSpaces[1] = parts.reverbSpaces[1];
    if (reverbSpaces[0] || reverbSpaces[1])
    {
        reverb.prepare (sampleRate, blockSize, 2);
        ReverbSpaces::install (reverb);
    }

    work.setSize (2, blockSize);
}

FloorConvolutions::~FloorConvolutions() = default;

void FloorConvolutions::process (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    {
        const FFTScratchScope fftScratch;   // as the processor runs its slots
        for (auto& engine : engines)
        {
            // Copied afresh for each engine, which overwrites work. A mono input fills both
            // channels from channel 0.
            for (int c = 0; c < 2; ++c)
                work.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, numSamples);
            engine->process (work.getArrayOfWritePointers(), 2, numSamples);
        }
    }

    // The reverb plays one space at a time (two only while they cross over).
    if (reverbSpaces[0] || reverbSpaces[1])
    {
        // With both spaces in use, space 0 is the one played.
        reverb.select (reverbSpaces[0] ? 0 : 1, true);
        reverb.process (input, numSamples);
    }
}

} // namespace corvantis
