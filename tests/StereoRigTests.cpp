/*
 * Checks the stereo rig against a second calculation made from plain geometry. An expected set of
 * gains, delays, allpass coefficients and mode switches is worked out in double precision from the
 * technique rows, and compared with the targets that StereoRig::Field reaches after an update. The
 * sensitivity model reads the rig's own polar table, so separate tests pin that table's values and
 * the technique rows themselves. The last test leaves targets aside and follows how the current
 * values ramp towards them.
 */
#include "dsp/StereoRig.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corvantis;

namespace
{
    constexpr double fs = 48000.0;
    constexpr double soundSpeed = 34300.0; // cm/s

    // The technique rows as the product defines them, written out independently of the code's table.
    struct Row
    {
        // The degree sign is written as its two UTF-8 bytes, so names can be compared byte for
        // byte whatever the encoding of the source file.
        const char* name;
        int mic1, mic2;
        double pos1, pos2, dist1, dist2, angle1, angle2, level1, level2, pan1, pan2;
        bool align;
    };

    // Row order is the technique number, and mic1 and mic2 index the polar table. Positions are
    // halved before use in the geometry, so -40 and 40 put the A/B microphones at -20 and 20 cm,
    // 40 cm apart, and ORTF's -17 and 17 give 17 cm.
    const Row rows[] = {
        { "Manual", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false },
        { "X/Y   90\xc2\xb0", 5, 5, 0, 0, 35, 35, -45, 45, 0, 0, -100, 100, true },
        { "A/B   40 cm", 2, 2, -40, 40, 55, 55, 0, 0, -1, -1, -100, 100, false },
        { "ORTF   110\xc2\xb0 / 17 cm", 6, 6, -17, 17, 45, 45, -55, 55, 0, 0, -100, 100, false },
        { "Mid/Side", 1, 3, 0, 0, 38, 38, 0, -90, 0, -4, 0, 0, true },
        { "Neck + Body", 1, 5, -24, 72, 40, 28, 12, -15, -4, -4, -65, 65, true },
        { "DIN   90\xc2\xb0 / 20 cm", 5, 5, -20, 20, 45, 45, -45, 45, 0, 0, -100, 100, false },
        { "NOS   90\xc2\xb0 / 30 cm", 5, 5, -30, 30, 45, 45, -45, 45, 0, 0, -100, 100, false },
    };

    // The left/right pairs. Mid/Side (4) and Neck + Body (5) also use two microphones but are left
    // out, so they get neither the matching of gains nor the allpass used for pairs.
    bool isPair (int t) { return t == 1 || t == 2 || t == 3 || t == 6 || t == 7; }

    // Sensitivity from the capsule's aim, by vector geometry: the microphone sits at
    // (pos / 2, dist) in front of the guitar line y = 0 and points at it, turned by angle.
    double sensitivity (int model, int band, double sourceX, double pos, double dist, double angleDeg)
    {
        const double dx = sourceX - pos / 2.0, dy = -dist;
        const double r = std::sqrt (dx * dx + dy * dy);
        // An angle of 0 aims straight at the guitar line, along (0, -1), and a positive angle
        // turns towards positive x. For a microphone at pos 0, dist 35 and angle 45, the source at
        // x = 23 lies 33.3 degrees to the side and so 11.7 degrees off axis. The limit keeps
        // rounding from handing acos a value outside -1 to 1.
        const double a = angleDeg * juce::MathConstants<double>::pi / 180.0;
        const double cosOff = juce::jlimit (-1.0, 1.0, (dx * std::sin (a) + dy * -std::cos (a)) / r);

        // Models 0 and 7 are pure formulas, a cardioid and a figure of eight, and return before
        // the table is read. The figure of eight goes negative behind the capsule.
        if (model == 0)
            return 0.5 * (1.0 + cosOff);
        if (model == 7)
            return cosOff;

        const double degrees = std::acos (cosOff) * 180.0 / juce::MathConstants<double>::pi;
        // The table has a value every 5 degrees, 37 in all. Stopping n at 35 keeps n + 1 inside
        // the row: at 180 degrees n is 35 and frac is 1, which gives the last entry. At 11.7
        // degrees n is 2 and frac about 0.34.
        const int n = juce::jlimit (0, 35, (int) (degrees / 5.0));
        const double frac = degrees / 5.0 - n;
        const float* row = StereoRig::polarDB[model][band];
        const double dB = row[n] + (row[n + 1] - row[n]) * frac;
        double s = std::pow (10.0, dB / 20.0);
        // The dB table holds magnitudes only, so the inverted rear lobe of model 3 gets its sign
        // here. Multiplying by 12 gives full strength once the source is about 4.8 degrees away
        // from the side null, with a straight passage through zero in between instead of a jump.
        if (model == 3)
            s *= juce::jlimit (-1.0, 1.0, 12.0 * cosOff);
        return s;
    }

