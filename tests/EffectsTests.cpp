#include "dsp/Effects.h"
#include "support/AllocationGuard.h"
#include "support/Measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace corvantis;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int block = 512;

    class EffectsTest : public ::testing::Test
    {
    protected:
        BrakmoorEffects::Settings settings;
        BrakmoorEffects effects;
        std::atomic<float> reduction { -1.0f };
        std::vector<float> reductions;   // reported per block
        double fs = 48000.0;
        int channels = 2;

        void prepare (double sampleRate = 48000.0, int numChannels = 2)
        {
            fs = sampleRate;
            channels = numChannels;
            effects.prepare (fs, block, channels, settings);
        }

        // Runs a whole buffer through the block in chunks of the prepared size.
        void process (juce::AudioBuffer<float>& buffer, const std::function<void (int)>& beforeBlock = {})
        {
            juce::ScopedNoDenormals noDenormals;
            juce::AudioBuffer<float> chunk (buffer.getNumChannels(), block);
            for (int start = 0, index = 0; start < buffer.getNumSamples(); start += block, ++index)
            {
                const int n = std::min (block, buffer.getNumSamples() - start);
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    chunk.copyFrom (c, 0, buffer, c, start, n);

                if (beforeBlock)
                    beforeBlock (index);
                effects.update (settings);
                EXPECT_NO_ALLOCATION (effects.process (chunk, n, reduction));
                reductions.push_back (reduction.load());

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.copyFrom (c, start, chunk, c, 0, n);
            }
        }

        juce::AudioBuffer<float> signal (int numSamples, const std::function<float (int, int)>& fn) const
        {
            juce::AudioBuffer<float> buffer (channels, numSamples);
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < numSamples; ++n)
                    buffer.setSample (c, n, fn (c, n));
            return buffer;
        }

        juce::AudioBuffer<float> sine (int numSamples, double f, float amplitude = 0.5f) const
        {
            const double rate = fs;
            return signal (numSamples, [=] (int, int n) { return amplitude * (float) std::sin (2.0 * pi * f * n / rate); });
        }

        juce::AudioBuffer<float> click (int numSamples) const
        {
            return signal (numSamples, [] (int, int n) { return n == 0 ? 1.0f : 0.0f; });
        }

        // Reverb set to a plain wet/dry mix with filters wide open.
        void openReverb (float mix)
        {
            settings.reverbOn = true;
            settings.reverbMix = mix;
            settings.preDelay = 0.0f;
            settings.reverbLowCut = 20.0f;
            settings.reverbHighCut = 20000.0f;
            settings.width = 100.0f;
        }

        static juce::AudioBuffer<float> taps (int length, std::initializer_list<std::tuple<int, int, float>> list)
        {
            juce::AudioBuffer<float> buffer (2, length);
            buffer.clear();
            for (auto [channel, delay, gain] : list)
                buffer.setSample (channel, delay, gain);
            return buffer;
        }

        // True-stereo identity (each input straight to its own output) with a delay and a sign.
        void installIdentity (int space, int delay = 0, float gain = 1.0f)
        {
            effects.getReverb().install (space, taps (delay + 1, { { 0, delay, gain } }), taps (delay + 1, { { 1, delay, gain } }), fs);
        }
    };
}

