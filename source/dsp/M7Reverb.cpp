#include "dsp/M7Reverb.h"
#include "dsp/FFTScratch.h"
#include "dsp/ImpulseResampler.h"
#include "resources/Resources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
    // The rate the reverb's impulses are taken at, whatever their files say.
    constexpr double impulseRate = 48000.0;

    juce::AudioBuffer<float> silentImpulse()
    {
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.clear();
        return buffer;
    }
}

BrakmoorM7::Space::Space (juce::dsp::ConvolutionMessageQueue& queue)
    : leftInput (juce::dsp::Convolution::NonUniform { 2048 }, queue),
      rightInput (juce::dsp::Convolution::NonUniform { 2048 }, queue)
{
}

BrakmoorM7::BrakmoorM7()
    : spaces { Space (spaceQueue), Space (spaceQueue) }
{
}

juce::AudioBuffer<float> BrakmoorM7::readImpulse (const juce::String& name)
{
    int size = 0;
    juce::MemoryBlock block;
    const char* data = Assets::read (name.toRawUTF8(), size, block);

    if (data == nullptr || size <= 0)
        return silentImpulse();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return silentImpulse();

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, length);
    if (! reader->read (&buffer, 0, length, 0, true, true))
        return silentImpulse();

    return buffer;
}

void BrakmoorM7::prepare (double newSampleRate, int newMaxBlock, int numChannels)
{
    sampleRate = newSampleRate;
    maxBlock = juce::jmax (1, newMaxBlock);
    monoOutput = numChannels == 1;

    for (int i = 0; i < 2; ++i)
    {
        const juce::String stem = "reverb_" + juce::String (i + 1);
        installSpace (i, readImpulse (stem + "_L_wav"), readImpulse (stem + "_R_wav"));
    }
}

void BrakmoorM7::installSpace (int index, juce::AudioBuffer<float> L, juce::AudioBuffer<float> R)
{
    jassert (index == 0 || index == 1);
    auto& space = spaces[index & 1];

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
        for (int n = 0; n < length; ++n)
        {
            const double v = (n < L.getNumSamples() ? (double) L.getSample (c, n) : 0.0)
                             + (n < R.getNumSamples() ? (double) R.getSample (c, n) : 0.0);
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

    // The responses are 48 kHz material; they reach the convolutions at the processing
    // rate, resampled after the normalisation so that the level is the 48 kHz one.
    L = ImpulseResampler::resample (L, impulseRate, sampleRate);
    R = ImpulseResampler::resample (R, impulseRate, sampleRate);

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) maxBlock, 2 };

    space.leftInput.loadImpulseResponse (std::move (L), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    space.leftInput.prepare (processSpec);
    space.leftWork.setSize (2, maxBlock);

    space.rightInput.loadImpulseResponse (std::move (R), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                          juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    space.rightInput.prepare (processSpec);
    space.rightWork.setSize (2, maxBlock);

    space.spaceOutput.setSize (2, maxBlock);
    space.spaceOutput.clear();
    space.running = true;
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

        if (use[i])
        {
            space.running = true;

            auto feed = [&] (juce::AudioBuffer<float>& work, juce::dsp::Convolution& convolution, int channel)
            {
                for (int c = 0; c < 2; ++c)
                {
                    if (input.hasBeenCleared() || channel >= inputChannels)
                        work.clear (c, 0, n);
                    else
                        work.copyFrom (c, 0, input, channel, 0, n);
                }

                juce::dsp::AudioBlock<float> block (work.getArrayOfWritePointers(), 2, (size_t) n);
                convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
            };

            feed (space.leftWork, space.leftInput, 0);
            if (! monoOutput)
                feed (space.rightWork, space.rightInput, juce::jmin (1, inputChannels - 1));

            for (int c = 0; c < 2; ++c)
            {
                space.spaceOutput.copyFrom (c, 0, space.leftWork, c, 0, n);
                if (! monoOutput)
                    space.spaceOutput.addFrom (c, 0, space.rightWork, c, 0, n);
            }
        }
        else
        {
            if (space.running)
            {
                space.leftInput.reset();
                space.rightInput.reset();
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