    struct Expected
    {
        // The first index of gain and delay is the microphone and the second the band, 0 low and 1
        // high. Delays are in samples.
        double gain[2][2], delay[2][2], allpass[2];
        float midSide, pair, neckBody, pairPosition[2];
    };

    // Positions and distances come from the arguments, so placements off the table can be tested,
    // while the aiming angles and pairPosition come from the technique's row.
    Expected expectedFor (int t, int m1, int m2, double pos1, double pos2, double dist1, double dist2, bool both,
                          bool aligned)
    {
        Expected e {};
        const Row& row = rows[t];
        const bool pair = isPair (t);
        // The mid/side and pair switches need both microphones on. The gains, the voicing and
        // pairPosition do not look at that flag.
        e.midSide = both && t == 4 ? 1.0f : 0.0f;
        e.pair = both && pair ? 1.0f : 0.0f;
        // The voicing belongs to this exact choice of models in this order; another model on
        // either side drops it for both microphones.
        const bool voiced = t == 5 && m1 == 1 && m2 == 5;
        e.neckBody = voiced ? 1.0f : 0.0f;
        e.pairPosition[0] = pair ? (float) (row.pos1 / 100.0) : 0.0f;
        e.pairPosition[1] = pair ? (float) (row.pos2 / 100.0) : 0.0f;
        const double scale = pair && t != 2 ? 1.24 : 1.0;

        const double pos[2] = { pos1, pos2 }, dist[2] = { dist1, dist2 }, angle[2] = { row.angle1, row.angle2 };
        // A copy is changed, so the test for matched models further down still compares the models
        // as chosen. Models 4 and 2 under A/B therefore become 4 and 9 and count as unmatched.
        int model[2] = { m1, m2 };
        if (t == 2)
            for (auto& m : model)
                if (m == 2)
                    m = 9; // the spaced pair uses the omni capsule

        // Where the low and the high band are taken to leave the guitar, in cm along the guitar
        // line.
        const double sourceX[2] = { -11.0, 23.0 };
        const double voicing[2][2] = { { 0.69, 1.13 }, { 1.42, 0.88 } };

        for (int b = 0; b < 2; ++b)
        {
            double r[2], g[2];
            for (int k = 0; k < 2; ++k)
            {
                r[k] = std::hypot (sourceX[b] - pos[k] / 2.0, dist[k]);
                // Manual technique has unit gain whatever the placement. Otherwise the level
                // follows dist / r, which is 1 for a source straight ahead and falls as it moves
                // sideways, times the capsule's sensitivity.
                g[k] = t == 0 ? 1.0 : dist[k] / r[k] * scale * sensitivity (model[k], b, sourceX[b], pos[k], dist[k], angle[k]);
            }
            // Both gains have to be known before either is adjusted, which is why the microphones
            // are looped over twice.
            const double mean = 0.5 * (g[0] + g[1]);
            for (int k = 0; k < 2; ++k)
            {
                double gk = g[k];
                // Matched pairs keep only 21 % of their difference from the mean, and at most
                // 0.045. Gains of 1.0 and 0.6 have the mean 0.8 and become 0.842 and 0.758.
                if (pair && m1 == m2)
                    gk = mean + juce::jlimit (-0.045, 0.045, 0.21 * (gk - mean));
                if (voiced)
                    gk *= voicing[k][b];
                e.gain[k][b] = gk;

                // Manual compares the distances as set; the other techniques compare the true
                // paths to each source. Only the farther microphone gets a delay, since a negative
                // difference is cut to zero.
                const double extra = t == 0 ? dist[k] - dist[1 - k] : r[k] - r[1 - k];
                e.delay[k][b] = (aligned || pair) ? 0.0 : fs * std::max (extra, 0.0) / soundSpeed;

                if (b == 0)
                {
                    // Unaligned pairs express the path difference through the allpass instead of
                    // the delay, using the low source only. In the A/B row the paths are 55.73 and
                    // 63.13 cm, so x is about -10.4 and +10.4 samples. That makes y about 6.2 for
                    // the nearer and 16.5 for the farther microphone, again 10.4 apart, and the
                    // coefficients about -0.72 and -0.89. With x = 0, y is 1 and the coefficient
                    // 0.
                    const double x = pair && ! aligned ? fs * (r[k] - r[1 - k]) / soundSpeed : 0.0;
                    const double y = 1.0 + std::abs (x) + 0.5 * x;
                    e.allpass[k] = (1.0 - y) / (1.0 + y);
                }
            }
        }
        return e;
    }

