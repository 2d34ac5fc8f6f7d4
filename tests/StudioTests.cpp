/*
 * Renders test signals through a BrakmoorStudio and compares the result with a signal worked out
 * independently, a second render, or the studio's own internal state. A test writes named settings
 * into the fixture's shared settings, prepares the studio, then feeds both microphones through it
 * block by block. The settings outlive each prepare, so a later call changes just the fields it
 * names, while the studio's memories start afresh. Signals are deterministic, which lets separate
 * renders be compared sample by sample, in places bit for bit. Changes during playback are made
 * from a callback that runs ahead of a block.
 */
#include "dsp/Studio.h"
#include "support/AllocationGuard.h"
#include "support/Measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace corvantis;

namespace corvantis
{
// Read access to the studio's memories, for the tests that check what is cleared when.
struct BrakmoorStudioProbe
{
    // Held by reference, so each read shows the studio's live state at that moment, including from
    // inside a render callback. The studio must outlive the probe.
    const BrakmoorStudio& studio;

    bool wasActive() const { return studio.wasActive; }
    bool hadTwoMics() const { return studio.hadTwoMics; }
    const juce::AudioBuffer<float>& delayLine (int mic) const { return studio.delayLines[mic]; }
    // Returns a reference to the whole array rather than a pointer, so the length stays in the
    // type and callers can use a range-for over the filters. Microphones are counted from 0 here,
    // so index 1 is microphone 2.
    const BrakmoorBiquad (&toneFilters (int mic) const)[BrakmoorStudio::numToneFilters] { return studio.toneFilters[mic]; }
    const float (&allpassState (int mic) const)[2][2] { return studio.allpassState[mic]; }
    int writeIndex (int mic) const { return studio.writeIndex[mic]; }
    const float (&splitState (int mic) const)[2] { return studio.rig.splitState[mic]; }
    // The coefficients tone filter k plays now (b0, b1, b2, a1, a2) and the samples its glide has left.
    const double (&toneCoefficients (int mic, int k) const)[5] { return studio.glides[mic][k].now; }
    int glideLeft (int mic, int k) const { return studio.glides[mic][k].left; }
};
} // namespace corvantis

namespace
{
    constexpr double fs = 48000.0;
    // The studio is prepared for blocks up to this size and render's buffers hold just as many
    // samples, so a block length passed to render must not exceed it.
    constexpr int maxBlock = 512;

    using Signal = std::vector<std::vector<float>>; // [channel][sample]

    // The same seed gives the same samples on every call, so a test may build its input twice and
    // still compare the renders. One generator runs on through the channels, so left and right
    // differ and the signal has a side part as well as a mid.
    Signal noise (int channels, int length, int seed, float amplitude = 0.5f)
    {
        juce::Random random (seed);
        Signal s ((size_t) channels, std::vector<float> ((size_t) length));
        for (auto& ch : s)
            for (auto& v : ch)
                v = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return s;
    }

