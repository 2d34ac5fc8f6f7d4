/*
 * Works out how loudly and how late two virtual microphones hear a low and a high radiating point
 * of a guitar, and leaves the results in ramps for the audio code to follow. Field::update turns
 * distances and angles into targets: the angle gives a gain through sensitivity, and the path
 * difference gives an allpass coefficient or a delay, depending on the technique. The setups rows
 * supply only the aiming angles and the pair positions here; the geometry itself comes from the
 * arguments. sampleRate must be right before a forced update, which is what gives the ramps their
 * length.
 */
#include "dsp/StereoRig.h"

#include <algorithm>
#include <cmath>

namespace corvantis
{

namespace StereoRig
{
    // The degree sign is spelled as UTF-8 bytes so the names match the parameter's choices.
    const Setup setups[numSetups] = {
        { "Manual",                              0, 0,   0.0f,  0.0f,  0.0f,  0.0f,   0.0f,   0.0f,  0.0f,  0.0f,    0.0f,   0.0f, false },
        { "X/Y   90\xc2\xb0",                    5, 5,   0.0f,  0.0f, 35.0f, 35.0f, -45.0f,  45.0f,  0.0f,  0.0f, -100.0f, 100.0f, true  },
        { "A/B   40 cm",                         2, 2, -40.0f, 40.0f, 55.0f, 55.0f,   0.0f,   0.0f, -1.0f, -1.0f, -100.0f, 100.0f, false },
        { "ORTF   110\xc2\xb0 / 17 cm",          6, 6, -17.0f, 17.0f, 45.0f, 45.0f, -55.0f,  55.0f,  0.0f,  0.0f, -100.0f, 100.0f, false },
        { "Mid/Side",                            1, 3,   0.0f,  0.0f, 38.0f, 38.0f,   0.0f, -90.0f,  0.0f, -4.0f,    0.0f,   0.0f, true  },
        { "Neck + Body",                         1, 5, -24.0f, 72.0f, 40.0f, 28.0f,  12.0f, -15.0f, -4.0f, -4.0f,  -65.0f,  65.0f, true  },
        { "DIN   90\xc2\xb0 / 20 cm",            5, 5, -20.0f, 20.0f, 45.0f, 45.0f, -45.0f,  45.0f,  0.0f,  0.0f, -100.0f, 100.0f, false },
        { "NOS   90\xc2\xb0 / 30 cm",            5, 5, -30.0f, 30.0f, 45.0f, 45.0f, -45.0f,  45.0f,  0.0f,  0.0f, -100.0f, 100.0f, false },
    };