TEST_F (EffectsTest, CompressorStaticCurveAndMakeup)
{
    EXPECT_DOUBLE_EQ (BrakmoorEffects::reductionDb (-18.0, -18.0, 3.0), 0.5);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::reductionDb (-12.0, -18.0, 3.0), 4.0);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::reductionDb (-21.0, -18.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::reductionDb (-40.0, -18.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::reductionDb (0.0, -18.0, 1.0), 0.0);   // ratio 1 never compresses

    // The automatic makeup: the reduction at a guitar's typical level, -14.8 dB.
    EXPECT_DOUBLE_EQ (BrakmoorEffects::automaticMakeupDb (-18.0, 3.0), (-14.8 + 18.0) * (1.0 - 1.0 / 3.0));
    EXPECT_DOUBLE_EQ (BrakmoorEffects::automaticMakeupDb (-30.0, 4.0), (-14.8 + 30.0) * 0.75);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::automaticMakeupDb (-10.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (BrakmoorEffects::automaticMakeupDb (-18.0, 1.0), 0.0);

    struct Case { double levelDb; float compMix, makeup; double reductionDb; };
    const Case cases[] = {
        { -18.0, 100.0f, 0.0f, 0.5 }, { -12.0, 100.0f, 0.0f, 4.0 }, { -21.0, 100.0f, 0.0f, 0.0 },
        { -12.0, 0.0f, 0.0f, 4.0 },   // the blend does not change the reported reduction
        { -12.0, 50.0f, 0.0f, 4.0 }, { -18.0, 100.0f, 6.0f, 0.5 },
    };

    for (const auto& c : cases)
    {
        settings.compOn = true;
        settings.threshold = -18.0f;
        settings.ratio = 3.0f;
        settings.pedals.compMix = c.compMix;
        settings.makeup = c.makeup;
        prepare();
        reductions.clear();

        // A steady sine of that peak: the quadrature detector settles on its peak.
        const float level = (float) std::pow (10.0, c.levelDb / 20.0);
        auto buffer = sine (48000, 1000.0, level);
        const auto input = buffer;
        process (buffer);

        EXPECT_NEAR (reductions.back(), c.reductionDb, 0.01) << c.levelDb << " dB, blend " << c.compMix;

        const double gain = std::pow (10.0, (c.makeup + BrakmoorEffects::automaticMakeupDb (-18.0, 3.0) - c.reductionDb) / 20.0);
        const double expected = 1.0 + (gain - 1.0) * c.compMix / 100.0;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (buffer.getMagnitude (ch, 47000, 1000) / input.getMagnitude (ch, 47000, 1000), expected, 1e-3)
                << c.levelDb << " dB, blend " << c.compMix;
    }
}

TEST_F (EffectsTest, CompressorOffPassesAndReportsNothing)
{
    settings.compOn = false;
    settings.makeup = 12.0f;
    prepare();
    auto buffer = signal (4800, [] (int, int) { return 0.9f; });
    process (buffer);
    EXPECT_EQ (reductions.back(), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 4799), 0.9f);
}

TEST_F (EffectsTest, EqualizerOffPassesAndSwitchingOnFadesOverFiftyMilliseconds)
{
    auto configure = [this] (float eqOn)
    {
        settings.eqOn = eqOn > 0.5f;
        settings.midGain = 12.0f;
        settings.midFreq = 1000.0f;
        settings.lowGain = -9.0f;
        settings.highGain = 7.0f;
        settings.lowCut = 120.0f;
    };

    juce::Random random (11);
    const auto input = signal (9600, [&] (int, int) { return random.nextFloat() - 0.5f; });

    // Switched off, even with bands set, the equalizer leaves the signal alone.
    configure (0.0f);
    prepare();
    auto off = input;
    process (off);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < off.getNumSamples(); ++n)
            ASSERT_EQ (off.getSample (c, n), input.getSample (c, n));

    // Fully on from the start: the reference equalized signal.
    configure (1.0f);
    prepare();
    auto on = input;
    process (on);

    // Switched on at the first block: a linear blend from dry to equalized over 2400 samples.
    configure (0.0f);
    prepare();
    settings.eqOn = true;
    auto fading = input;
    process (fading);

    std::vector<float> weights;
    BrakmoorEffects::Ramp ramp;
    ramp.reset ((int) (0.05 * fs));
    ramp.setCurrentAndTargetValue (0.0f);
    ramp.setTargetValue (1.0f);
    for (int n = 0; n < fading.getNumSamples(); ++n)
        weights.push_back (ramp.getNextValue());
    ASSERT_EQ (weights[2399], 1.0f);
    ASSERT_LT (weights[2398], 1.0f);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < fading.getNumSamples(); ++n)
        {
            const float x = input.getSample (c, n);
            const float weight = weights[(size_t) n];
            ASSERT_NEAR (fading.getSample (c, n), x + (on.getSample (c, n) - x) * weight, 1e-6f) << c << " " << n;
        }
}