    // Each channel is shifted by a further 0.3 rad, so a stereo tone is not plain mono: left minus
    // right leaves a side signal for the width and mid/side paths to work on.
    Signal sine (int channels, int length, double frequency, float amplitude, double phase = 0.0)
    {
        Signal s ((size_t) channels, std::vector<float> ((size_t) length));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                s[(size_t) c][(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / fs
                                                                         + phase + 0.3 * c);
        return s;
    }

    Signal scaled (const Signal& s, float g)
    {
        auto r = s;
        for (auto& ch : r)
            for (auto& v : ch)
                v *= g;
        return r;
    }

    Signal silence (int channels, int length) { return Signal ((size_t) channels, std::vector<float> ((size_t) length)); }

    // Covers the half-open range from up to, but not including, to. The range must not be empty,
    // since the sum is divided by its length.
    double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (to - from));
    }

    // What one render collects. The output and room send are kept per channel; the room level and
    // width are single curves shared by the channels, with one value per sample.
    struct Rendered
    {
        Signal out, room;
        std::vector<float> roomLevels, roomWidths;
    };

    using Settings = std::initializer_list<std::pair<const char*, float>>;

    // Writes a value in the parameter's own units into the setting of the same name.
    void assign (BrakmoorStudio::Settings& s, const char* id, float value)
    {
        using S = BrakmoorStudio::Settings;
        // Pairs each name with a pointer to the member it sets, so one loop serves all the float
        // settings. A new float setting needs a row here before a test can name it.
        const std::pair<const char*, float S::*> amounts[] = {
            { "pos1", &S::pos1 }, { "dist1", &S::dist1 }, { "level1", &S::level1 }, { "pan1", &S::pan1 },
            { "pos2", &S::pos2 }, { "dist2", &S::dist2 }, { "level2", &S::level2 }, { "pan2", &S::pan2 },
            { "studioWidth", &S::studioWidth }, { "early", &S::early },
        };
        const std::pair<const char*, bool S::*> switches[] = {
            { "mic1On", &S::mic1On }, { "mic2On", &S::mic2On }, { "micAlign", &S::micAlign }, { "micFlip", &S::micFlip },
        };
        const juce::String name (id);
        // The first match writes the value and leaves the function; the cast to void lets the
        // assignment and the return share one statement. Names found in neither table fall through
        // to the enum settings below.
        for (const auto& [field, member] : amounts)
            if (name == field)
                return void (s.*member = value);
        // Switches arrive as floats too: anything above 0.5 is on, so 1.0 switches on and 0.0
        // switches off.
        for (const auto& [field, member] : switches)
            if (name == field)
                return void (s.*member = value > 0.5f);
        // The enum settings take the enumerator's number as a float, so 4.0 selects the technique
        // whose value is 4. A name that matches nothing fails the test and leaves the settings
        // untouched, so a misspelt name cannot pass silently.
        if (name == "technique")
            s.technique = (StereoRig::Technique) (int) value;
        else if (name == "mic")
            s.mic = (StereoRig::Microphone) (int) value;
        else if (name == "mic2")
            s.mic2 = (StereoRig::Microphone) (int) value;
        else
            ADD_FAILURE() << "no studio setting " << id;
    }

    class StudioTest : public ::testing::Test
    {
    protected:
        // Survives prepare, so settings pile up within a test: a value set once holds until it is
        // named again or the whole struct is reset. Tests that loop over cases must therefore
        // restore it themselves.
        BrakmoorStudio::Settings current;
        BrakmoorStudio studio;
        // Must stay declared after the studio, because members are constructed in declaration
        // order and this one binds to it.
        const BrakmoorStudioProbe probe { studio };
        int channels = 2;

        void set (Settings settings)
        {
            // Touches only the settings struct. The studio learns of the change at the next
            // prepare, which starts afresh, or at the next update inside render, which happens
            // while it plays. That difference is what the tests of changes during playback rely
            // on.
            for (const auto& [id, value] : settings)
                assign (current, id, value);
        }

        // Sets the parameters and prepares afresh: all ramps at their values, memories clear.
        void prepare (Settings settings, int numChannels = 2)
        {
            set (settings);
            channels = numChannels;
            studio.prepare (fs, channels, maxBlock, current);
        }

        // Runs the studio block by block as the process chain does, with the room send in use.
        Rendered render (const Signal& in1, const Signal& in2, int block = 256,
                         const std::function<void (int start)>& beforeBlock = {})
        {
            // The length comes from the first input alone, so the second must be at least as long,
            // and both need as many channels as the last prepare asked for. Rendering does not
            // prepare: a second render carries on from the state the first one left.
            const int length = (int) in1[0].size();
            Rendered r { silence (channels, length), silence (channels, length), {}, {} };
            juce::AudioBuffer<float> mic1 (channels, maxBlock), mic2 (channels, maxBlock), room (channels, maxBlock);

            for (int start = 0; start < length; start += block)
            {
                const int n = std::min (block, length - start);
                for (int c = 0; c < channels; ++c)
                {
                    mic1.copyFrom (c, 0, in1[(size_t) c].data() + start, n);
                    mic2.copyFrom (c, 0, in2[(size_t) c].data() + start, n);
                }
                // Cleared before each block, so whatever is in it afterwards was put there by this
                // block. A studio that sends nothing then reads back as exact zeros, which the
                // pass-through test depends on.
                room.clear();
                // Runs before update, so a setting changed here is already passed to the studio
                // for the block that begins at start. Anything the probe reads here is the state
                // left by the previous block.
                if (beforeBlock)
                    beforeBlock (start);

                juce::ScopedNoDenormals noDenormals;
                studio.update (current, false);
                // The mix comes back in the first microphone's buffer, which is why the output is
                // copied from there. The process call is also checked for heap allocation on every
                // block.
                EXPECT_NO_ALLOCATION (studio.process (mic1, mic2, n, true, &room));

                for (int c = 0; c < channels; ++c)
                {
                    std::memcpy (r.out[(size_t) c].data() + start, mic1.getReadPointer (c), sizeof (float) * (size_t) n);
                    std::memcpy (r.room[(size_t) c].data() + start, room.getReadPointer (c), sizeof (float) * (size_t) n);
                }
                // Only the first n values belong to this block. The last block of a render may be
                // shorter than the rest, and copying more would put the curves out of step with
                // the audio.
                r.roomLevels.insert (r.roomLevels.end(), studio.roomLevels().begin(), studio.roomLevels().begin() + n);
                r.roomWidths.insert (r.roomWidths.end(), studio.roomWidths().begin(), studio.roomWidths().begin() + n);
            }
            return r;
        }

        // True only if every memory of microphone 2 that the probe exposes here is exactly zero:
        // the delay line over its full length, the tone filters, the allpass states, the write
        // position and the rig's split state. The comparisons allow no tolerance, so a tail that
        // has merely decayed does not count as clear.
        bool microphoneTwoIsClear() const
        {
            const auto& line = probe.delayLine (1);
            for (int c = 0; c < line.getNumChannels(); ++c)
                if (line.getMagnitude (c, 0, line.getNumSamples()) != 0.0f)
                    return false;
            for (const auto& f : probe.toneFilters (1))
                if (f.s1[0] != 0.0 || f.s1[1] != 0.0 || f.s2[0] != 0.0 || f.s2[1] != 0.0)
                    return false;
            for (const auto& ch : probe.allpassState (1))
                if (ch[0] != 0.0f || ch[1] != 0.0f)
                    return false;
            return probe.writeIndex (1) == 0 && probe.splitState (1)[0] == 0.0f && probe.splitState (1)[1] == 0.0f;
        }
    };

    // Reports the single worst sample instead of one failure per sample. The from argument skips a
    // start that is not meant to match, such as a delay's first samples or a ramp still running. A
    // length mismatch ends this helper but not the test that called it.
    void expectNear (const std::vector<float>& got, const std::vector<float>& want, double tolerance, const char* what,
                     size_t from = 0)
    {
        ASSERT_EQ (got.size(), want.size());
        double worst = 0.0;
        size_t at = 0;
        for (size_t i = from; i < got.size(); ++i)
            if (std::abs ((double) got[i] - want[i]) > worst)
                worst = std::abs ((double) got[i] - want[i]), at = i;
        EXPECT_LE (worst, tolerance) << what << " at sample " << at;
    }
}

