#include "DemoPerformance.h"

#include <cmath>
#include <vector>

namespace corvantis
{

namespace
{
    // Small deterministic generator, so the demo is the same everywhere.
    struct Noise
    {
        explicit Noise (unsigned seed) : state (seed * 2654435761u + 1u) {}
        float next() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) ((double) state / 4294967295.0 * 2.0 - 1.0);
        }
        unsigned state;
    };

    // One plucked string: a Karplus-Strong loop with a fractional delay, a
    // loss filter whose brightness falls with pitch, and a pick-position comb.
    void pluck (std::vector<float>& out, double sampleRate, double startSeconds, double frequency,
                float velocity, double sustainSeconds, unsigned seed)
    {
        const int start = (int) (startSeconds * sampleRate);
        const int length = (int) (sustainSeconds * sampleRate);
        const double period = sampleRate / frequency;
        const int delay = juce::jmax (2, (int) period);
        const float frac = (float) (period - delay);

        std::vector<float> loop ((size_t) delay + 2);
        Noise noise (seed);
        float lowpass = 0.0f;
        for (auto& v : loop)
        {
            lowpass += 0.6f * (noise.next() - lowpass);   // pick softness
            v = lowpass * velocity;
        }

        // Pick position about an eighth of the string from the bridge.
        const int pickOffset = juce::jmax (1, delay / 8);
        for (size_t i = loop.size() - 1; i >= (size_t) pickOffset; --i)
            loop[i] -= loop[i - (size_t) pickOffset] * 0.7f;

        const double decayPerPeriod = std::pow (0.001, period / (sampleRate * sustainSeconds * 0.55));
        const float loss = (float) decayPerPeriod;
        const float brightness = (float) juce::jlimit (0.25, 0.48, 0.48 - frequency / 4000.0);

        int index = 0;
        float previous = 0.0f;
        for (int n = 0; n < length && start + n < (int) out.size(); ++n)
        {
            const int a = index;
            const int b = (index + 1) % delay;
            const float current = loop[(size_t) a] * (1.0f - frac) + loop[(size_t) b] * frac;
            const float filtered = loss * (brightness * previous + (1.0f - brightness) * current);
            previous = current;
            loop[(size_t) a] = filtered;
            index = b;

            // Release: a short fade at the end of the note.
            const float fade = n > length - 2400 ? (float) (length - n) / 2400.0f : 1.0f;
            out[(size_t) (start + n)] += current * fade;
        }
    }

    double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    void strum (std::vector<float>& out, double sampleRate, double at, std::initializer_list<int> notes,
                bool down, float velocity, double sustain, unsigned seed)
    {
        std::vector<int> strings (notes);
        if (! down)
            std::reverse (strings.begin(), strings.end());
        double t = at;
        for (int note : strings)
        {
            if (note > 0)
                pluck (out, sampleRate, t, midiToHz (note), velocity, sustain, seed++);
            t += 0.012;
            velocity *= 0.93f;
        }
    }
}

juce::AudioBuffer<float> DemoPerformance::render (double sampleRate, int variation)
{
    const double seconds = 14.0;
    std::vector<float> mono ((size_t) (seconds * sampleRate), 0.0f);

    // Strummed chords (standard tuning, open voicings; 0 = string not played): G,
    // Cadd9, D, Em7; then a single-note phrase over the last chord and a ringing
    // close. Another take (variation 1) plays the same song with another strumming
    // pattern and touch, on strings whose noise differs; variation 2 plays another
    // phrase too.
    const std::initializer_list<int> G { 43, 47, 50, 55, 59, 67 };
    const std::initializer_list<int> C { 0, 48, 52, 55, 62, 67 };
    const std::initializer_list<int> D { 0, 0, 50, 57, 62, 66 };
    const std::initializer_list<int> Em { 40, 47, 52, 55, 62, 67 };
    const bool demo = variation == 0;
    const std::vector<int> phrase = variation < 2 ? std::vector<int> { 64, 67, 69, 71, 74, 71, 69, 67, 64, 62, 59, 55 }
                                                  : std::vector<int> { 67, 71, 74, 72, 71, 69, 67, 66, 64, 62, 59, 57, 55 };

    unsigned seed = demo ? 11u : 11u + 1000u * (unsigned) variation;
    double t = 0.1;
    for (const auto& chord : { G, C, D, Em })
    {
        if (demo)
        {
            strum (mono, sampleRate, t, chord, true, 0.9f, 2.2, seed += 7);
            strum (mono, sampleRate, t + 0.75, chord, false, 0.55f, 1.6, seed += 7);
            strum (mono, sampleRate, t + 1.125, chord, true, 0.7f, 1.8, seed += 7);
        }
        else
        {
            strum (mono, sampleRate, t, chord, true, 0.8f, 2.0, seed += 7);
            strum (mono, sampleRate, t + 0.5, chord, true, 0.6f, 1.8, seed += 7);
            strum (mono, sampleRate, t + 1.0, chord, false, 0.65f, 1.7, seed += 7);
        }
        t += 1.5;
    }

    for (int note : phrase)
    {
        pluck (mono, sampleRate, t, midiToHz (note), demo ? 0.8f : 0.75f, 1.4, seed += 3);
        t += demo ? 0.28 : 0.26;
    }
    strum (mono, sampleRate, t + 0.2, G, true, 0.85f, 3.5, seed += 7);

    // Piezo character: a gentle high-frequency lift and no low body.
    juce::AudioBuffer<float> result (1, (int) mono.size());
    float hpState = 0.0f, previous = 0.0f, peak = 0.0f;
    const float hp = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 90.0 / sampleRate);
    for (size_t i = 0; i < mono.size(); ++i)
    {
        hpState = hp * (hpState + mono[i] - previous);
        previous = mono[i];
        result.setSample (0, (int) i, hpState);
        peak = juce::jmax (peak, std::abs (hpState));
    }
    if (peak > 0.0f)
        result.applyGain (0.35f / peak);   // about -9 dBFS, where a DI track usually peaks
    return result;
}

} // namespace corvantis