TEST_F (EffectsTest, EachBandAndTheNotchActOnTheirOwnParameters)
{
    using Settings = BrakmoorEffects::Settings;
    struct Case
    {
        const char* what;
        std::function<void (Settings&)> configure;
        double probe, expectedDb;
    };
    const auto notchAt1k = [] (Settings& s) { s.notchOn = true; s.notchFreq = 1000.0f; s.notchDepth = 24.0f; s.notchQ = 10.0f; };
    const Case cases[] = {
        { "midGain", [] (Settings& s) { s.midGain = 6.0f; s.midFreq = 1000.0f; s.midQ = 1.0f; }, 1000.0, 6.0 },
        { "presenceGain", [] (Settings& s) { s.presenceGain = -8.0f; s.presenceFreq = 3200.0f; s.presenceQ = 2.0f; }, 3200.0, -8.0 },
        { "lowGain", [] (Settings& s) { s.lowGain = 12.0f; s.bassFreq = 200.0f; }, 200.0, 6.0 },      // a shelf has half its gain at the corner
        { "highGain", [] (Settings& s) { s.highGain = -12.0f; s.airFreq = 4000.0f; }, 4000.0, -6.0 },
        { "lowCut", [] (Settings& s) { s.lowCut = 250.0f; }, 250.0, -3.0103 },
        { "notchOn", notchAt1k, 1000.0, -24.0 },
        { "notchOn", notchAt1k, 4000.0, 0.0 },   // two octaves away the notch is gone
    };

    for (const auto& c : cases)
    {
        settings = {};
        settings.lowCut = 20.0f;
        settings.eqOn = true;
        c.configure (settings);
        prepare();

        auto buffer = sine (48000, c.probe);
        const auto input = buffer;
        process (buffer);

        const double gain = corvantis::test::toDb (corvantis::test::rms (buffer.getReadPointer (1, 24000), 24000)
                                                   / corvantis::test::rms (input.getReadPointer (1, 24000), 24000));
        EXPECT_NEAR (gain, c.expectedDb, c.expectedDb == 0.0 ? 0.1 : 0.03) << c.what << " at " << c.probe << " Hz";
    }
}

TEST_F (EffectsTest, HighShelfAboveNyquistLimitDesignsAtFortyFivePercent)
{
    settings.eqOn = true;
    settings.airFreq = 16000.0f;
    settings.highGain = 6.0f;
    prepare (32000.0);

    auto buffer = sine (block, 1000.0);
    process (buffer);

    BrakmoorBiquad reference;
    reference.design (BrakmoorBiquad::highShelf, 32000.0, 14400.0, 0.70710678, 6.0);
    for (double f : { 100.0, 3000.0, 9000.0, 14400.0, 15500.0 })
        EXPECT_NEAR (EqualizerSection::magnitudeAt (effects.band (3).coefficients, f, 32000.0) / reference.magnitudeAt (f, 32000.0),
                     1.0, 1e-9) << f;
}

TEST_F (EffectsTest, ReverbMixCrossfadesDryAndWet)
{
    struct Case { float mix, width; };
    for (const auto& c : { Case { 100.0f, 100.0f }, Case { 50.0f, 100.0f }, Case { 100.0f, 0.0f } })
    {
        openReverb (c.mix);
        settings.width = c.width;
        prepare();
        // Left input to the left output at 1000 samples, right input to the right at 1500.
        effects.getReverb().install (0, taps (2000, { { 0, 1000, 1.0f } }), taps (2000, { { 1, 1500, 1.0f } }), fs);

        auto buffer = signal (4096, [] (int channel, int n) { return n == 0 && channel == 0 ? 1.0f : 0.0f; });
        process (buffer);

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        // A blend at constant power: both shares are raised to keep the loudness.
        const float share = c.mix / 100.0f;
        const float blend = 1.0f / std::sqrt ((1.0f - share) * (1.0f - share) + share * share);
        const float wet = share * blend, dry = (1.0f - share) * blend;

        EXPECT_NEAR (left[0], dry, 1e-5f) << c.mix;   // what is left of the dry click
        for (int n = 1; n < 1000; ++n)
            ASSERT_NEAR (left[n], 0.0f, 1e-5f) << n;

        // The return arrives through the wide-open filters nearly whole.
        const float returned = buffer.getMagnitude (0, 990, 20);
        if (c.width == 0.0f)
        {
            EXPECT_NEAR (returned, 0.5f * wet, 0.1f);
            for (int n = 0; n < 4096; ++n)
                ASSERT_NEAR (left[n] - (n == 0 ? dry : 0.0f), right[n], 1e-6f) << n;   // mono return
        }
        else
        {
            EXPECT_NEAR (returned, wet, 0.1f);
            EXPECT_LT (buffer.getMagnitude (1, 0, 1400), 1e-5f);   // nothing crossed to the right
        }
    }
}

