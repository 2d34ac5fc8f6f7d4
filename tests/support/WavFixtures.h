#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Small WAV files written byte by byte, so the tests control every header field
// (rates and channel counts a WAV writer might refuse included).
namespace corvantis::test
{
    // Sample value of channel c at frame i, in -1 ... 1.
    using SampleFunction = std::function<float (int channel, int frame)>;

    // 32-bit float WAV (format 3) unless bits is 16 (PCM).
    juce::MemoryBlock makeWav (int channels, double sampleRate, int frames, const SampleFunction& sample, int bits = 32);

    // A decaying noise burst: a plausible, non-silent impulse.
    juce::MemoryBlock makeImpulseWav (int channels = 1, double sampleRate = 48000.0, int frames = 2400,
                                      unsigned seed = 1);

    // A fresh, empty folder under the system temp folder, deleted on destruction.
    class TempFolder
    {
    public:
        TempFolder();
        ~TempFolder();
        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const;
        const juce::File& get() const noexcept { return folder; }

    private:
        juce::File folder;
    };
}
