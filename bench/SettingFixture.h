#pragma once

#include "BenchSettings.h"
#include "FloorConvolutions.h"

#include <memory>

namespace corvantis
{

// One setting made ready for measuring: an in-process processor in the
// setting, the impulses of the convolutions it runs (its floor) and its
// end-to-end impulse response. Only the fixtures of the two settings measured
// last are kept, so a run holds at most two processors at a time.
class SettingFixture
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int referenceBlock = 256;
    // Samples per benchmark iteration: one period of the peer's longest partition,
    // so every iteration carries the same share of the longer partitions' work.
    static constexpr int samplesPerIteration = 8192;
    static constexpr double responseSeconds = 3.0;
    static constexpr float responseFloor = 1.0e-6f;   // -120 dB re the unit impulse

    static SettingFixture& of (const BenchSetting& setting);
    static void release();

    // The processor prepared at the block size, its impulses installed, its
    // ramps settled on the demo input.
    BrakmoorProcessor& processor (int blockSize);

    // The convolutions the setting runs (its slots and reverb spaces that are active).
    const FloorConvolutions::Parts& floor() const noexcept { return floorParts; }
    // Only its slots whose part starts with the prefix ("space"), or only its reverb ("reverb").
    FloorConvolutions::Parts section (const juce::String& prefix) const;
    // The impulses (left input, right input) of the reverb space in use; empty when none is.
    std::vector<juce::AudioBuffer<float>> reverbImpulses() const;

    // A unit impulse on both inputs, rendered at the reference block size, from
    // after the reported latency to where it stays below -120 dB (at most 3 s).
    const juce::AudioBuffer<float>& response();
    // The same for each input alone (left, then right): the two inputs' stereo
    // responses, cut to one common length.
    const std::vector<juce::AudioBuffer<float>>& responsePerInput();

    // What the host plays into the two inputs: the mono DI on both (a mono
    // source on a stereo bus, the usual guitar track), or a stereo source whose
    // channels are independent (the DI on the left, the DI half its length
    // later on the right).
    enum class Source { mono, stereo };

    // The next numSamples of the demo performance (looped) into both channels.
    static void feed (juce::AudioBuffer<float>& block, int numSamples, Source source = Source::mono) noexcept;
    static const juce::AudioBuffer<float>& demo();

    const BenchSetting setting;

private:
    explicit SettingFixture (const BenchSetting& s);
    void settle (int blocks);
    juce::AudioBuffer<float> render (bool left, bool right);

    std::unique_ptr<BrakmoorProcessor> plugin;
    int preparedBlock = 0;
    bool settled = false;
    juce::AudioBuffer<float> block;
    FloorConvolutions::Parts floorParts;
    juce::AudioBuffer<float> endToEnd;
    std::vector<juce::AudioBuffer<float>> perInput;
};

} // namespace corvantis
