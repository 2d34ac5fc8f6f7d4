#pragma once

// Synthesized direct-input guitar takes for level and tone measurements: what
// an under-saddle pickup hears of a plucked string (no body), from a
// Karplus-Strong string with a tuned all-pass, a pitch-dependent loss filter,
// a plucking-position comb and a pluck whose brightness follows its strength.
// Deterministic at any sample rate; each take peaks at -6 dBFS (sample peak).

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvantis::test
{
    namespace GuitarPhrases
    {
        // Steel strings, flat-picked: strummed open chords with accents and
        // ghosted up-strokes, then a picked run; bright, hard attacks (4 s).
        juce::AudioBuffer<float> steelStrummed (double sampleRate);

        // Nylon strings, finger-picked: thumb bass and soft treble arpeggios,
        // darker and shorter-lived, gentler dynamics (4.4 s).
        juce::AudioBuffer<float> nylonFingerpicked (double sampleRate);

        // The render tool's demo performance from its strummed chords into its
        // single-note phrase (4 s of it), brought to the same peak.
        juce::AudioBuffer<float> demoExcerpt (double sampleRate);

        struct Note
        {
            int start = 0, length = 0;   // samples
            double frequency = 0.0;      // the fundamental, Hz
            int midi = 0;
        };

        struct Chromatic
        {
            juce::AudioBuffer<float> audio;
            std::vector<Note> notes;
        };

        // Single notes of equal strength, one semitone apart from lowest to
        // highest (MIDI numbers), each ringing for noteSeconds and damped
        // before the next.
        Chromatic chromatic (double sampleRate, int lowest = 40, int highest = 76, double noteSeconds = 0.4);

        // Steady noise with a pickup take's long-term spectrum (white between
        // second-order cuts at 100 Hz and 3.5 kHz, between the bright steel and
        // the dark nylon take), the reference the factory programs are levelled on.
        juce::AudioBuffer<float> pickupNoise (double sampleRate, double seconds = 3.0);

        // Scales a take so that its sample peak sits at peakDb dBFS.
        void normalisePeak (juce::AudioBuffer<float>& audio, double peakDb);
    }
}