    // The switches are exact values and are compared exactly. The rest allows for the gap between
    // this double-precision calculation and the rig's float targets; for the delays that is a
    // thousandth of a sample.
    void expectTargets (const StereoRig::Field& f, const Expected& e, const std::string& what)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (f.midSide.getTargetValue(), e.midSide);
        EXPECT_EQ (f.pair.getTargetValue(), e.pair);
        EXPECT_EQ (f.neckBody.getTargetValue(), e.neckBody);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_NEAR (f.pairPosition[k].getTargetValue(), e.pairPosition[k], 1e-6) << "mic " << k;
            EXPECT_NEAR (f.allpass[k].getTargetValue(), e.allpass[k], 1e-5) << "mic " << k;
            for (int b = 0; b < 2; ++b)
            {
                EXPECT_NEAR (f.gain[k][b].getTargetValue(), e.gain[k][b], 2e-5) << "mic " << k << " band " << b;
                EXPECT_NEAR (f.delay[k][b].getTargetValue(), e.delay[k][b], 1e-3) << "mic " << k << " band " << b;
            }
        }
    }

    using StereoRig::Microphone;
    using StereoRig::Technique;

    // The tables above number techniques and models as the parameters' choices do.
    void update (StereoRig::Field& f, int t, int m1, int m2, double pos1, double pos2, double dist1, double dist2,
                 bool both, bool aligned, bool force)
    {
        f.update ((Technique) t, (Microphone) m1, (Microphone) m2, (float) pos1, (float) pos2, (float) dist1,
                  (float) dist2, both, aligned, force);
    }

    StereoRig::Field preparedField()
    {
        StereoRig::Field f;
        // Needed before the first update, because delays and ramp lengths are counted in samples.
        f.sampleRate = fs;
        return f;
    }
}

