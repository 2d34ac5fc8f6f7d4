/*
 * Drives the two pedal stages, preamp and doubler, with synthetic signals and compares what comes
 * out with values worked out in closed form. A test fills in the fixture's settings, calls prepare
 * with them, then passes a generator to run, which renders the input and processes it in place,
 * block by block. Settings reach the pedals through prepare and again through the update before
 * each block, so a change made between two runs takes effect without a new prepare. The pedals
 * keep their state from one run to the next, so tests that compare several renderings prepare
 * again before each.
 */
#include "dsp/Pedals.h"
#include "support/AllocationGuard.h"
#include "support/Measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using namespace corvantis;

namespace
{
    constexpr double fs = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    // GoogleTest builds a new fixture for each TEST_F, so settings a test does not assign hold
    // their defaults and nothing carries over from another test. Inside one test both members
    // persist, loops over cases included.
    class PedalsTest : public ::testing::Test
    {
    protected:
        BrakmoorPedals::Settings settings;
        BrakmoorPedals pedals;

        // Runs numSamples frames through preamp (or doubler) with an input
        // generator, returning channel outputs. The settings are handed over
        // once per 512 samples, as the effect block does.
        std::vector<std::vector<float>> run (bool preampStage, int channels, int numSamples,
                                             const std::function<float (int, int)>& input)
        {
            // Lengths need not be multiples of the block: 48000 samples make 93 full blocks and a
            // last one of 384.
            constexpr int block = 512;
            std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) numSamples));
            // The input is written into the output buffers first, because the stages work in
            // place. It also keeps the vectors' own allocations and the generator's calls outside
            // the allocation check below.
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < numSamples; ++n)
                    out[(size_t) c][(size_t) n] = input (c, n);

            EXPECT_NO_ALLOCATION (
                for (int start = 0; start < numSamples; start += block)
                {
                    pedals.update (settings);
                    // With one channel the second pointer stays null, so the channel count passed
                    // along has to match.
                    float* io[2] {};
                    for (int c = 0; c < channels; ++c)
                        io[c] = out[(size_t) c].data() + start;
                    const int n = std::min (block, numSamples - start);
                    if (preampStage)
                        pedals.preamp (io, channels, n);
                    else
                        pedals.doubler (io, channels, n);
                });
            return out;
        }

        static float sine (double f, int n, float amplitude = 0.5f)
        {
            // The phase comes from the sample index alone, so a second run can continue the first
            // one's tone without a jump by adding the samples already played to n.
            return amplitude * (float) std::sin (2.0 * pi * f * n / fs);
        }
    };

    // Amplitude of one frequency component (single-bin DFT over whole cycles).
    double component (const std::vector<float>& x, int from, int count, double f)
    {
        // Correlates with a cosine and a sine, so the phase of the component does not matter, and
        // scales by 2 / count so that a sine of amplitude 0.8 reads 0.8. The span must hold whole
        // cycles or neighbouring tones leak in: 24000 samples at 48 kHz hold 500 cycles of 1000
        // Hz, 1000 of 2000 Hz and 1500 of 3000 Hz.
        double re = 0.0, im = 0.0;
        for (int n = from; n < from + count; ++n)
        {
            re += x[(size_t) n] * std::cos (2.0 * pi * f * n / fs);
            im += x[(size_t) n] * std::sin (2.0 * pi * f * n / fs);
        }
        return 2.0 * std::sqrt (re * re + im * im) / count;
    }
}

