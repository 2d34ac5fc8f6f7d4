/*
 * Sends known sines and counting frames through a SpectrumTap and checks what a SpectrumView makes
 * of them. Frames enter the tap block by block, update() drains them into the view's window and
 * returns false when nothing new has arrived, and the levels, peak bin and queue length are then
 * compared with values worked out by hand. The tap has to be switched on first, by restart() with
 * true or by setActive(), because an inactive one drops what is written. The last test puts the
 * effects chain in front, so that process() fills the tap.
 */
#include "dsp/Effects.h"
#include "dsp/SpectrumTap.h"
#include "support/AllocationGuard.h"
#include "support/Measurements.h"
#include "views/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fs = 48000.0;
    constexpr int block = 512;

    // Pushes frames through the tap as the effect block does, one block at a time.
    void write (SpectrumTap& tap, int numFrames, const std::function<StereoFrame (int)>& frame, int offset = 0)
    {
        // The last piece may be shorter than a block: 1000 frames go in as 512 and 488.
        for (int start = 0; start < numFrames; start += block)
        {
            // Only the granted frames are stored, so a full or inactive tap loses the rest of the
            // block while the signal position still advances by n. The allocation check also
            // encloses the frame callback, so lambdas passed in must not allocate either.
            const int n = std::min (block, numFrames - start);
            EXPECT_NO_ALLOCATION (
                tap.prepareToWrite (n);
                for (int i = 0; i < tap.granted(); ++i)
                {
                    // Counting from offset lets several calls continue one signal without a phase
                    // jump.
                    const auto f = frame (offset + start + i);
                    tap.store (i, f.left, f.right);
                }
                tap.finishedWrite());
        }
    }

    // The sine makes exactly bin cycles in fftSize frames, so its energy is centred on that bin
    // and it repeats seamlessly from one window to the next. A channel that is switched off gets
    // silence rather than being left out.
    StereoFrame binSine (int bin, int n, bool left, bool right)
    {
        const float v = (float) std::sin (2.0 * pi * bin * n / SpectrumView::fftSize);
        return { left ? v : 0.0f, right ? v : 0.0f };
    }

    // The effects object owns the tap that the view reads, and reduction receives the compressor's
    // gain reduction from process().
    class EffectsSpectrum : public ::testing::Test
    {
    protected:
        BrakmoorEffects::Settings settings;
        BrakmoorEffects effects;
        SpectrumView view;
        std::atomic<float> reduction { 0.0f };
    };
}

TEST (Spectrum, FullScaleSineOnABinReadsZeroDecibelsOnBothChannels)
{
    // The two channels are averaged as power, so one silent channel halves the result: 10 * log10
    // (1/2) = -3.0103 dB. Averaging the samples before the FFT would give -6.02 dB instead.
    struct Case { bool left, right; double expectedDb; };
    const int bin = 1000;   // 5859.375 Hz at 48 kHz

    for (const auto& c : { Case { true, true, 0.0 }, Case { true, false, -3.0103 }, Case { false, true, -3.0103 } })
    {
        SpectrumTap tap;
        SpectrumView view;
        view.restart (tap, true);
        write (tap, SpectrumView::fftSize, [&] (int n) { return binSine (bin, n, c.left, c.right); });

        ASSERT_TRUE (view.update (tap));
        EXPECT_NEAR (view.getLevels()[bin], c.expectedDb, 0.1);
        EXPECT_LT (view.getLevels()[bin + 3], c.expectedDb - 30.0);   // the Hann window keeps it narrow
        EXPECT_EQ (view.getPeakBin(), bin);
        EXPECT_EQ (view.peakFrequency (fs), 5859);
        // One update has to take everything queued, not just part of it.
        EXPECT_EQ (tap.getNumReady(), 0);
    }
}

TEST (Spectrum, LevelsFallTwoPointTwoDecibelsPerUpdateToTheFloor)
{
    SpectrumTap tap;
    SpectrumView view;
    view.restart (tap, true);
    const int bin = 300;
    write (tap, SpectrumView::fftSize, [&] (int n) { return binSine (bin, n, true, true); });
    ASSERT_TRUE (view.update (tap));
    // The measured level is the reference for the fall, so the small error allowed at full scale
    // does not add to the tolerances below.
    const float top = view.getLevels()[bin];

    // Silence fills the whole window from the first update on.
    write (tap, SpectrumView::fftSize, [] (int) { return StereoFrame {}; });
    ASSERT_TRUE (view.update (tap));
    // The new spectrum is silent, so the bin shows its old level less one step rather than
    // dropping straight to the floor.
    EXPECT_NEAR (view.getLevels()[bin], top - 2.2f, 1e-4f);
    EXPECT_EQ (view.getPeakBin(), 0);   // no power anywhere: no peak

    // The silent update above was poll 1. From a top near 0 dB the floor is reached at poll 41 (41
    // * 2.2 = 90.2), and the remaining polls check that the level stays there.
    for (int poll = 2; poll <= 45; ++poll)
    {
        // Without a few new frames update() would return false and the levels would not fall; 64
        // are enough.
        write (tap, 64, [] (int) { return StereoFrame {}; });
        ASSERT_TRUE (view.update (tap));
        EXPECT_NEAR (view.getLevels()[bin], std::max (-90.0f, top - 2.2f * (float) poll), 1e-3f) << poll;
    }
    for (float level : view.getLevels())
        EXPECT_EQ (level, -90.0f);

    EXPECT_FALSE (view.update (tap));   // nothing new: no FFT, nothing changes
}

