#include "processor/ReverbSpaces.h"
#include "processor/WavFromMemory.h"
#include "resources/Assets.h"

namespace corvantis
{

namespace
{
    // The reverb's impulses are 48 kHz material, whatever their files say.
    constexpr double impulseRate = 48000.0;

    // One two-channel response (left output, right output); empty when the
    // resource is missing or not a stereo WAV, which the reverb turns into silence.
    juce::AudioBuffer<float> readResponse (const juce::String& name)
    {
        int size = 0;
        juce::MemoryBlock block;
        const char* data = Assets::read (name.toRawUTF8(), size, block);

        juce::AudioBuffer<float> response;
        double fileRate = 0.0;
        if (data != nullptr && size > 0)
            WavFromMemory::read (data, (size_t) size, 2, response, fileRate);
        return response;
    }
}

void ReverbSpaces::install (BrakmoorM7& reverb)
{
    for (int space = 0; space < 2; ++space)
    {
        const juce::String stem = "reverb_" + juce::String (space + 1);
        reverb.install (space, readResponse (stem + "_L_wav"), readResponse (stem + "_R_wav"), impulseRate);
    }
}

} // namespace corvantis