// Without drive or tone the preamp only passes its oversampling's half-band
// filters: flat to 0.05 dB up to 20 kHz, with the small group delay of
// minimum-phase filters (0.12 ms where the guitar's body is) and no latency.
TEST_F (PedalsTest, PreampWithoutDriveOrToneIsTransparent)
{
    settings.preampOn = true;
    settings.drive = 0.0f;
    settings.preampTone = 0.0f;
    settings.preampMix = 100.0f;
    settings.preampOutput = 0.0f;
    pedals.prepare (fs, 512, settings);

    const int n = 1 << 14;
    // The impulse sits at sample 100 in channel 0 and at 101 in channel 1, so swapped or shared
    // channels would show. The sums below count time from i - 100 - c, which takes that offset out
    // of the phase.
    const auto out = run (true, 2, n, [] (int c, int i) { return i == 100 + c ? 1.0f : 0.0f; });
    for (int c = 0; c < 2; ++c)
    {
        for (double f : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 20000.0 })
        {
            // The Fourier sum of the impulse response at f is the complex gain there, so one
            // rendering serves every frequency in the list.
            std::complex<double> h = 0.0;
            for (int i = 0; i < n; ++i)
                h += (double) out[(size_t) c][(size_t) i] * std::polar (1.0, -2.0 * pi * f * (i - 100 - c) / fs);
            EXPECT_NEAR (corvantis::test::toDb (std::abs (h)), 0.0, 0.05) << f << " Hz";
        }

        // The group delay at 200 Hz from the phase 10 Hz apart.
        auto phase = [&] (double f)
        {
            std::complex<double> h = 0.0;
            for (int i = 0; i < n; ++i)
                h += (double) out[(size_t) c][(size_t) i] * std::polar (1.0, -2.0 * pi * f * (i - 100 - c) / fs);
            return std::arg (h);
        };
        // Delay is the negative slope of phase over angular frequency, here in samples. A delay of
        // 5.76 samples (0.12 ms) turns the phase by only about 0.0075 rad over 10 Hz, and the
        // phase itself stays near -0.15 rad, far from where arg wraps at pi.
        const double delay = -(phase (205.0) - phase (195.0)) / (2.0 * pi * 10.0) * fs;
        std::printf ("  channel %d: group delay at 200 Hz %.2f samples\n", c, delay);
        EXPECT_GT (delay, 0.0);
        EXPECT_LT (delay, 7.0);
    }
}

TEST_F (PedalsTest, ToneTiltsAroundNineHundredHertz)
{
    struct Case { float tone; double frequency, expectedDb; };
    // The tone value is the whole difference between the two ends: +6 lifts the top by 3 dB and
    // lowers the bottom by 3 dB, and -6 mirrors it.
    const Case cases[] = { { 6.0f, 15000.0, 3.0 }, { 6.0f, 50.0, -3.0 }, { -6.0f, 15000.0, -3.0 }, { -6.0f, 50.0, 3.0 } };

    for (const auto& c : cases)
    {
        settings.preampOn = true;
        settings.drive = 0.0f;
        settings.preampTone = c.tone;
        settings.preampMix = 100.0f;
        settings.preampOutput = 0.0f;
        pedals.prepare (fs, 512, settings);

        const auto out = run (true, 1, 48000, [&] (int, int n) { return sine (c.frequency, n); });
        std::vector<float> in (48000);
        for (int n = 0; n < 48000; ++n)
            in[(size_t) n] = sine (c.frequency, n);

        // Only the second half is measured, after the filters' onset. It holds 7500 cycles at 15
        // kHz and 25 at 50 Hz, whole numbers, so the RMS ratio is not skewed by a partial cycle.
        const double gain = corvantis::test::toDb (corvantis::test::rms (out[0].data() + 24000, 24000)
                                                   / corvantis::test::rms (in.data() + 24000, 24000));
        EXPECT_NEAR (gain, c.expectedDb, 0.6) << "tone " << c.tone << " at " << c.frequency << " Hz";
    }
}