    // Models 0 and 7 use closed-form patterns (cardioid, figure-of-eight) and keep zero rows.
    // Model 9 is the omnidirectional capsule of model 2, used only by the spaced pair.
    const float polarDB[10][2][37] = {
    { // model 0
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    },
    { // model 1
        { 0.0f, -0.1f, -0.2f, -0.3f, -0.4f, -0.6f, -0.8f, -1.1f, -1.4f, -1.7f, -2.1f, -2.5f, -2.9f, -3.3f, -3.9f, -4.4f, -5.0f, -5.7f, -6.3f, -7.1f, -7.8f, -8.6f, -9.5f, -10.4f, -11.3f, -12.1f, -12.9f, -13.6f, -14.1f, -14.5f, -14.7f, -14.9f, -14.9f, -14.9f, -14.8f, -14.8f, -14.8f },
        { 0.0f, -0.1f, -0.2f, -0.3f, -0.5f, -0.7f, -0.9f, -1.2f, -1.5f, -1.9f, -2.3f, -2.7f, -3.2f, -3.7f, -4.3f, -4.9f, -5.6f, -6.4f, -7.3f, -8.3f, -9.4f, -10.6f, -12.0f, -13.4f, -14.7f, -15.8f, -16.2f, -15.8f, -14.9f, -13.8f, -12.8f, -11.9f, -11.2f, -10.6f, -10.2f, -10.0f, -9.9f },
    },
    { // model 2
        { 0.0f, 0.0f, -0.1f, -0.2f, -0.3f, -0.4f, -0.6f, -0.8f, -1.1f, -1.4f, -1.7f, -2.0f, -2.4f, -2.9f, -3.3f, -3.8f, -4.4f, -4.9f, -5.5f, -6.2f, -6.9f, -7.6f, -8.4f, -9.2f, -10.0f, -10.7f, -11.5f, -12.2f, -12.9f, -13.4f, -13.9f, -14.3f, -14.5f, -14.7f, -14.8f, -14.8f, -14.9f },
        { 0.0f, -0.1f, -0.2f, -0.3f, -0.5f, -0.7f, -1.0f, -1.3f, -1.6f, -2.0f, -2.4f, -2.8f, -3.3f, -3.8f, -4.5f, -5.2f, -5.9f, -6.7f, -7.6f, -8.5f, -9.5f, -10.5f, -11.8f, -13.2f, -14.8f, -16.4f, -17.9f, -18.5f, -18.1f, -17.1f, -16.0f, -15.0f, -14.1f, -13.4f, -12.9f, -12.7f, -12.6f },
    },
    { // model 3
        { 0.0f, -0.1f, -0.2f, -0.4f, -0.7f, -1.0f, -1.5f, -2.0f, -2.6f, -3.3f, -4.2f, -5.3f, -6.6f, -8.1f, -10.0f, -12.4f, -16.1f, -23.1f, -32.4f, -19.0f, -14.1f, -11.0f, -8.8f, -7.1f, -5.7f, -4.6f, -3.6f, -2.8f, -2.2f, -1.6f, -1.2f, -0.8f, -0.5f, -0.3f, -0.1f, 0.0f, 0.0f },
        { 0.0f, -0.1f, -0.3f, -0.5f, -0.8f, -1.2f, -1.6f, -2.2f, -2.8f, -3.4f, -4.2f, -5.2f, -6.2f, -7.4f, -8.9f, -10.8f, -13.4f, -17.4f, -23.0f, -20.9f, -15.6f, -12.0f, -9.6f, -7.7f, -6.3f, -5.1f, -4.1f, -3.3f, -2.7f, -2.1f, -1.7f, -1.3f, -1.0f, -0.7f, -0.5f, -0.4f, -0.4f },
    },
    { // model 4
        { 0.0f, 0.0f, -0.1f, -0.2f, -0.3f, -0.5f, -0.7f, -1.0f, -1.3f, -1.6f, -2.0f, -2.4f, -2.8f, -3.3f, -3.8f, -4.4f, -5.1f, -5.7f, -6.5f, -7.3f, -8.2f, -9.1f, -10.2f, -11.3f, -12.6f, -13.9f, -15.4f, -17.1f, -18.8f, -20.7f, -22.7f, -24.5f, -26.1f, -27.1f, -27.5f, -27.6f, -27.5f },
        { 0.0f, 0.0f, -0.2f, -0.3f, -0.5f, -0.8f, -1.1f, -1.4f, -1.8f, -2.2f, -2.7f, -3.2f, -3.8f, -4.4f, -5.1f, -5.8f, -6.6f, -7.3f, -8.0f, -8.7f, -9.4f, -10.3f, -11.2f, -12.0f, -12.7f, -13.2f, -13.6f, -14.0f, -14.4f, -14.9f, -15.3f, -15.3f, -15.2f, -14.9f, -14.6f, -14.4f, -14.4f },
    },
    { // model 5
        { 0.0f, -0.1f, -0.2f, -0.3f, -0.4f, -0.6f, -0.8f, -1.1f, -1.4f, -1.7f, -2.0f, -2.4f, -2.8f, -3.2f, -3.8f, -4.3f, -4.9f, -5.5f, -6.3f, -6.9f, -7.7f, -8.6f, -9.5f, -10.5f, -11.4f, -12.6f, -13.7f, -15.0f, -16.2f, -17.6f, -19.0f, -20.2f, -21.4f, -22.6f, -23.6f, -24.1f, -24.2f },
        { 0.0f, -0.1f, -0.1f, -0.2f, -0.4f, -0.6f, -0.9f, -1.3f, -1.6f, -2.0f, -2.4f, -2.9f, -3.4f, -4.0f, -4.7f, -5.4f, -6.1f, -6.8f, -7.6f, -8.6f, -9.4f, -10.4f, -11.5f, -12.5f, -13.6f, -14.8f, -16.0f, -17.1f, -18.3f, -19.5f, -20.7f, -22.1f, -22.9f, -23.6f, -24.0f, -24.5f, -24.4f },
    },
    { // model 6
        { 0.0f, -0.1f, -0.1f, -0.2f, -0.3f, -0.5f, -0.6f, -0.9f, -1.2f, -1.5f, -1.8f, -2.2f, -2.6f, -3.1f, -3.6f, -4.2f, -4.8f, -5.5f, -6.3f, -7.1f, -8.0f, -9.0f, -10.0f, -11.2f, -12.6f, -14.0f, -15.7f, -17.5f, -19.7f, -22.5f, -25.8f, -28.5f, -28.5f, -28.5f, -28.5f, -28.5f, -28.5f },
        { 0.0f, -0.1f, -0.1f, -0.2f, -0.4f, -0.5f, -0.8f, -1.1f, -1.4f, -1.7f, -2.1f, -2.6f, -3.1f, -3.6f, -4.2f, -4.9f, -5.6f, -6.4f, -7.2f, -8.1f, -9.0f, -10.1f, -11.2f, -12.5f, -13.9f, -15.5f, -17.2f, -19.3f, -22.0f, -25.1f, -28.6f, -28.6f, -28.6f, -28.6f, -28.6f, -28.6f, -28.6f },
    },
    { // model 7
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    },
    { // model 8
        { 0.0f, 0.0f, -0.1f, -0.2f, -0.3f, -0.5f, -0.7f, -0.9f, -1.1f, -1.4f, -1.8f, -2.1f, -2.5f, -3.0f, -3.5f, -4.0f, -4.5f, -5.1f, -5.7f, -6.4f, -7.0f, -7.7f, -8.4f, -9.1f, -9.8f, -10.5f, -11.0f, -11.6f, -12.0f, -12.3f, -12.5f, -12.6f, -12.7f, -12.8f, -12.8f, -12.8f, -12.8f },
        { 0.0f, 0.0f, -0.1f, -0.2f, -0.4f, -0.6f, -0.9f, -1.1f, -1.5f, -1.8f, -2.2f, -2.6f, -3.1f, -3.6f, -4.2f, -4.7f, -5.4f, -6.0f, -6.8f, -7.6f, -8.4f, -9.3f, -10.3f, -11.2f, -12.2f, -13.1f, -13.9f, -14.5f, -14.7f, -14.8f, -14.6f, -14.4f, -14.1f, -13.8f, -13.6f, -13.5f, -13.5f },
    },
    { // model 9
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.2f, -0.2f, -0.2f, -0.2f, -0.3f, -0.3f, -0.3f, -0.4f, -0.4f, -0.4f, -0.4f, -0.5f, -0.5f, -0.5f, -0.5f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f },
        { 0.0f, 0.0f, 0.0f, 0.0f, -0.1f, -0.2f, -0.2f, -0.3f, -0.4f, -0.5f, -0.5f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.7f, -0.9f, -1.1f, -1.4f, -1.6f, -1.8f, -2.0f, -2.1f, -2.2f, -2.3f, -2.5f, -2.6f, -2.7f, -2.7f, -2.8f, -2.8f, -2.8f, -2.8f, -2.9f },
    },
    };