TEST (StereoRig, SetupsMatchTheTechniqueRowsAndParameterChoices)
{
    // The technique names are also the choices of the `technique` parameter.
    corvantis::test::ParameterHost host;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.tree.getParameter ("technique"));
    ASSERT_NE (choice, nullptr);
    const juce::StringArray choices = choice->choices;

    ASSERT_EQ (choices.size(), StereoRig::numSetups);
    for (int t = 0; t < StereoRig::numSetups; ++t)
    {
        const auto& s = StereoRig::setups[t];
        const auto& r = rows[t];
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (s.name, r.name);
        EXPECT_EQ (juce::String::fromUTF8 (s.name), choices[t]);
        EXPECT_EQ (s.mic1, r.mic1);
        EXPECT_EQ (s.mic2, r.mic2);
        // Gathered into arrays in the same order, so that a mismatch reports its field number: 0
        // is pos1 and 9 is pan2.
        const float got[] = { s.pos1, s.pos2, s.dist1, s.dist2, s.angle1, s.angle2, s.level1, s.level2, s.pan1, s.pan2 };
        const double want[] = { r.pos1, r.pos2, r.dist1, r.dist2, r.angle1, r.angle2, r.level1, r.level2, r.pan1, r.pan2 };
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (got[i], (float) want[i]) << "field " << i;
        EXPECT_EQ (s.align, r.align);
    }
    // Three spaces and a UTF-8 degree sign, byte for byte.
    EXPECT_EQ (std::memcmp (StereoRig::setups[1].name, "X/Y\x20\x20\x20" "90\xc2\xb0", 10), 0);
    // strlen counts bytes, so the degree sign adds 2: 10 + 2 + 8 = 20.
    EXPECT_EQ (std::strlen (StereoRig::setups[3].name), std::strlen ("ORTF   110") + 2 + std::strlen (" / 17 cm"));
}

TEST (StereoRig, PolarTableKnownValues)
{
    // Every row starts on axis at 0 dB; the formula models keep zero rows.
    for (int m = 0; m < 10; ++m)
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ (StereoRig::polarDB[m][b][0], 0.0f) << m << "/" << b;
    for (int m : { 0, 7 })
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 37; ++i)
                EXPECT_EQ (StereoRig::polarDB[m][b][i], 0.0f);

    // The 90, 130 and 180 degree values of every tabulated row: a dropped or
    // doubled entry shifts them.
    struct Case { int model, band; float at90, at130, at180; };
    // Models 0 and 7 have no entry here, as their rows were just checked to be all zero.
    const Case cases[] = {
        { 1, 0, -6.3f, -12.9f, -14.8f },  { 1, 1, -7.3f, -16.2f, -9.9f },
        { 2, 0, -5.5f, -11.5f, -14.9f },  { 2, 1, -7.6f, -17.9f, -12.6f },
        { 3, 0, -32.4f, -3.6f, 0.0f },    { 3, 1, -23.0f, -4.1f, -0.4f },
        { 4, 0, -6.5f, -15.4f, -27.5f },  { 4, 1, -8.0f, -13.6f, -14.4f },
        { 5, 0, -6.3f, -13.7f, -24.2f },  { 5, 1, -7.6f, -16.0f, -24.4f },
        { 6, 0, -6.3f, -15.7f, -28.5f },  { 6, 1, -7.2f, -17.2f, -28.6f },
        { 8, 0, -5.7f, -11.0f, -12.8f },  { 8, 1, -6.8f, -13.9f, -13.5f },
        { 9, 0, -0.3f, -0.5f, -0.6f },    { 9, 1, -0.7f, -2.2f, -2.9f },
    };
    for (const auto& c : cases)
    {
        // At 5 degrees per entry, 90, 130 and 180 degrees are entries 18, 26 and 36.
        const float* row = StereoRig::polarDB[c.model][c.band];
        EXPECT_EQ (row[18], c.at90) << c.model << "/" << c.band;
        EXPECT_EQ (row[26], c.at130) << c.model << "/" << c.band;
        EXPECT_EQ (row[36], c.at180) << c.model << "/" << c.band;
    }
    // The ribbon's deep side null next to its rear lobe, the omni's near-flat start.
    EXPECT_EQ (StereoRig::polarDB[3][0][17], -23.1f);
    // Entries 17 and 19 are 85 and 95 degrees, either side of the -32.4 dB checked above at 90.
    EXPECT_EQ (StereoRig::polarDB[3][0][19], -19.0f);
    EXPECT_EQ (StereoRig::polarDB[2][1][27], -18.5f);
    EXPECT_EQ (StereoRig::polarDB[9][0][5], -0.1f);
}