TEST_F (EffectsTest, PreDelayShiftsTheReverbSend)
{
    struct Case { float ms; int samples; };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 50.0f, 2400 }, Case { 100.0f, 4800 } })
    {
        openReverb (100.0f);
        settings.preDelay = c.ms;
        prepare();
        EXPECT_EQ (effects.preDelayLength(), 5284);
        installIdentity (0);

        auto buffer = click (6144);
        process (buffer);

        const float* y = buffer.getReadPointer (0);
        if (c.samples > 0)
        {
            EXPECT_LT (buffer.getMagnitude (0, 0, c.samples), 1e-5f) << c.ms;
        }
        EXPECT_GT (y[c.samples], 0.5f) << c.ms;
    }

    // At 44.1 kHz 15 ms is 661.5 samples: the delay settles on a whole sample, so
    // the click arrives whole instead of smeared over two samples (a low-pass).
    openReverb (100.0f);
    settings.preDelay = 15.0f;
    prepare (44100.0);
    installIdentity (0);
    auto buffer = click (2048);
    process (buffer);
    const float* y = buffer.getReadPointer (0);
    const int peak = (int) (std::max_element (y, y + 2048, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - y);
    EXPECT_NEAR (peak, 661.5, 0.5);
    EXPECT_LT (std::abs (y[peak == 661 ? 662 : 661]), 1e-3f * std::abs (y[peak]));
}

TEST_F (EffectsTest, SpaceSwitchCrossesOverInEightyMillisecondsWithBothRunning)
{
    openReverb (100.0f);
    settings.reverbType = 0;
    prepare();
    installIdentity (0, 0, 1.0f);
    installIdentity (1, 0, -1.0f);   // the second space inverts: the crossfade passes through silence

    auto warm = sine (4 * block, 1000.0);
    process (warm);
    EXPECT_TRUE (effects.getReverb().isRunning (0));
    EXPECT_FALSE (effects.getReverb().isRunning (1));

    settings.reverbType = 1;
    auto buffer = sine (16 * block, 1000.0);
    const auto input = buffer;
    int bothRunning = 0;
    std::vector<bool> both;
    process (buffer, [&] (int index)
    {
        if (index > 0)
            both.push_back (effects.getReverb().isRunning (0) && effects.getReverb().isRunning (1));
    });
    both.push_back (effects.getReverb().isRunning (0) && effects.getReverb().isRunning (1));
    for (bool b : both)
        bothRunning += b ? 1 : 0;

    // 3840 samples of crossover from the first block on: both spaces run
    // through the eight blocks that overlap it (seen before blocks 1 to 7),
    // then the old one stops.
    EXPECT_EQ (bothRunning, 7);
    EXPECT_FALSE (effects.getReverb().isRunning (0));
    EXPECT_TRUE (effects.getReverb().isRunning (1));

    // The return's polarity follows the weights: +1, then silence halfway, then -1.
    auto correlation = [&] (int at)
    {
        double xy = 0.0, xx = 0.0;
        for (int n = at; n < at + 96; ++n)
        {
            xy += (double) buffer.getSample (0, n) * input.getSample (0, n);
            xx += (double) input.getSample (0, n) * input.getSample (0, n);
        }
        return xy / xx;
    };
    EXPECT_NEAR (correlation (0), 0.95, 0.08);
    EXPECT_NEAR (correlation (1920 - 48), 0.0, 0.05);
    EXPECT_NEAR (correlation (4000), -0.95, 0.08);
}