TEST_F (StudioTest, DefaultSingleMicrophoneIsBitExactPassThrough)
{
    for (int numChannels : { 1, 2 })
    {
        prepare ({}, numChannels);
        const auto in = noise (numChannels, 4096, 1);
        // Microphone 2 gets different noise, so any leak from it would break the bit comparison.
        const auto r = render (in, noise (numChannels, 4096, 2));
        for (int c = 0; c < numChannels; ++c)
        {
            EXPECT_EQ (std::memcmp (r.out[(size_t) c].data(), in[(size_t) c].data(), sizeof (float) * in[0].size()), 0);
            EXPECT_EQ (rms (r.room[(size_t) c], 0, 4096), 0.0); // no room send written
        }
        EXPECT_FALSE (probe.wasActive());
    }
}

TEST_F (StudioTest, DistanceSetsGainAndTilt)
{
    // J = (dist - 35) / 65 below 35 cm, / 35 above; distance gain 1 / (1 + 0.52 J).
    struct Case { float dist; double J, gain; };
    // At 10 cm J is -25 / 65 = -0.385, so the gain is 1 / (1 - 0.2) = 1.25. At 100 cm J is 65 / 35
    // = 1.857 and the gain falls to about 0.509. The 35 cm case is the neutral point, where both
    // the gain and the tilt drop out.
    const Case cases[] = {
        { 10.0f, -25.0 / 65.0, 1.25 },
        { 35.0f, 0.0, 1.0 },
        { 100.0f, 65.0 / 35.0, 1.0 / (1.0 + 0.52 * 65.0 / 35.0) },
    };
    const float levelDb = -6.0f; // keeps 35 cm off the pass-through path
    const double level = std::pow (10.0, levelDb / 20.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dist);
        prepare ({ { "dist1", c.dist }, { "level1", levelDb } });
        const auto in = noise (2, 2048, 3);
        const auto r = render (in, silence (2, 2048));

        // On axis the placement adds only the distance's brightness, -2 J dB of
        // high shelf, and the proximity effect of the cardioid the impulse was
        // recorded with: (s + 0.5 c / r) / (s + 0.5 c / 35 cm), bilinear.
        const double K = 2.0 * fs, at = 0.5 * 34300.0 / c.dist, reference = 0.5 * 34300.0 / 35.0;
        // New filters are made for each channel so that neither inherits the other's state, which
        // is why both can run in state slot 0. The low shelf and the peak have 0 dB gain because
        // the microphone is on axis.
        for (int ch = 0; ch < 2; ++ch)
        {
            BrakmoorBiquad low, peak, high, proximity;
            low.design (BrakmoorBiquad::lowShelf, fs, 200.0, 0.70710678, 0.0);
            peak.design (BrakmoorBiquad::peaking, fs, 410.0, 0.88, 0.0);
            high.design (BrakmoorBiquad::highShelf, fs, 2800.0, 0.70710678, -2.0 * c.J);
            // At DC the three coefficients give (b0 + b1) / (1 + a1) = at / reference = 35 / dist,
            // so 10 cm lifts the lowest frequencies 3.5 times. At the Nyquist frequency the gain
            // is exactly 1, so the effect stays in the bass.
            proximity.b0 = (K + at) / (K + reference);
            proximity.b1 = (at - K) / (K + reference);
            proximity.a1 = (reference - K) / (K + reference);
            std::vector<float> want (in[0].size());
            for (size_t i = 0; i < want.size(); ++i)
            {
                float s = in[(size_t) ch][i];
                s = (float) low.process (s, 0);
                s = (float) peak.process (s, 0);
                s = (float) high.process (s, 0);
                s = (float) proximity.process (s, 0);
                want[i] = (float) (s * c.gain * level);
            }
            expectNear (r.out[(size_t) ch], want, 2e-6, "channel");
        }
    }
}

