#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace corvantis
{

// Estimates a guitar body impulse from one take recorded through the pickup and a
// microphone at the same time: the response that turns the pickup signal into the
// microphone signal. Pure computation, safe to run on any thread but the audio thread.
class BodyCapture
{
public:
    static constexpr double outputRate = 48000.0;
    static constexpr double minimumTakeSeconds = 10.0;
    static constexpr double maximumLengthMs = 500.0;
    static constexpr double minimumLengthMs = 5.0;

    struct Settings
    {
        double lengthMs = 0.0;        // 0: chosen from the estimate's own decay
        bool minimumPhase = false;
    };

    struct Band
    {
        double lowHz = 0, centreHz = 0, highHz = 0;
        float coherence = 0;          // mean squared coherence of the bins in the band
    };

    struct Result
    {
        juce::AudioBuffer<float> impulse;     // mono, outputRate, peak at -1 dBFS
        // Times after the pickup (negative: the microphone leads it).
        double lagMs = 0.0;                   // the alignment: where the channels' weighted cross-correlation peaks
        double lagSamples = 0.0;              // the same at the take's sample rate
        double onsetMs = 0.0;                 // where the response rises out of the noise: the delay the impulse removes
        double onsetSamples = 0.0;            // the same at the take's sample rate
        double strongestMs = 0.0;             // the response's strongest arrival
        // Where the onset sits in the written impulse: after a faded pre-roll, or at
        // its first sample when minimum phase.
        double impulseOnsetMs = 0.0;
        double lengthMs = 0.0;
        bool lengthFromDecay = true;
        bool minimumPhase = false;
        int segments = 0;                     // spectral averages taken
        double binHz = 0.0;
        std::vector<float> coherence;         // squared coherence per bin, 0 ... outputRate / 2

        // Coherence averaged over fractional-octave bands centred on 1 kHz * 2^(k * fraction).
        std::vector<Band> bands (double fractionOfOctave, double lowHz, double highHz) const;
    };

    // Called with 0 ... 1; returning false cancels the estimate.
    using Progress = std::function<bool (double)>;

    // pickup and mic hold numSamples each at sampleRate. On failure the result is
    // untouched and error holds a message for the user.
    static bool estimate (const float* pickup, const float* mic, int numSamples, double sampleRate,
                          const Settings& settings, Result& result, juce::String& error,
                          const Progress& progress = {});

    // The impulse as a 24-bit mono WAV file at outputRate.
    static juce::MemoryBlock toWav (const juce::AudioBuffer<float>& impulse);
};

} // namespace corvantis