TEST_F (EffectsTest, MonoOutputFoldsBothSpaceResponses)
{
    openReverb (100.0f);
    prepare (48000.0, 1);
    effects.getReverb().install (0, taps (500, { { 0, 100, 1.0f }, { 1, 200, 1.0f } }),
                                    taps (500, { { 0, 300, 1.0f }, { 1, 400, 1.0f } }), fs);

    auto buffer = click (1024);
    process (buffer);

    // Every path of both responses, at half of the normalised level (mean of the two outputs).
    const float expected = 0.5f / std::sqrt (2.0f);
    for (int delay : { 100, 200, 300, 400 })
        EXPECT_NEAR (buffer.getMagnitude (0, delay, 3), expected, 0.1f * expected) << delay;
    EXPECT_LT (buffer.getMagnitude (0, 1, 98), 1e-5f);
}

TEST_F (EffectsTest, EverythingOnStaysFiniteWithoutAllocating)
{
    settings.eqOn = settings.compOn = settings.reverbOn = settings.notchOn = true;
    settings.pedals.preampOn = settings.pedals.doublerOn = true;
    settings.pedals.drive = 18.0f;
    settings.reverbMix = 40.0f;
    settings.threshold = -30.0f;
    prepare();
    installIdentity (0, 300, 0.7f);
    installIdentity (1, 900, 0.4f);
    effects.tap.setActive (true);

    auto buffer = sine (48000, 220.0, 0.9f);
    process (buffer, [&] (int index)
    {
        if (index % 20 == 10)
            settings.reverbType = (index / 20) % 2 == 0 ? 1 : 0;
        if (index == 60)
            settings.eqOn = settings.notchOn = settings.compOn = settings.reverbOn = false;
    });

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, n))) << n;
    EXPECT_GT (*std::max_element (reductions.begin(), reductions.end()), 1.0f);
    EXPECT_GT (effects.tap.getNumReady(), 0);
}

// A stage that is switched off skips its samples but keeps what it needs to
// come back as if it had run all along: the reverb's pre-delay line and the
// doubler's line keep their history, and the compressor's detector keeps
// following the level.
TEST_F (EffectsTest, SwitchedOffStagesComeBackWithTheirHistory)
{
    // A click while the reverb is off, switched on in the next block: the
    // 100 ms pre-delay still delivers it.
    openReverb (100.0f);
    settings.reverbOn = false;
    settings.preDelay = 100.0f;
    prepare();
    installIdentity (0);
    auto reverbRun = click (6144);
    process (reverbRun, [&] (int index) { settings.reverbOn = index >= 1; });
    EXPECT_GT (reverbRun.getSample (0, 4800), 0.5f);

    // A click while the doubler is off, switched on in the next block: its
    // voices (fixed delays without detune) still repeat it. Voice 0's main tap
    // sits at 35 ms + 0.67 x 32 ms, 2709 samples, where the switch-on ramp is at 0.92.
    settings = {};
    settings.pedals.doubleAmount = 50.0f;
    settings.pedals.doubleTiming = 35.0f;
    settings.pedals.doubleDetune = 0.0f;
    prepare();
    auto doublerRun = click (4096);
    process (doublerRun, [&] (int index) { settings.pedals.doublerOn = index >= 1; });
    EXPECT_LT (doublerRun.getMagnitude (0, 1, 1900), 1e-6f);   // nothing before the voices' first taps
    EXPECT_GT (doublerRun.getMagnitude (0, 2700, 20), 0.25f);

    // A steady sine peaking at -12 dB with the compressor off for a second,
    // then on: the detector starts from the block's peak, so the first block
    // already reports the full 4 dB reduction, scaled by how far the switch
    // has faded in (512 of its 2400 samples).
    settings = {};
    settings.threshold = -18.0f;
    settings.ratio = 3.0f;
    prepare();
    reductions.clear();
    const float level = (float) std::pow (10.0, -12.0 / 20.0);
    auto steady = sine (48000 + block, 1000.0, level);
    const int switchBlock = 48000 / block;
    process (steady, [&] (int index) { settings.compOn = index >= switchBlock; });
    BrakmoorEffects::Ramp fade;
    fade.reset (2400);
    fade.setTargetValue (1.0f);
    EXPECT_EQ (reductions[(size_t) switchBlock - 1], 0.0f);
    EXPECT_NEAR (reductions[(size_t) switchBlock], 4.0 * fade.skip (block), 0.01);
}