TEST_F (StudioTest, ManualUnalignedDelaysOnlyTheFartherMicrophone)
{
    const Settings both { { "technique", 0.0f }, { "mic1On", 1.0f }, { "mic2On", 1.0f }, { "pos1", 0.0f }, { "pos2", 0.0f },
                          { "dist1", 35.0f }, { "dist2", 50.0f }, { "level1", 0.0f }, { "level2", 0.0f },
                          { "pan1", 0.0f }, { "pan2", 0.0f } };
    const auto x = noise (2, 4096, 4);
    const auto zero = silence (2, 4096);

    // Both microphones stay switched on throughout, and each is heard alone by feeding silence to
    // the other. That keeps the geometry the same in all four renders, so alignment is the only
    // thing that changes.
    set (both);
    prepare ({ { "micAlign", 1.0f } });
    const auto mic1Aligned = render (x, zero);
    const auto mic2Aligned = render (zero, x);
    prepare ({ { "micAlign", 0.0f } });
    const auto mic1Free = render (x, zero);
    const auto mic2Free = render (zero, x);

    // 15 cm extra path at 34300 cm/s, read with linear interpolation.
    const double d = 15.0 / 34300.0 * fs;
    EXPECT_NEAR (d / fs * 1000.0, 0.437, 0.001);
    // The 15 cm come to about 20.99 samples: 20 whole ones and a fraction of 0.99, so the expected
    // signal lies almost entirely on the sample 21 back.
    const int whole = (int) d;
    const double frac = d - whole;

    // In the mono sum, which the spaced pair's spread (in the side) does not reach.
    auto sum = [] (const Rendered& r)
    {
        std::vector<float> mono (r.out[0].size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (r.out[0][i] + r.out[1][i]);
        return mono;
    };
    expectNear (sum (mic1Free), sum (mic1Aligned), 1e-7, "microphone 1 moved");

    const auto y = sum (mic2Aligned);
    std::vector<float> want (y.size());
    // Starts at whole + 1 because the interpolation reads one sample beyond the whole delay, and
    // an earlier start would index before the beginning. The comparison below skips the same
    // samples.
    for (size_t i = (size_t) whole + 1; i < y.size(); ++i)
        want[i] = (float) (y[i - (size_t) whole] + (y[i - (size_t) whole - 1] - y[i - (size_t) whole]) * frac);
    expectNear (sum (mic2Free), want, 1e-6, "microphone 2 delay", (size_t) whole + 1);
    // Guards against an empty success: two silent renders would also agree with each other.
    EXPECT_GT (rms (y, 0, y.size()), 0.1);
}

TEST_F (StudioTest, MicFlipInvertsMicrophoneTwoOnly)
{
    set ({ { "technique", 0.0f }, { "mic2On", 1.0f }, { "pan1", -40.0f }, { "pan2", 70.0f }, { "level2", -3.0f },
           { "micAlign", 0.0f } });
    const auto x1 = noise (2, 4096, 5), x2 = noise (2, 4096, 6), zero = silence (2, 4096);

    // Prepared again before each render so that all three start from clear memories; otherwise the
    // tail of one would end up in the next and the sum below would not hold.
    prepare ({ { "micFlip", 0.0f } });
    const auto one = render (x1, zero);
    prepare ({ { "micFlip", 0.0f } });
    const auto two = render (zero, x2);
    prepare ({ { "micFlip", 1.0f } });
    const auto flipped = render (x1, x2);

    for (size_t c = 0; c < 2; ++c)
    {
        std::vector<float> want (x1[0].size());
        // The mix is linear, so the two microphones rendered alone must add up to the pair. With
        // the flip on, microphone 2 enters with a minus sign and microphone 1 is unchanged. The
        // different pans and levels would show a flip applied to the wrong microphone.
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = one.out[c][i] - two.out[c][i];
        expectNear (flipped.out[c], want, 1e-6, "flip");
    }
}

TEST_F (StudioTest, WidthCollapsesAndWidensTheMix)
{
    set ({ { "pan1", -60.0f } });
    const auto x = noise (2, 2048, 7);
    const auto zero = silence (2, 2048);

    prepare ({ { "studioWidth", 100.0f } });
    const auto normal = render (x, zero);
    prepare ({ { "studioWidth", 0.0f } });
    const auto mono = render (x, zero);
    prepare ({ { "studioWidth", 160.0f } });
    const auto wide = render (x, zero);

    // At width 0 the side is gone, so the channels must be identical to the last bit, not merely
    // close. The level check after it rules out two silent channels.
    EXPECT_EQ (mono.out[0], mono.out[1]);
    EXPECT_GT (rms (mono.out[0], 0, 2048), 0.1);

    std::vector<float> wantL (2048), wantR (2048), wantMono (2048);
    for (size_t i = 0; i < 2048; ++i)
    {
        // Splits the normal render into mid and side. Width scales the side alone, so 160 gives
        // mid plus or minus 1.6 times the side and 0 leaves the mid. A sample pair of 0.5 and 0.1
        // has mid 0.3 and side 0.2, and becomes 0.62 and -0.02 at 160.
        const double mid = 0.5 * (normal.out[0][i] + normal.out[1][i]);
        const double side = 0.5 * (normal.out[0][i] - normal.out[1][i]);
        wantL[i] = (float) (mid + 1.6 * side);
        wantR[i] = (float) (mid - 1.6 * side);
        wantMono[i] = (float) mid;
    }
    expectNear (wide.out[0], wantL, 1e-6, "wide left");
    expectNear (wide.out[1], wantR, 1e-6, "wide right");
    expectNear (mono.out[0], wantMono, 1e-6, "mono");
}

TEST_F (StudioTest, RoomAmountSetsLevelSendAndDryScale)
{
    // roomLevel = 1.5 e (1 + 0.35 (1 - e)), dry mix scaled by sqrt (1 - 0.3 roomLevel^2).
    struct Case { float early; double roomLevel; };
    // With the amount at 50, e is 0.5 and the level is 0.75 * 1.175 = 0.88125; at 20 it is 0.3 *
    // 1.28 = 0.384. At 100 the dry mix is scaled by sqrt (0.325), about 0.57.
    const Case cases[] = { { 100.0f, 1.5 }, { 50.0f, 0.88125 }, { 20.0f, 0.384 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.early);
        prepare ({ { "early", c.early }, { "studioWidth", 120.0f } });
        const auto x = noise (2, 2048, 8);
        const auto r = render (x, silence (2, 2048));

        const double dry = std::sqrt (1.0 - 0.3 * c.roomLevel * c.roomLevel);
        if (c.early == 100.0f)
        {
            EXPECT_NEAR (dry, std::sqrt (0.325), 1e-12);
        }

        for (size_t i = 0; i < 2048; ++i)
        {
            // Holds from the first sample because prepare starts the ramps at their targets.
            // ASSERT stops at the first wrong sample instead of reporting thousands.
            ASSERT_NEAR (r.roomLevels[i], c.roomLevel, 1e-6);
            ASSERT_EQ (r.roomWidths[i], 120.0f);
        }
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // On axis at 35 cm the microphone is flat: the send is the input, the dry part is scaled,
            // and width 120 widens the dry mix only.
            expectNear (r.room[ch], x[ch], 1e-5, "send");
            std::vector<float> want (2048);
            for (size_t i = 0; i < 2048; ++i)
            {
                const double mid = 0.5 * (x[0][i] + x[1][i]), side = 0.5 * (x[0][i] - x[1][i]) * 1.2;
                want[i] = (float) (dry * (ch == 0 ? mid + side : mid - side));
            }
            expectNear (r.out[ch], want, 1e-5, "dry");
        }
    }
}