    // Model 0 (the impulse as recorded) counts as the cardioid its pattern is;
    // the ribbons are figures-of-eight; model 9, the spaced pair's capsule, is omni.
    const float gradientShare[10] = { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.0f };

    // True for the spaced and angled pairs: xy, ab, ortf, din and nos. The numbers are positions
    // in the Technique enum, so reordering it means changing them here too; anything outside the
    // list counts as no pair.
    bool isPairTechnique (int technique) noexcept
    {
        return technique == 1 || technique == 2 || technique == 3 || technique == 6 || technique == 7;
    }

    namespace
    {
        // Distances are in centimetres throughout, so samples = rate * cm / speedOfSound: 34.3 cm
        // at 48 kHz is 48 samples.
        constexpr float speedOfSound = 34300.0f; // cm/s
        constexpr float pi = 3.14159265358979f;

        // Moves one ramp to a value, gliding normally and jumping when forced.
        void set (Field::Ramp& ramp, float value, double sampleRate, bool force) noexcept
        {
            if (force)
            {
                // The forced path is the one that gives a ramp its length, 1920 steps at 48 kHz. A
                // ramp that has never been forced has length 0 and jumps to each new target, and
                // after a change of sample rate the old length stays until the next forced update.
                ramp.reset (sampleRate, 0.04);
                ramp.setCurrentAndTargetValue (value);
            }
            else
            {
                // An unchanged target returns early inside the ramp, so repeating an update with
                // the same settings does not restart a glide in progress.
                ramp.setTargetValue (value);
            }
        }

