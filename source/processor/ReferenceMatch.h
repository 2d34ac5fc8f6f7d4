#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace corvantis
{

class BrakmoorProcessor;

// Finds the settings that make a DI recording sound like a reference recording
// (another performance, of any length and sample rate): renders the DI through
// every factory program, compares each render's long-term spectrum with the
// reference's (loudness-aligned, smoothed over third octaves, in the range where
// both have energy), ranks the programs, then fits the five-band equalizer, and
// the notch where it helps, to what remains between the best program and the
// reference. Runs on any thread but the audio thread (it renders on worker
// threads of its own); progress and cancel let a window run it in the background.
class ReferenceMatch
{
public:
    struct Recording
    {
        juce::AudioBuffer<float> audio;   // one or more channels
        double sampleRate = 48000.0;
    };

    struct Settings
    {
        double maxSeconds = 30.0;          // of the DI rendered through each program (its start)
        int threads = 0;                   // render threads; 0: one per core
        std::function<void (double)> progress;   // 0 ... 1, called on the thread that runs the match
        const std::atomic<bool>* cancel = nullptr;   // set to stop; the match then fails with "Cancelled."
    };

    struct Ranked
    {
        int program = 0;
        juce::String name;
        double distanceDb = 0.0;           // RMS difference of the smoothed, loudness-aligned spectra
    };

    struct Result
    {
        std::vector<Ranked> programs;      // every factory program, closest first
        int program = 0;                   // the one the match starts from (the closest)
        // Every parameter's value in its own units: the program with the fitted
        // equalizer (and notch) on top.
        std::vector<std::pair<juce::String, float>> values;
        bool notchUsed = false;
        double residualDb = 0.0;           // RMS difference left between the matched render and the reference
        double largestBandDb = 0.0;        // largest third-octave band difference, 100 Hz to 10 kHz (where compared)
        double lowHz = 0.0, highHz = 0.0;  // the range compared
    };

    // On failure returns false with a message for the user (and result untouched).
    static bool run (const Recording& di, const Recording& reference, const Settings& settings, Result& result,
                     juce::String& error);

    // Gives the processor the result's values, as a program does (without gestures).
    static void apply (const Result& result, juce::AudioProcessor& processor);

    // Level per band in dB of the recording's long-term spectrum (channels' power
    // averaged), on third-octave bands whose centres lie a twelfth of an octave
    // apart from bandHz (0) up; -inf-like (-300) for bands the rate cannot hold.
    static std::vector<double> bandLevels (const Recording& recording);
    static double bandHz (int band);
    static constexpr int numBands = 121;   // 19.7 Hz ... 20.2 kHz
};

} // namespace corvantis