TEST_F (StudioTest, MonoOutputPlaysAPairAtHalfLevel)
{
    set ({ { "technique", 1.0f }, { "mic", 5.0f }, { "mic2", 5.0f }, { "pos1", 0.0f }, { "pos2", 0.0f },
           { "dist1", 35.0f }, { "dist2", 35.0f }, { "level1", 0.0f }, { "level2", 0.0f }, { "micAlign", 1.0f } });
    const auto x = noise (1, 2048, 9);
    const auto zero = silence (1, 2048);

    // Microphone 2 is fed silence, so switching it on adds no sound of its own. Whatever changes
    // between the two renders is the scaling applied to a pair, and on one channel that must be
    // one half.
    prepare ({ { "mic2On", 0.0f } }, 1);
    const auto single = render (x, zero);
    prepare ({ { "mic2On", 1.0f } }, 1);
    const auto pair = render (x, zero);

    EXPECT_GT (rms (single.out[0], 0, 2048), 0.1);
    expectNear (pair.out[0], scaled (single.out, 0.5f)[0], 1e-6, "pair on one channel");

    // On two channels the pair plays at full level (here panned hard left).
    prepare ({ { "mic2On", 0.0f }, { "pan1", -100.0f } }, 2);
    // The same seed gives both stereo renders the same input. The hard left pan carries over from
    // the settings above, so comparing the left channel is enough to show that no halving takes
    // place on two channels.
    const auto singleStereo = render (noise (2, 2048, 9), silence (2, 2048));
    prepare ({ { "mic2On", 1.0f } }, 2);
    const auto pairStereo = render (noise (2, 2048, 9), silence (2, 2048));
    expectNear (pairStereo.out[0], singleStereo.out[0], 1e-6, "pair on two channels");
}

