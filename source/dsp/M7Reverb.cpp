#include "dsp/M7Reverb.h"
#include "dsp/FFTScratch.h"
#include "dsp/ImpulseTail.h"
#include "dsp/ImpulseResampler.h"

#include <cmath>

namespace corvantis
{

namespace
{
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
        space.running = true;   // the first idle block drops whatever an earlier prepare left
        space.spaceOutput.setSize (2, maxBlock);
        space.spaceOutput.clear();
    }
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

    // A mono output has one input, heard through both (folded) responses.
    if (monoOutput)
        space.convolution.loadForOneInput (L, 2, maxBlock);
    else
        space.convolution.loadTrueStereo (L, R, maxBlock);

    space.spaceOutput.setSize (2, maxBlock);
    space.spaceOutput.clear();
    space.running = true;
    space.installed = true;
}

void BrakmoorM7::process (const juce::AudioBuffer<float>& input, int numSamples, bool use0, bool use1) noexcept
{
    const FFTScratchScope fftScratch;   // the convolutions' FFT scratch comes from the pool
    const bool use[2] = { use0, use1 };
    const int inputChannels = input.getNumChannels();

    for (int i = 0; i < 2; ++i)
    {
        auto& space = spaces[i];
        const int n = juce::jmin (numSamples, space.spaceOutput.getNumSamples());
        if (n <= 0)
            continue;

        if (use[i] && space.installed)
        {
            space.running = true;

            // The inputs go in as the output channels, which the convolution overwrites.
            auto& work = space.spaceOutput;
            if (input.hasBeenCleared() || inputChannels == 0)
                work.clear (0, n);
            else
                for (int c = 0; c < 2; ++c)
                    work.copyFrom (c, 0, input, juce::jmin (c, inputChannels - 1), 0, n);
            space.convolution.process (work.getArrayOfWritePointers(), 2, n);
        }
        else
        {
            if (space.running)
            {
                space.convolution.reset();
                space.running = false;
            }

            if (! space.spaceOutput.hasBeenCleared())
            {
                // clear() on the whole buffer is what keeps the cleared mark.
                if (n == space.spaceOutput.getNumSamples())
                    space.spaceOutput.clear();
                else
                    for (int c = 0; c < 2; ++c)
                        space.spaceOutput.clear (c, 0, n);
            }
        }
    }
}

} // namespace corvantis