        // Linear gain of a model in a band for sound arriving theta radians off its axis, 1 on
        // axis. The result can be negative for the figure-of-eight models, where it carries the
        // polarity of the rear lobe, so callers must not treat it as a magnitude.
        float sensitivity (int model, int band, float theta) noexcept
        {
            // The closed forms ignore the band and must return before the table is read: the zero
            // rows of these models would give 0 dB in every direction.
            if (model == 0)
                return (1.0f + std::cos (theta)) * 0.5f;
            if (model == 7)
                return std::cos (theta);

            // The rows cover 0 to 180 degrees and serve both sides, hence the absolute angle.
            const float* row = polarDB[model][band];
            const float i = std::abs (theta) * 11.459156f; // 36 / pi: 5 degree steps
            // The cap of 35 keeps row[n + 1] inside the 37 entries: at 180 degrees n is 35 and the
            // fraction 1, which yields the last entry.
            const int n = juce::jlimit (0, 35, (int) i);
            // Interpolates in dB, not in gain. Model 1, low band, at 47.5 degrees: i = 9.5,
            // halfway between -1.7 and -2.1, so -1.9 dB or a gain of about 0.80.
            const float dB = row[n] + (row[n + 1] - row[n]) * (i - (float) n);
            float s = dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;

            // The ribbon's rear lobe is in opposite polarity.
            if (model == 3)
                s *= juce::jlimit (-1.0f, 1.0f, 12.0f * std::cos (theta));

            return s;
        }
    }