TEST_F (StudioTest, MidSideRemovesASideThatCopiesTheMid)
{
    // A cardioid as the side microphone: its band gains keep nearly the mid's proportions, so a low
    // tone it shares with the mid is almost entirely correlated with it. (The ribbon's inverted high
    // band would leave a quadrature part no regression can remove.)
    set ({ { "technique", 4.0f }, { "mic", 1.0f }, { "mic2", 1.0f }, { "mic2On", 1.0f }, { "pos1", 0.0f },
           { "pos2", 0.0f }, { "dist1", 38.0f }, { "dist2", 38.0f }, { "level1", 0.0f }, { "level2", -4.0f },
           { "pan1", 0.0f }, { "pan2", 0.0f }, { "micAlign", 1.0f } });
    const int length = (int) fs; // one second
    const auto x = sine (2, length, 40.0, 0.5f);

    // Without a mid the side is not regressed: this is what the side microphone adds on its own.
    prepare ({});
    const auto sideOnly = render (silence (2, length), scaled (x, 0.6f));
    prepare ({});
    const auto copied = render (x, scaled (x, 0.6f));

    auto side = [] (const Rendered& r)
    {
        std::vector<float> s (r.out[0].size());
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * (r.out[0][i] - r.out[1][i]);
        return s;
    };
    // Side alone against side with a mid that it copies at 0.6 times the level. Only the second
    // half second is measured, which leaves the running statistics the first half to settle and
    // still spans 20 periods of the 40 Hz tone.
    const auto raw = side (sideOnly), left = side (copied);
    const size_t settled = (size_t) (0.5 * fs);
    const double before = rms (raw, settled, raw.size());
    const double after = rms (left, settled, left.size());
    // The side must be clearly present without the mid, or removing it would prove nothing. The
    // limit below then asks for less than 3 percent of it to remain, a drop of over 30 dB.
    EXPECT_GT (before, 0.05);
    EXPECT_LT (after, 0.03 * before) << "side left after the statistics settle";

    // L = M + S, R = M - S: the mid survives.
    std::vector<float> mid (copied.out[0].size());
    for (size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (copied.out[0][i] + copied.out[1][i]);
    EXPECT_GT (rms (mid, settled, mid.size()), 0.2);
}

TEST_F (StudioTest, SwitchingMicrophoneTwoOffFadesThenClearsIt)
{
    set ({ { "technique", 0.0f }, { "mic2On", 1.0f }, { "micAlign", 0.0f }, { "dist2", 50.0f }, { "level2", 0.0f },
           { "pan1", -40.0f }, { "pan2", 40.0f } });
    prepare ({});
    const int length = (int) (0.3 * fs);
    // Rounded down to a multiple of the 128-sample block, from 7200 to 7168, because the callback
    // compares start for equality and would otherwise never match. The later offsets of 1024 and
    // 2048 are whole blocks for the same reason.
    const int switchAt = (int) (0.15 * fs) / 128 * 128;
    const auto x1 = sine (2, length, 220.0, 0.5f), x2 = sine (2, length, 330.0, 0.5f, 1.0);

    // Both flags start false and are set only inside the callback, so a check that is never
    // reached fails the test. The first looks 1024 samples into the 1920-sample fade, when
    // microphone 2 must still be running with its memories in use.
    bool ranDuringFade = false, clearAfterFade = false;
    const auto r = render (x1, x2, 128, [&] (int start)
    {
        if (start == switchAt)
            assign (current, "mic2On", 0.0f);
        if (start == switchAt + 1024)
            ranDuringFade = probe.hadTwoMics() && ! microphoneTwoIsClear();
        if (start == switchAt + 2048) // one block after the 1920-sample ramp ended
            clearAfterFade = ! probe.hadTwoMics() && microphoneTwoIsClear();
    });

    EXPECT_TRUE (ranDuringFade);
    EXPECT_TRUE (clearAfterFade);
    EXPECT_TRUE (microphoneTwoIsClear());

    // A click would be a step of the order of the signal; the fade adds almost nothing to the sines' own slope.
    for (size_t c = 0; c < 2; ++c)
    {
        double steady = 0.0, switching = 0.0;
        for (size_t i = 1; i < (size_t) length; ++i)
        {
            const double step = std::abs ((double) r.out[c][i] - r.out[c][i - 1]);
            // The steady slope is taken from the last 50 ms before the switch. The 220 and 330 Hz
            // tones together repeat every 1/110 s, so this spans more than five full patterns and
            // catches their steepest step.
            if (i + 2400 > (size_t) switchAt && i < (size_t) switchAt)
                steady = std::max (steady, step);
            else if (i >= (size_t) switchAt)
                switching = std::max (switching, step);
        }
        EXPECT_GT (steady, 0.01);
        EXPECT_LT (switching, 1.2 * steady) << "channel " << c;
    }

    // Once faded, the output is what microphone 1 alone gives.
    prepare ({ { "mic2On", 0.0f } });
    const auto mic1Only = render (x1, x2, 128);
    for (size_t c = 0; c < 2; ++c)
        expectNear (r.out[c], mic1Only.out[c], 1e-6, "after the fade", (size_t) (switchAt + 1920));
}

TEST_F (StudioTest, InactiveBlocksWriteNothingAndRestartFromClearMemories)
{
    // Off axis and below unity gain, so the studio is active and its filters and delay lines fill
    // up; at the defaults there would be nothing to clear.
    prepare ({ { "level1", -6.0f }, { "pos1", 40.0f } });
    const auto x = noise (2, 1024, 10);
    const auto fresh = render (x, silence (2, 1024));

    // Keep running, then go idle: nothing is written, the memories are dropped.
    render (noise (2, 1024, 11), silence (2, 1024));
    EXPECT_TRUE (probe.wasActive());
    juce::AudioBuffer<float> mic1 (2, maxBlock), mic2 (2, maxBlock), room (2, maxBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < maxBlock; ++i)
            mic1.setSample (c, i, 0.25f);
    studio.update (current, false);
    // The fourth argument is false here where render passes true, and that makes the block idle.
    // The constant 0.25 must remain in the buffer, while the studio drops its memories during this
    // same call.
    EXPECT_NO_ALLOCATION (studio.process (mic1, mic2, maxBlock, false, &room));
    EXPECT_FALSE (probe.wasActive());
    EXPECT_EQ (mic1.getMagnitude (0, maxBlock), 0.25f);
    EXPECT_EQ (mic1.getMagnitude (1, 0, maxBlock), 0.25f);
    const auto& line = probe.delayLine (0);
    EXPECT_EQ (line.getMagnitude (0, 0, line.getNumSamples()), 0.0f);
    EXPECT_EQ (probe.toneFilters (0)[0].s1[0], 0.0);

    // Coming back behaves exactly like a freshly prepared studio.
    const auto again = render (x, silence (2, 1024));
    // Exact equality, since any leftover state from the noise played in between would show up in
    // the first samples.
    EXPECT_EQ (again.out, fresh.out);

    // Both microphones off: the direct path fades in over 40 ms while the studio idles.
    set ({ { "mic1On", 0.0f } });
    studio.update (current, false);
    EXPECT_EQ (studio.studioOff().getCurrentValue(), 0.0f);
    EXPECT_EQ (studio.studioOff().getTargetValue(), 1.0f);
    // Four blocks of 480 are 1920 samples, exactly the 40 ms ramp. Update only sets the target, so
    // the value is still 0 before this loop, and it is the idle process calls that move it to 1.
    for (int i = 0; i < 4; ++i)
        studio.process (mic1, mic2, 480, false, &room);
    EXPECT_EQ (studio.studioOff().getCurrentValue(), 1.0f);
}

// On a sustained tone, a microphone that moves and any setting that leaves or
// rejoins the default pass-through change the sound without a burst above
// 4 kHz (the tone filters' coefficients glide, and the per-sample path starts
// where the pass-through left off). Once settled the studio plays what one
// prepared at the new setting plays; back at the defaults it is exact again.
TEST_F (StudioTest, ChangesOnASustainedToneLeaveNoBurst)
{
    struct Case
    {
        const char* name;
        Settings from, to;
    };
    // Settings is an initializer_list, which does not own its pairs. They live as long as this
    // array because it is brace-initialised in place; a copy of a list kept beyond it would
    // dangle.
    const Case cases[] = {
        { "leave by position", {}, { { "pos1", 30.0f } } },
        { "rejoin by position", { { "pos1", 30.0f } }, { { "pos1", 0.0f } } },
        { "leave by distance", {}, { { "dist1", 60.0f } } },
        { "rejoin by distance", { { "dist1", 60.0f } }, { { "dist1", 35.0f } } },
        { "move across", { { "pos1", -26.0f }, { "dist1", 33.0f } }, { { "pos1", 52.0f }, { "dist1", 20.0f } } },
        { "leave by technique", {}, { { "technique", 1.0f } } },
        { "rejoin by technique", { { "technique", 1.0f } }, { { "technique", 0.0f } } },
        { "leave by level, pan and width", {}, { { "level1", -6.0f }, { "pan1", 40.0f }, { "studioWidth", 60.0f } } },
        { "leave by the room", {}, { { "early", 20.0f } } },
        { "leave by microphone 2", {}, { { "mic2On", 1.0f }, { "pos2", 40.0f } } },
        { "rejoin from microphone 2", { { "mic2On", 1.0f }, { "pos2", 40.0f } }, { { "mic2On", 0.0f } } },
    };
    // Names every field that a case touches, so that setting it undoes the previous case. A case
    // that uses another setting must add that setting's default here, or its value leaks into the
    // cases that follow.
    const Settings defaults = { { "pos1", 0.0f }, { "dist1", 35.0f }, { "technique", 0.0f }, { "level1", 0.0f },
                                { "pan1", 0.0f }, { "studioWidth", 100.0f }, { "early", 0.0f }, { "mic2On", 0.0f },
                                { "pos2", 0.0f } };

    constexpr int switchAt = 32 * 256, length = switchAt + 40 * 256;
    const auto x = sine (2, length, 220.0, 0.25f);
    const auto x2 = sine (2, length, 220.0, 0.2f, 1.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (defaults);
        prepare (c.from);
        // The change reaches the settings at sample 8192, just before that block's update, so the
        // studio meets it while playing. The second render starts from the defaults and is
        // prepared at the target, giving the sound it should settle to.
        const auto r = render (x, x2, 256, [&] (int start) { if (start == switchAt) set (c.to); });

        set (defaults);
        prepare (c.to);
        const auto settled = render (x, x2);
        // Read from the studio prepared at the target: if it ended inactive, the new setting is
        // the default pass-through, and the changed render must return to its input bit for bit
        // rather than just come close.
        const bool rejoins = ! probe.wasActive();

        for (size_t ch = 0; ch < 2; ++ch)
        {
            double peak = 0.0, moved = 0.0, apart = 0.0;
            for (int i = 0; i < length; ++i)
            {
                // The peak is taken over the whole render and is the reference for the limits
                // below, so they are relative to the signal's level. The settled comparison starts
                // 9600 samples after the change and covers the last 640 samples.
                peak = std::max (peak, (double) std::abs (r.out[ch][(size_t) i]));
                // 9600 samples are a whole number of the tone's periods: a steady output repeats.
                if (i >= switchAt && i >= 9600)
                    moved = std::max (moved, (double) std::abs (r.out[ch][(size_t) i] - r.out[ch][(size_t) (i - 9600)]));
                if (i >= switchAt + 9600)
                    apart = std::max (apart, (double) std::abs (r.out[ch][(size_t) i] - settled.out[ch][(size_t) i]));
            }
            const auto hp = corvantis::test::highPass4k (r.out[ch], fs);
            // The level before the change is printed for orientation only; the limit applies to
            // what follows it.
            const double before = corvantis::test::peakDb (hp, switchAt - 4096, switchAt, peak);
            const double burst = corvantis::test::peakDb (hp, switchAt, length, peak);
            std::printf ("  %-30s channel %zu: steady %.1f dB, after the change %.1f dB\n", c.name, ch, before, burst);

            EXPECT_LT (burst, -80.0) << "channel " << ch;
            // Without this, a setting that had no effect would pass the burst check trivially.
            EXPECT_GT (moved, 1e-3 * peak) << "channel " << ch << ": nothing changed";
            if (rejoins)
                EXPECT_EQ (std::memcmp (r.out[ch].data() + switchAt + 9600, x[ch].data() + switchAt + 9600,
                                        sizeof (float) * (size_t) (length - switchAt - 9600)), 0)
                    << "channel " << ch << ": the pass-through did not resume exactly";
            else
                EXPECT_LT (apart, 1e-6 * peak) << "channel " << ch << ": the settled sound differs";
        }
    }
}

// Blocks that end inside a coefficient glide (100 samples: the last design of
// each block is 12 samples from its end) must not leave a filter stuck between
// two designs once the microphone stops: a settled placement is played with
// exactly the design for it, however the redesigns were spared.
TEST_F (StudioTest, ToneSettlesOnTheDesignOfWhereTheMicrophoneStops)
{
    struct Case { float pos, dist; };
    const Case cases[] = { { 40.0f, 60.0f }, { -70.0f, 12.0f }, { 0.0f, 35.0f }, { -20.0f, 80.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pos);
        // The lowered level keeps the studio active in the case that stops at position 0 and 35
        // cm, where it could otherwise fall back to the pass-through and leave the filters idle.
        prepare ({ { "level1", -6.0f }, { "pos1", -20.0f }, { "dist1", 45.0f } });
        const auto x = noise (2, 9600, 12);
        render (x, silence (2, 9600), 100, [&] (int start)
        {
            // 1000 is a multiple of the 100-sample block, so the callback does hit it. The
            // remaining 8600 samples, about 180 ms, are there for the movement and the glides to
            // finish.
            if (start == 1000)
                set ({ { "pos1", c.pos }, { "dist1", c.dist } });
        });

        const double along = (double) c.pos / 100.0;
        // Worked out in float and only then widened. EXPECT_DOUBLE_EQ below allows just four units
        // in the last place, so computing this in double could move the coefficients out of range.
        const double tilt = (double) ((c.dist - 35.0f) / (c.dist < 35.0f ? 65.0f : 35.0f));
        BrakmoorBiquad want[BrakmoorStudio::numToneFilters];
        // For position 40 at 60 cm, along is 0.4 and tilt 25 / 35 = 0.714. The low shelf is then
        // -1.6 - 0.6 = -2.2 dB, the peak -2 - 1 = -3 dB and the high shelf -1.43 + 1.28 + 1.52 =
        // 1.37 dB.
        want[0].design (BrakmoorBiquad::lowShelf, fs, 200.0, 0.70710678, -4.0 * std::abs (along) - 1.5 * along);
        want[1].design (BrakmoorBiquad::peaking, fs, 410.0, 0.88, -5.0 * along - 2.5 * std::abs (along));
        want[2].design (BrakmoorBiquad::highShelf, fs, 2800.0, 0.70710678, -2.0 * tilt + 3.2 * along + 3.8 * std::abs (along));
        const double K = 2.0 * fs, at = 0.5 * 34300.0 / c.dist, reference = 0.5 * 34300.0 / 35.0;
        want[3].b0 = (K + at) / (K + reference);
        want[3].b1 = (at - K) / (K + reference);
        want[3].a1 = (reference - K) / (K + reference);

        for (int k = 0; k < BrakmoorStudio::numToneFilters; ++k)
        {
            // No samples left means the glide has ended, so the coefficients read next are final
            // and not a point on the way between two designs.
            EXPECT_EQ (probe.glideLeft (0, k), 0) << "filter " << k;
            const double designed[5] = { want[k].b0, want[k].b1, want[k].b2, want[k].a1, want[k].a2 };
            for (int i = 0; i < 5; ++i)
                EXPECT_DOUBLE_EQ (probe.toneCoefficients (0, k)[i], designed[i]) << "filter " << k << " coefficient " << i;
        }
    }
}

// Changes that reach only the rig's geometry (alignment, models, a placement,
// the technique) take effect while playing: once the ramps and filters settle,
// the studio plays what one prepared at the new setting plays.
TEST_F (StudioTest, RigChangesWhilePlayingReachWhatAFreshStudioPlays)
{
    struct Case
    {
        const char* name;
        Settings from, to;
    };
    const Settings pair { { "mic2On", 1.0f }, { "pos2", 30.0f }, { "dist2", 50.0f }, { "level1", -3.0f }, { "pan1", -50.0f },
                          { "pan2", 50.0f } };
    const Case cases[] = {
        { "alignment off", { { "micAlign", 1.0f } }, { { "micAlign", 0.0f } } },
        { "alignment on", { { "micAlign", 0.0f } }, { { "micAlign", 1.0f } } },
        { "a model drops the voicing", { { "technique", 5.0f }, { "mic", 1.0f }, { "mic2", 5.0f } }, { { "mic2", 4.0f } } },
        { "microphone 2 moves", { { "technique", 3.0f } }, { { "pos2", -30.0f }, { "dist2", 70.0f } } },
        { "to the spaced pair", { { "mic", 2.0f }, { "mic2", 2.0f } }, { { "technique", 2.0f } } },
    };

    // The change comes at sample 4096 and the comparison begins 9600 samples later, leaving the
    // last 2688 samples to agree with the fresh studio.
    constexpr int switchAt = 16 * 256, length = switchAt + 48 * 256;
    const auto x1 = noise (2, length, 13), x2 = noise (2, length, 14);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resets every setting, unlike a list of defaults, so nothing carries over between cases.
        // The pair's common values go in next and the case's own on top, since later calls
        // override earlier ones.
        current = {};
        set (pair);
        prepare (c.from);
        const auto changed = render (x1, x2, 256, [&] (int start) { if (start == switchAt) set (c.to); });

        current = {};
        set (pair);
        // A target list holds only the fields that change, so the starting settings must go in
        // first. The model case, for example, takes its technique and first microphone from here
        // and only microphone 2 from the target.
        set (c.from);
        prepare (c.to);
        const auto fresh = render (x1, x2);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (rms (changed.out[ch], (size_t) switchAt, (size_t) length), 0.05);
            double before = 0.0;
            for (size_t i = 0; i < (size_t) switchAt; ++i)
                before = std::max (before, (double) std::abs (changed.out[ch][i] - fresh.out[ch][i]));
            // The two renders must differ before the change; if they already agreed there, their
            // agreement afterwards would not show that the change took effect.
            EXPECT_GT (before, 1e-3) << "the change changes nothing";
            expectNear (changed.out[ch], fresh.out[ch], 1e-5, "settled", (size_t) (switchAt + 9600));
        }
    }
}