TEST_F (PedalsTest, DriveAddsHarmonicsOnlyWhenAboveZero)
{
    for (float drive : { 0.0f, 18.0f })
    {
        settings.preampOn = true;
        settings.drive = drive;
        settings.preampTone = 0.0f;
        settings.preampMix = 100.0f;
        settings.preampOutput = 0.0f;
        pedals.prepare (fs, 512, settings);

        const auto out = run (true, 1, 48000, [&] (int, int n) { return sine (1000.0, n, 0.8f); });
        const double fundamental = component (out[0], 24000, 24000, 1000.0);
        const double second = component (out[0], 24000, 24000, 2000.0);
        const double third = component (out[0], 24000, 24000, 3000.0);

        if (drive == 0.0f)
        {
            // Ratios of amplitudes: 1e-6 is -120 dB. With drive, the floors below are -40 dB for
            // the third harmonic and about -94 dB for the second.
            EXPECT_LT (second / fundamental, 1e-6);
            EXPECT_LT (third / fundamental, 1e-6);
        }
        else
        {
            EXPECT_GT (third / fundamental, 1e-2);    // odd term
            EXPECT_GT (second / fundamental, 2e-5);   // even term, weak by design
        }
    }
}

TEST_F (PedalsTest, SwitchingThePreampOffFadesToTheInputAndClearsIt)
{
    settings.preampOn = true;
    settings.drive = 18.0f;
    settings.preampOutput = -6.0f;
    pedals.prepare (fs, 512, settings);
    run (true, 2, 4800, [&] (int, int n) { return sine (440.0, n); });

    // No prepare here: the update at the start of the next run has to notice the switch and start
    // the fade from the running state.
    settings.preampOn = false;
    const int ramp = (int) (0.05 * fs);
    const auto out = run (true, 2, 2 * ramp, [&] (int, int n) { return sine (440.0, n + 4800); });

    // Halfway through the fade the preamp is still heard...
    double difference = 0.0;
    // The ramp is 2400 samples, so this looks at 1100 to 1299. A cycle of 440 Hz lasts about 109
    // samples, so the window spans more than one and cannot fall only on zero crossings.
    for (int n = ramp / 2 - 100; n < ramp / 2 + 100; ++n)
        difference = std::max (difference, (double) std::abs (out[0][(size_t) n] - sine (440.0, n + 4800)));
    EXPECT_GT (difference, 0.05);

    // ...and from the end of the 50 ms ramp on the input passes untouched.
    for (int n = ramp; n < 2 * ramp; ++n)
        ASSERT_EQ (out[1][(size_t) n], sine (440.0, n + 4800)) << n;
    EXPECT_TRUE (pedals.preampIsClear());
}

TEST_F (PedalsTest, DoublerVoicesAreDetunedUpAndDown)
{
    settings.doublerOn = true;
    settings.doubleAmount = 50.0f;
    settings.doubleTiming = 16.0f;
    settings.doubleDetune = 12.0f;
    settings.doubleWidth = 100.0f;
    pedals.prepare (fs, 512, settings);

    // With full width, channel c carries half the dry signal and half of voice c.
    const int total = 3 * (int) fs;
    const auto out = run (false, 2, total, [&] (int, int n) { return sine (1000.0, n); });

    // Twelve cents are a factor of 2^(12/1200), about 1.00696. Voice 0 is the sharp one, near
    // 1006.96 Hz for the 1 kHz tone, and voice 1 the flat one, near 993.09 Hz. The tolerance of
    // 1e-4 is about 0.17 cent.
    const double up = std::pow (2.0, 12.0 / 1200.0);
    for (int voice = 0; voice < 2; ++voice)
    {
        std::vector<float> wet;
        for (int n = (int) fs / 2; n < total; ++n)
            wet.push_back (2.0f * out[(size_t) voice][(size_t) n] - sine (1000.0, n));

        const double ratio = corvantis::test::zeroCrossingFrequency (wet, fs) / 1000.0;
        EXPECT_NEAR (ratio, voice == 0 ? up : 1.0 / up, 1e-4) << "voice " << voice;
    }
    EXPECT_NEAR (up - 1.0, 0.007, 0.0005);   // about 0.7 % sharp and flat
}