TEST (StereoRig, PairTechniques)
{
    const bool expected[] = { false, true, true, true, false, false, true, true };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (StereoRig::isPairTechnique (t), expected[t]) << t;
    // Numbers just outside 0 to 7 must answer false.
    EXPECT_FALSE (StereoRig::isPairTechnique (-1));
    EXPECT_FALSE (StereoRig::isPairTechnique (8));
}

// Starts at technique 1, because the Manual row holds only zeros and so has no placement to try.
TEST (StereoRig, EveryTechniqueWithBothMicrophonesFollowsTheGeometry)
{
    // Each technique as choosing it sets the microphones: both on, its own models, positions and alignment.
    for (int t = 1; t < 8; ++t)
    {
        const Row& r = rows[t];
        auto f = preparedField();
        update (f, t, r.mic1, r.mic2, r.pos1, r.pos2, r.dist1, r.dist2, true, r.align, true);
        expectTargets (f, expectedFor (t, r.mic1, r.mic2, r.pos1, r.pos2, r.dist1, r.dist2, true, r.align), r.name);

        // Forced: everything is already there.
        EXPECT_FALSE (f.gain[0][0].isSmoothing());
        EXPECT_EQ (f.gain[1][1].getCurrentValue(), f.gain[1][1].getTargetValue());
    }
}

TEST (StereoRig, TechniqueEdgeCases)
{
    struct Case
    {
        const char* what;
        int t, m1, m2;
        double pos1, pos2, dist1, dist2;
        bool both, aligned;
    };
    // These leave the table's own setups: alignment against the technique's default, one
    // microphone switched off, models that break a match or the voicing, and placements away from
    // the row. One microphone off must clear the mode switch but leave the gains as they were.
    const Case cases[] = {
        { "manual, unaligned, 35 / 50 cm", 0, 1, 3, 0, 55, 35, 50, true, false },
        { "manual, unaligned, mic 1 farther", 0, 1, 3, -80, 0, 90, 20, true, false },
        { "manual, aligned", 0, 1, 3, 0, 55, 35, 50, true, true },
        { "A/B unaligned", 2, 2, 2, -40, 40, 55, 55, true, false },
        { "A/B aligned", 2, 2, 2, -40, 40, 55, 55, true, true },
        { "A/B with other models keeps their patterns", 2, 4, 2, -40, 40, 55, 55, true, false },
        { "X/Y unmatched models", 1, 5, 6, 0, 0, 35, 35, true, true },
        { "ORTF one microphone", 3, 6, 6, -17, 17, 45, 45, false, true },
        { "mid/side one microphone", 4, 1, 3, 0, 0, 38, 38, false, true },
        { "neck + body with another model", 5, 1, 4, -24, 72, 40, 28, true, true },
        { "neck + body unaligned, off-table placement", 5, 1, 5, 40, -60, 20, 90, true, false },
        { "figure-of-eight and cardioid formulas", 4, 0, 7, 10, -30, 25, 60, true, true },
    };
    for (const auto& c : cases)
    {
        auto f = preparedField();
        update (f, c.t, c.m1, c.m2, c.pos1, c.pos2, c.dist1, c.dist2, c.both, c.aligned, true);
        expectTargets (f, expectedFor (c.t, c.m1, c.m2, c.pos1, c.pos2, c.dist1, c.dist2, c.both, c.aligned), c.what);
    }

    // The spelled-out numbers behind the headline cases.
    {
        auto f = preparedField();
        f.update (Technique::manual, Microphone::originalIR, Microphone::originalIR, 0, 0, 35, 50, true, false, true);
        // 15 cm of extra distance is about 21 samples at 48 kHz. Under manual the delay is the
        // same for both bands.
        const float samples = (float) (15.0 / 34300.0 * fs); // ~0.437 ms
        EXPECT_NEAR (samples / fs * 1000.0, 0.437, 0.001);
        EXPECT_NEAR (f.delay[1][0].getTargetValue(), samples, 1e-3);
        EXPECT_NEAR (f.delay[1][1].getTargetValue(), samples, 1e-3);
        EXPECT_EQ (f.delay[0][0].getTargetValue(), 0.0f);
        EXPECT_EQ (f.delay[0][1].getTargetValue(), 0.0f);
        EXPECT_EQ (f.gain[0][0].getTargetValue(), 1.0f);
        EXPECT_EQ (f.allpass[1].getTargetValue(), 0.0f);
    }
    {
        // Mid/Side: the ribbon turned sideways hears the low source (towards the
        // bridge) on its front lobe and the high source on its inverted rear lobe.
        auto f = preparedField();
        f.update (Technique::midSide, Microphone::u87, Microphone::r121, 0, 0, 38, 38, true, true, true);
        EXPECT_EQ (f.midSide.getTargetValue(), 1.0f);
        EXPECT_EQ (f.pair.getTargetValue(), 0.0f);
        // The aim is along negative x. The source at -11 is about 74 degrees off axis and the one
        // at 23 about 121 degrees, both far enough from the null for the full sign.
        EXPECT_GT (f.gain[1][0].getTargetValue(), 0.0f);
        EXPECT_LT (f.gain[1][1].getTargetValue(), 0.0f);
    }
    {
        // X/Y: matched capsules are pulled to within 0.045 of their mean.
        auto f = preparedField();
        f.update (Technique::xy, Microphone::km184, Microphone::km184, 0, 0, 35, 35, true, true, true);
        // Each gain may lie 0.045 to its own side of the mean, so the two may differ by twice
        // that.
        for (int b = 0; b < 2; ++b)
            EXPECT_LE (std::abs (f.gain[0][b].getTargetValue() - f.gain[1][b].getTargetValue()), 0.09f + 1e-6f);
        EXPECT_EQ (f.delay[0][0].getTargetValue() + f.delay[1][0].getTargetValue(), 0.0f);
    }
    {
        // A/B unaligned: the nearer microphone gets a small, the farther a larger negative coefficient.
        auto f = preparedField();
        f.update (Technique::ab, Microphone::c414, Microphone::c414, -40, 40, 55, 55, true, false, true);
        EXPECT_LT (f.allpass[0].getTargetValue(), 0.0f);
        EXPECT_LT (f.allpass[1].getTargetValue(), f.allpass[0].getTargetValue());
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < 2; ++b)
                EXPECT_EQ (f.delay[k][b].getTargetValue(), 0.0f);
    }
}

