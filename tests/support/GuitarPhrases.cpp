#include "support/GuitarPhrases.h"

#include "DemoPerformance.h"

#include <cmath>
#include <cstdint>

namespace corvantis::test::GuitarPhrases
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;

        // xorshift32: the same noise on every machine.
        struct Noise
        {
            explicit Noise (std::uint32_t seed) : state (seed * 2654435761u + 12345u) {}
            double next() noexcept
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                return (double) state / 4294967295.0 * 2.0 - 1.0;
            }
            std::uint32_t state;
        };

        double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

        // How a kind of string and the hand that plays it sound.
        struct Voicing
        {
            double pluckPosition;     // fraction of the string from the bridge
            double softness;          // 0 ... 1: low-pass of the pluck at full strength
            double softnessAtRest;    // ... and at zero strength (a soft pluck is darker)
            double lossBrightness;    // 0 ... 0.5: the loop filter's second tap (more: darker)
            double sustainLow;        // seconds to -60 dB at 82 Hz
            double sustainHigh;       // ... at 660 Hz
        };

        constexpr Voicing steel { 0.12, 0.25, 0.75, 0.16, 7.0, 2.6 };
        constexpr Voicing nylon { 0.22, 0.7, 0.9, 0.4, 3.6, 1.1 };

        // One plucked note added into out from `start` for at most `length`
        // samples; the last 6 ms fade out (a finger or the next stroke damps it).
        void pluck (std::vector<double>& out, double rate, int start, int length, double frequency, double strength,
                    const Voicing& v, std::uint32_t seed)
        {
            const double period = rate / frequency;
            // The loop: an integer delay, the loss filter's half-sample-ish delay
            // and a first-order all-pass that tunes the rest.
            const double filterDelay = v.lossBrightness;
            int delay = (int) std::floor (period - filterDelay - 0.1);
            delay = std::max (2, delay);
            const double fraction = period - filterDelay - delay;   // 0.1 ... 1.1
            const double allpass = (1.0 - fraction) / (1.0 + fraction);

            // Decay per loop from the sustain at this pitch (log-interpolated).
            const double t = juce::jlimit (0.0, 1.5, std::log2 (frequency / 82.4) / 3.0);
            const double sustain = v.sustainLow * std::pow (v.sustainHigh / v.sustainLow, t);
            const double loopGain = std::pow (0.001, period / (rate * sustain));

            // The pluck: noise through a one-pole low-pass that opens with strength,
            // then the comb of the plucking position.
            std::vector<double> line ((size_t) delay, 0.0);
            Noise noise (seed);
            const double soft = v.softnessAtRest + (v.softness - v.softnessAtRest) * juce::jlimit (0.0, 1.0, strength);
            double lp = 0.0;
            for (auto& x : line)
            {
                lp += (1.0 - soft) * (noise.next() - lp);
                x = lp;
            }
            const int comb = std::max (1, (int) std::lround (v.pluckPosition * delay));
            for (int i = delay - 1; i >= comb; --i)
                line[(size_t) i] -= line[(size_t) (i - comb)];
            double mean = 0.0;
            for (auto x : line)
                mean += x;
            mean /= delay;
            double peak = 1e-9;
            for (auto& x : line)
                peak = std::max (peak, std::abs (x -= mean));
            for (auto& x : line)
                x *= strength / peak;

            const int fade = (int) (0.006 * rate);
            double previous = 0.0, apIn = 0.0, apOut = 0.0;
            int index = 0;
            for (int n = 0; n < length && start + n < (int) out.size(); ++n)
            {
                const double current = line[(size_t) index];
                const double lossy = loopGain * ((1.0 - v.lossBrightness) * current + v.lossBrightness * previous);
                previous = current;
                const double tuned = allpass * lossy + apIn - allpass * apOut;
                apIn = lossy;
                apOut = tuned;
                line[(size_t) index] = tuned;
                index = index + 1 == delay ? 0 : index + 1;

                const double gain = n >= length - fade ? (double) (length - n) / fade : 1.0;
                out[(size_t) (start + n)] += current * gain;
            }
        }

        // A six-string guitar: a new note on a string damps the one it rang.
        struct Guitar
        {
            Guitar (double r, double seconds, const Voicing& v) : rate (r), voicing (v), out ((size_t) (seconds * r), 0.0) {}

            struct Ringing
            {
                double at = -1.0, frequency = 0.0, strength = 0.0;
                std::uint32_t seed = 0;
            };

            void play (int string, double at, int midi, double strength)
            {
                flush (string, at);
                strings[string] = { at, midiToHz (midi), strength, ++seed };
            }

            // A strum: notes by string from the lowest (down) or the highest (up),
            // spread over `spread` seconds, each a little softer than the last.
            void strum (double at, std::initializer_list<int> chord, bool down, double strength, double spread = 0.045)
            {
                std::vector<int> notes (chord);
                const int count = (int) notes.size();
                for (int k = 0; k < count; ++k)
                {
                    const int string = down ? k : count - 1 - k;
                    if (notes[(size_t) string] > 0)
                        play (string, at + spread * k / count, notes[(size_t) string], strength * std::pow (0.94, k));
                }
            }

            void flush (int string, double until)
            {
                auto& s = strings[string];
                if (s.at >= 0.0)
                    pluck (out, rate, (int) (s.at * rate), (int) ((until - s.at) * rate), s.frequency, s.strength, voicing,
                           s.seed);
                s.at = -1.0;
            }

            juce::AudioBuffer<float> finish (double hpHz, double peakHz, double peakDb, double peakQ, double topHz)
            {
                for (int s = 0; s < 6; ++s)
                    flush (s, (double) out.size() / rate);
                return pickup (out, rate, hpHz, peakHz, peakDb, peakQ, topHz);
            }

            // An under-saddle pickup: a low cut, its "quack" peak and a top roll-off
            // (0: none), as cookbook biquads in double precision.
            static juce::AudioBuffer<float> pickup (const std::vector<double>& x, double rate, double hpHz, double peakHz,
                                                    double peakDb, double peakQ, double topHz)
            {
                struct Biquad
                {
                    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                    double run (double v)
                    {
                        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                        x2 = x1; x1 = v; y2 = y1; y1 = y;
                        return y;
                    }
                };
                auto highPass = [rate] (double f, double q)
                {
                    const double w = 2 * pi * f / rate, a = std::sin (w) / (2 * q), c = std::cos (w), a0 = 1 + a;
                    return Biquad { (1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - a) / a0 };
                };
                auto lowPass = [rate] (double f, double q)
                {
                    const double w = 2 * pi * f / rate, a = std::sin (w) / (2 * q), c = std::cos (w), a0 = 1 + a;
                    return Biquad { (1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - a) / a0 };
                };
                auto peaking = [rate] (double f, double db, double q)
                {
                    const double A = std::pow (10.0, db / 40), w = 2 * pi * f / rate, a = std::sin (w) / (2 * q);
                    const double c = std::cos (w), a0 = 1 + a / A;
                    return Biquad { (1 + a * A) / a0, -2 * c / a0, (1 - a * A) / a0, -2 * c / a0, (1 - a / A) / a0 };
                };
                std::vector<Biquad> chain { highPass (hpHz, 0.7071), peaking (peakHz, peakDb, peakQ) };
                if (topHz > 0.0)
                    chain.push_back (lowPass (topHz, 0.7071));

                juce::AudioBuffer<float> result (1, (int) x.size());
                for (size_t i = 0; i < x.size(); ++i)
                {
                    double v = x[i];
                    for (auto& b : chain)
                        v = b.run (v);
                    result.setSample (0, (int) i, (float) v);
                }
                normalisePeak (result, -6.0);
                return result;
            }

            double rate;
            Voicing voicing;
            std::vector<double> out;
            Ringing strings[6];
            std::uint32_t seed = 0;
        };
    }

    void normalisePeak (juce::AudioBuffer<float>& audio, double peakDb)
    {
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = juce::jmax (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
        if (peak > 0.0f)
            audio.applyGain ((float) (std::pow (10.0, peakDb / 20.0) / peak));
    }

    juce::AudioBuffer<float> steelStrummed (double rate)
    {
        Guitar g (rate, 4.0, steel);
        // Open chords, lowest string first (0: not played).
        const std::initializer_list<int> G { 43, 47, 50, 55, 59, 67 }, Em { 40, 47, 52, 55, 59, 64 },
                                         C { 0, 48, 52, 55, 60, 64 }, D { 0, 0, 50, 57, 62, 66 };
        // Down on the beats, lighter up-strokes between, accents on one and three.
        const struct { double at; std::initializer_list<int> chord; bool down; double strength; } strokes[] = {
            { 0.05, G, true, 1.0 },  { 0.35, G, false, 0.45 }, { 0.50, G, true, 0.7 },  { 0.80, G, false, 0.4 },
            { 0.95, Em, true, 0.95 }, { 1.25, Em, false, 0.5 }, { 1.40, C, true, 0.75 }, { 1.70, C, false, 0.45 },
            { 1.85, D, true, 0.9 },
        };
        for (const auto& s : strokes)
            g.strum (s.at, s.chord, s.down, s.strength);
        // A picked run over the D, then a last ringing G.
        const struct { int string, midi; double strength; } run[] = {
            { 2, 50, 0.8 }, { 3, 57, 0.65 }, { 4, 62, 0.75 }, { 3, 59, 0.6 }, { 4, 64, 0.85 }, { 5, 66, 0.7 }
        };
        double t = 2.25;
        for (const auto& r : run)
        {
            g.play (r.string, t, r.midi, r.strength);
            t += 0.14;
        }
        g.strum (3.1, G, true, 1.0, 0.06);
        return g.finish (70.0, 2200.0, 4.0, 1.2, 0.0);
    }

    juce::AudioBuffer<float> nylonFingerpicked (double rate)
    {
        Guitar g (rate, 4.4, nylon);
        // p-i-m-a-m-i over Am, Dm/A, E7 and Am: the thumb on the bass strings, the
        // fingers on the trebles, eighths at 200 bpm with a little swing of strength.
        struct Bar
        {
            int bassString, bass;
            int trebles[3];   // strings 3, 4, 5 (G, B, high E)
        };
        const Bar bars[] = {
            { 1, 45, { 57, 60, 64 } },   // Am
            { 1, 45, { 57, 62, 65 } },   // Dm over A
            { 0, 40, { 56, 59, 62 } },   // E7
            { 1, 45, { 57, 60, 64 } },   // Am
        };
        const double eighth = 0.15;
        double t = 0.05;
        for (const auto& bar : bars)
        {
            g.play (bar.bassString, t, bar.bass, 0.8);
            const int order[] = { 0, 1, 2, 1, 0 };
            const double strengths[] = { 0.5, 0.55, 0.65, 0.5, 0.45 };
            for (int k = 0; k < 5; ++k)
                g.play (3 + order[k], t + eighth * (k + 1), bar.trebles[order[k]], strengths[k]);
            t += 6 * eighth;
        }
        // A soft rolled Am to close.
        g.strum (t, { 40, 45, 52, 57, 60, 64 }, true, 0.6, 0.12);
        return g.finish (60.0, 1200.0, 3.0, 0.9, 4500.0);
    }

    juce::AudioBuffer<float> pickupNoise (double rate, double seconds)
    {
        std::vector<double> white ((size_t) (seconds * rate));
        Noise noise (5);
        for (auto& v : white)
            v = noise.next();
        return Guitar::pickup (white, rate, 100.0, 1000.0, 0.0, 1.0, 3000.0);
    }

    juce::AudioBuffer<float> demoExcerpt (double rate)
    {
        const auto demo = DemoPerformance::render (rate);
        const int from = (int) (3.0 * rate), length = (int) (4.0 * rate);
        juce::AudioBuffer<float> excerpt (1, length);
        excerpt.copyFrom (0, 0, demo, 0, from, juce::jmin (length, demo.getNumSamples() - from));
        normalisePeak (excerpt, -6.0);
        return excerpt;
    }

    Chromatic chromatic (double rate, int lowest, int highest, double noteSeconds)
    {
        const int count = highest - lowest + 1;
        Guitar g (rate, count * noteSeconds + 0.1, steel);
        Chromatic result;
        for (int k = 0; k < count; ++k)
        {
            const double at = 0.05 + k * noteSeconds;
            // One string for all, so every note is damped by the next.
            g.play (0, at, lowest + k, 0.8);
            result.notes.push_back ({ (int) std::lround (at * rate), (int) (noteSeconds * rate), midiToHz (lowest + k),
                                      lowest + k });
        }
        result.audio = g.finish (70.0, 2200.0, 4.0, 1.2, 0.0);
        return result;
    }
}
