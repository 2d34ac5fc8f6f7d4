#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvantis
{

// Brings an impulse response to the processing rate before it reaches a
// convolution, so that the engines never resample on their own. Runs on the
// threads that decode impulses (worker, prepareToPlay), never on the audio thread:
// it allocates.
//
// The result keeps the impulse's frequency response (level included): the
// samples are scaled by fromRate / toRate, because a convolution sums over
// toRate / fromRate times as many samples.
class ImpulseResampler
{
public:
    enum class Phase
    {
        // Band-limited interpolation that keeps the impulse's timing. Right for
        // impulses with a quiet lead-in (bodies, rooms, reverbs, most imports).
        linear,
        // For minimum-phase impulses that start at their peak (microphones): the
        // interpolation's pre-ringing would fall before the first sample and be
        // lost, taking level and bass cut with it, so the magnitude response is
        // resampled and the impulse rebuilt as minimum phase at the new rate.
        minimum
    };

    // The impulse at toRate; a copy when the rates already match. An empty
    // buffer stays empty.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& impulse, double fromRate,
                                              double toRate, Phase phase = Phase::linear);

    // Whether two rates count as the same (no resampling).
    static bool sameRate (double a, double b) noexcept;
};

} // namespace corvantis