    // Recomputes every target from the settings; nothing carries over from the previous call
    // except where the ramps stand. Positions and distances are in cm, with positions counted
    // double: each is halved before use, so -40 and 40 are 40 cm apart.
    void Field::update (Technique technique, Microphone mic, Microphone mic2, float pos1, float pos2, float dist1,
                        float dist2, bool both, bool aligned, bool force) noexcept
    {
        // A value cast from outside the choices still indexes the tables safely.
        const int t = juce::jlimit (0, numSetups - 1, (int) technique);
        // The limit stops at the last selectable model; the omni capsule, one index further, is
        // reached through playedModel alone.
        const int m1 = juce::jlimit (0, numMicrophoneChoices - 1, (int) mic);
        const int m2 = juce::jlimit (0, numMicrophoneChoices - 1, (int) mic2);
        const auto chosen = (Technique) t;
        const auto model1 = (Microphone) m1, model2 = (Microphone) m2;
        const double fs = sampleRate;
        const bool pairTechnique = isPairTechnique (t);
        const bool manual = chosen == Technique::manual;
        // The neck + body voicing belongs to its own pair of models only.
        const bool voiced = chosen == Technique::neckBody && model1 == Microphone::u87 && model2 == Microphone::km184;

        // midSide and pair are switches held as ramps from 0 to 1, so a change of technique fades.
        // Both need the second microphone on, while neckBody depends on the technique and models
        // alone.
        set (midSide, both && chosen == Technique::midSide ? 1.0f : 0.0f, fs, force);
        set (pair, both && pairTechnique ? 1.0f : 0.0f, fs, force);
        set (neckBody, voiced ? 1.0f : 0.0f, fs, force);
        set (spacing, both ? std::hypot ((pos1 - pos2) / 2.0f, dist1 - dist2) : 0.0f, fs, force);

        float scale = 1.0f;
        if (pairTechnique)
        {
            // Taken from the technique's row, not from pos1 and pos2, and not halved: A/B gives
            // -0.4 and 0.4.
            set (pairPosition[0], setups[t].pos1 * 0.01f, fs, force);
            set (pairPosition[1], setups[t].pos2 * 0.01f, fs, force);
            // Coincident and near-coincident pairs are aimed off axis; the spaced pair is not.
            scale = chosen == Technique::ab ? 1.0f : 1.24f;
        }
        else
        {
            set (pairPosition[0], 0.0f, fs, force);
            set (pairPosition[1], 0.0f, fs, force);
        }

        // Compares the chosen models, which is enough because playedModel maps equal choices to
        // equal models.
        const bool matched = m1 == m2 && pairTechnique;

        // From here on the tables are indexed by the model played, so a C414 under A/B uses row 9.
        const int polar[2] = { (int) playedModel (chosen, model1), (int) playedModel (chosen, model2) };
        for (int k = 0; k < 2; ++k)
            set (gradient[k], gradientShare[polar[k]], fs, force);

        const float pos[2] = { pos1, pos2 };
        const float dist[2] = { dist1, dist2 };
        const float angle[2] = { setups[t].angle1, setups[t].angle2 };
        const float voicing[2][2] = { { 0.69f, 1.13f }, { 1.42f, 0.88f } };
        const float sources[2] = { -11.0f, 23.0f }; // radiating points of the low and high band, cm along the guitar

        for (int b = 0; b < 2; ++b)
        {
            float along[2], r[2], g[2];
            // Both distances have to be known before the next loops, which compare each microphone
            // with the other.
            for (int k = 0; k < 2; ++k)
            {
                along[k] = sources[b] - pos[k] / 2.0f;
                r[k] = std::hypot (along[k], dist[k]);
            }

            for (int k = 0; k < 2; ++k)
            {
                // Manual takes no gain from the geometry; its distances act through the delay
                // further down.
                if (manual)
                {
                    g[k] = 1.0f;
                    continue;
                }

                // Angle between the microphone's axis and the direction to the source, where 0 aim
                // is straight at the guitar and positive aim leans towards the high band's point.
                // The remainder keeps it within half a turn either way, the range the polar rows
                // cover.
                const float theta = std::remainder (std::atan2 (along[k], dist[k]) - angle[k] * pi / 180.0f,
                                                    2.0f * pi);
                // dist / r is the loss from a source lying off to the side, 1 when it is straight
                // ahead; r must not be zero. X/Y at position 0 and 35 cm, first microphone, low
                // band: r = 36.7 and theta = 27.6 degrees, so with model 5 the gain is 0.954 *
                // 1.24 * 0.922, about 1.09.
                g[k] = (dist[k] / r[k]) * scale * sensitivity (polar[k], b, theta);
            }

            // Taken before the loop below, which overwrites g[0] before it reads g[1].
            const float mean = (g[0] + g[1]) / 2.0f;

            for (int k = 0; k < 2; ++k)
            {
                const int other = 1 - k;

                // A matched pair keeps its balance close to the centre.
                if (matched)
                    g[k] = mean + juce::jlimit (-0.045f, 0.045f, 0.21f * (g[k] - mean));
                // Tilts the two apart: the first loses lows and gains highs, the second the
                // reverse. It never meets the matched case, since neckBody is not a pair
                // technique.
                if (voiced)
                    g[k] *= voicing[k][b];

                set (gain[k][b], g[k], fs, force);

                // There is one allpass per microphone, not one per band, and the low band's path
                // difference sets it.
                if (b == 0)
                {
                    const float x = pairTechnique && ! aligned
                                        ? (float) fs * (r[k] - r[other]) / speedOfSound
                                        : 0.0f;
                    // y[k] - y[other] equals x, so the pair differs by the path difference while
                    // both y stay at 1 or more and the coefficient stays in (-1, 0]. With x = 2
                    // the farther microphone gets y = 4 and -0.6, the nearer y = 2 and -1/3. For a
                    // first-order allpass (a + z^-1) / (1 + a z^-1), y is its low-frequency delay
                    // in samples.
                    const float y = 1.0f + std::abs (x) + 0.5f * x;
                    set (allpass[k], (1.0f - y) / (1.0f + y), fs, force);
                }

                // Manual compares the plain distances, so both bands get the same delay; the other
                // techniques compare the paths to each band's own point.
                const float z = ! manual ? r[k] - r[other] : dist[k] - dist[other];
                // Only the farther microphone is delayed; the nearer one's negative difference
                // becomes 0. Pair techniques stay at 0 here because their time difference is
                // already in the allpass.
                const float d = ! (aligned || pairTechnique) ? (float) fs * std::max (z, 0.0f) / speedOfSound
                                                              : 0.0f;
                set (delay[k][b], d, fs, force);
            }
        }
    }

    // Keeps the ramps in time while nobody reads them. Every ramp of Field has to be listed here,
    // or its glide would resume late; the split filter's state is left as it is.
    void Field::skip (int numSamples) noexcept
    {
        for (auto& mic : gain)
            for (auto& r : mic)
                r.skip (numSamples);
        for (auto& mic : delay)
            for (auto& r : mic)
                r.skip (numSamples);
        midSide.skip (numSamples);
        pair.skip (numSamples);
        for (auto& r : pairPosition)
            r.skip (numSamples);
        for (auto& r : allpass)
            r.skip (numSamples);
        neckBody.skip (numSamples);
        spacing.skip (numSamples);
        for (auto& r : gradient)
            r.skip (numSamples);
    }
}

} // namespace corvantis