TEST (StereoRig, TargetsRampOverFortyMilliseconds)
{
    auto f = preparedField();
    f.update (Technique::neckBody, Microphone::u87, Microphone::km184, -24, 72, 40, 28, true, true, true);
    // The forced update has already put the current value on its target, so this is the voiced
    // gain, with the factor 0.69 in it.
    const float voicedGain = f.gain[0][0].getCurrentValue();

    // Changing a model drops the voicing: the targets move, the values ramp.
    f.update (Technique::neckBody, Microphone::u87, Microphone::sm57, -24, 72, 40, 28, true, true, false);
    EXPECT_EQ (f.neckBody.getTargetValue(), 0.0f);
    EXPECT_EQ (f.neckBody.getCurrentValue(), 1.0f);
    // Microphone 1 keeps its model, yet its gain target moves too, because losing the voicing
    // takes the factor away from both microphones.
    EXPECT_EQ (f.gain[0][0].getCurrentValue(), voicedGain);
    EXPECT_TRUE (f.gain[0][0].isSmoothing());

    // 0.04 * 48000 = 1920 samples. After 1919 the ramp must still be running, and one more must
    // end it, so a ramp wrong by a single sample fails.
    const int rampLength = (int) std::floor (0.04 * fs);
    f.skip (rampLength - 1);
    EXPECT_TRUE (f.neckBody.isSmoothing());
    f.skip (1);
    EXPECT_FALSE (f.neckBody.isSmoothing());
    EXPECT_FALSE (f.gain[0][0].isSmoothing());
    EXPECT_FALSE (f.delay[1][1].isSmoothing());
    EXPECT_EQ (f.neckBody.getCurrentValue(), 0.0f);
}