TEST (Spectrum, AnalysesTheNewestFramesWhateverTheBlockSizes)
{
    SpectrumTap tap;
    SpectrumView view;
    view.restart (tap, true);

    // Older audio at bin 200, then a full window of bin 900 written in odd-sized pieces.
    write (tap, 5000, [] (int n) { return binSine (200, n, true, true); });
    ASSERT_TRUE (view.update (tap));
    int written = 0;
    // The pieces add up to 8192, exactly one window, so no frame of bin 200 may be left at the
    // end. The update after 3001 frames makes the view take the window in two parts, 3001 and then
    // 5191 frames, and join them in order.
    for (int piece : { 3000, 1, 777, 4414 })
    {
        write (tap, piece, [] (int n) { return binSine (900, n, true, true); }, written);
        written += piece;
        if (piece == 1)
        {
            ASSERT_TRUE (view.update (tap));
        }
    }
    ASSERT_EQ (written, SpectrumView::fftSize);
    ASSERT_TRUE (view.update (tap));

    EXPECT_EQ (view.getPeakBin(), 900);
    EXPECT_NEAR (view.getLevels()[900], 0.0f, 0.1f);
}

TEST (Spectrum, FullFifoDropsTheNewestFramesAndWrapsInOrder)
{
    // One slot of the 16 stays unused.
    SpectrumTap tap (16);   // holds 15 frames
    tap.setActive (true);

    // All 20 frames are offered in one block and 15 are granted, so values 0 to 14 survive and 15
    // to 19 are lost. The negated right channel would reveal swapped or mismatched channels.
    write (tap, 20, [] (int n) { return StereoFrame { (float) n, (float) -n }; });
    EXPECT_EQ (tap.getNumReady(), 15);

    std::vector<float> seen;
    tap.drain ([&] (const StereoFrame& f) { seen.push_back (f.left); EXPECT_EQ (f.right, -f.left); });
    ASSERT_EQ (seen.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (seen[(size_t) i], (float) i);

    // The next write starts mid-buffer and wraps around.
    write (tap, 10, [] (int n) { return StereoFrame { 100.0f + (float) n, 0.0f }; });
    float left[16], right[16];
    // Asking for 16 returns just the 10 frames that are waiting.
    ASSERT_EQ (tap.read (left, right, 16), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (left[i], 100.0f + (float) i);
}

TEST (Spectrum, InactiveTapTakesNothingAndRestartStartsEmpty)
{
    SpectrumTap tap;
    SpectrumView view;
    EXPECT_FALSE (tap.isActive());
    write (tap, 2048, [] (int n) { return binSine (400, n, true, true); });
    EXPECT_EQ (tap.getNumReady(), 0);

    view.restart (tap, true);
    write (tap, SpectrumView::fftSize, [] (int n) { return binSine (400, n, true, true); });
    ASSERT_TRUE (view.update (tap));
    // Shows that the level really was up, otherwise finding it on the floor after the restart
    // would prove nothing.
    ASSERT_GT (view.getLevels()[400], -1.0f);

    // Audio queued while switching is thrown away; the view starts from the floor.
    write (tap, 4096, [] (int n) { return binSine (400, n, true, true); });
    view.restart (tap, false);
    EXPECT_FALSE (tap.isActive());
    EXPECT_EQ (tap.getNumReady(), 0);
    write (tap, 4096, [] (int n) { return binSine (400, n, true, true); });   // playing while off
    EXPECT_EQ (tap.getNumReady(), 0);

    view.restart (tap, true);
    // The return value shows that no old audio reached the window, and the checks after it that
    // the earlier peak, write position and levels are gone too.
    EXPECT_FALSE (view.update (tap));
    EXPECT_EQ (view.getPeakBin(), 0);
    EXPECT_EQ (view.writePos, 0);
    for (float level : view.getLevels())
        ASSERT_EQ (level, -90.0f);
}

TEST_F (EffectsSpectrum, TapCarriesTheEqualizedSignalOfTheFirstAndLastChannel)
{
    // A cut at 1 kHz shows in the analysed signal, and the compressor after the tap does not.
    settings.eqOn = true;
    settings.midFreq = 1000.0f;
    settings.midGain = -12.0f;
    settings.lowCut = 20.0f;
    // The equalized sine is near -12 dB, 28 dB above the threshold, so at 10:1 the compressor must
    // turn it down a lot. If the tap came after it, the measured level would fall far below the
    // expected one.
    settings.compOn = true;
    settings.threshold = -40.0f;
    settings.ratio = 10.0f;

    for (int channels : { 2, 1 })
    {
        effects.prepare (fs, block, channels, settings);
        view.restart (effects.tap, true);

        // An exact bin frequency, 171 * 48000 / 8192, avoids the loss a sine between two bins
        // would show.
        const double f = SpectrumView::binFrequency (171, fs);   // 1001.95 Hz, on the flat top of the cut
        juce::AudioBuffer<float> buffer (channels, block);
        for (int start = 0; start < 4 * SpectrumView::fftSize; start += block)
        {
            // process() works in the buffer itself, so the input is written afresh for each block,
            // with start + n keeping the sine continuous.
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < block; ++n)
                    buffer.setSample (c, n, c == 0 ? (float) std::sin (2.0 * pi * f * (start + n) / fs) : 0.0f);
            effects.update (settings);
            EXPECT_NO_ALLOCATION (effects.process (buffer, block, reduction));
        }

        ASSERT_TRUE (view.update (effects.tap));
        EXPECT_EQ (view.getPeakBin(), 171);
        const float level = view.getLevels()[171];
        // -12 dB of equalizer; a mono bus reads its one channel twice, a stereo one has silence on the right.
        const float expected = channels == 1 ? -12.0f : -15.0103f;
        EXPECT_NEAR (level, expected, 0.1f) << channels;
        // Proves that the compressor was working while the tap still showed the uncompressed
        // level.
        EXPECT_GT (reduction.load(), 10.0f);
    }
}