TEST_F (PedalsTest, MonoDoublerMixesTheMidOfBothVoicesWhateverTheWidth)
{
    settings.doublerOn = true;
    settings.doubleAmount = 50.0f;
    settings.doubleDetune = 7.0f;
    const auto input = [] (int, int n) { return sine (523.0, n) + sine (1870.0, n, 0.2f); };

    settings.doubleWidth = 100.0f;
    // Each of the three renderings starts from a fresh prepare. Without it the next would begin
    // with the previous one's delayed sound and voice positions, and the sample-by-sample
    // comparison would fail.
    pedals.prepare (fs, 512, settings);
    const auto monoWide = run (false, 1, 24000, input);

    settings.doubleWidth = 0.0f;
    pedals.prepare (fs, 512, settings);
    const auto monoNarrow = run (false, 1, 24000, input);
    pedals.prepare (fs, 512, settings);
    const auto stereoNarrow = run (false, 2, 24000, input);   // width 0: both sides are dry/2 + mid/2

    double wet = 0.0;
    for (int n = 0; n < 24000; ++n)
    {
        ASSERT_EQ (monoWide[0][(size_t) n], monoNarrow[0][(size_t) n]) << n;
        ASSERT_NEAR (monoNarrow[0][(size_t) n], stereoNarrow[0][(size_t) n], 1e-6f) << n;
        wet = std::max (wet, (double) std::abs (monoWide[0][(size_t) n] - input (0, n)));
    }
    EXPECT_GT (wet, 0.05);   // the voices are really there
}

TEST_F (PedalsTest, DoublerWithoutDetuneIsTwoFixedCrossfadedDelays)
{
    // Longest timing: the taps reach 35 ms + 0.67 x 32 ms, inside the line.
    settings.doublerOn = true;
    settings.doubleAmount = 50.0f;
    settings.doubleTiming = 35.0f;
    settings.doubleDetune = 0.0f;
    settings.doubleWidth = 100.0f;
    pedals.prepare (fs, 512, settings);

    const int total = 4000;
    // With the impulse at sample 0, an output index is directly a delay in samples.
    const auto out = run (false, 2, total, [] (int, int n) { return n == 0 ? 1.0f : 0.0f; });

    // In samples, T is 1680 and D is 1536. Voice 0 at phase 0.17 has its taps at 1941.12 and
    // 2709.12, the latter being the longest of all four and well inside the 4000 rendered.
    const double T = 0.035 * fs, D = 0.032 * fs;
    const double phase[2] = { 0.17, 0.61 };
    for (int voice = 0; voice < 2; ++voice)
    {
        const auto& y = out[(size_t) voice];
        EXPECT_NEAR (y[0], std::sqrt (0.75), 1e-6);   // the dry impulse, less the voices' power (0.5^2)

        // Raised-cosine weight, zero at phase 0, where the tap's delay wraps by the whole of D.
        // Half a cycle on, the cosine changes sign, so the second tap weighs exactly 1 - g. For
        // phase 0.17, g is about 0.259 and the other tap gets 0.741.
        const double g = (1.0 - std::cos (2.0 * pi * phase[voice])) / 2.0;
        double q = phase[voice] + 0.5;
        if (q >= 1.0)
            q -= 1.0;

        for (auto [delay, weight] : { std::pair<double, double> { phase[voice] * D + T, g },
                                      std::pair<double, double> { q * D + T, 1.0 - g } })
        {
            // A fractional delay is split linearly over two samples: 1941.12 puts 0.88 of the tap
            // at 1941 and 0.12 at 1942, about 0.114 and 0.016 after the weights.
            const int at = (int) std::floor (delay);
            const double frac = delay - at;
            EXPECT_NEAR (y[(size_t) at], 0.5 * weight * (1.0 - frac), 1e-5) << "voice " << voice << " at " << at;
            EXPECT_NEAR (y[(size_t) at + 1], 0.5 * weight * frac, 1e-5) << "voice " << voice << " at " << at + 1;
        }

        // Both the tap weights and the interpolation shares add up to 1, so the taps total 0.5.
        // Magnitudes are summed so that stray samples of opposite sign cannot cancel.
        double elsewhere = 0.0;
        for (int n = 1; n < total; ++n)
            elsewhere += std::abs (y[(size_t) n]);
        EXPECT_NEAR (elsewhere, 0.5, 1e-5);   // nothing but the two taps
    }
}
