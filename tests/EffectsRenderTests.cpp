/*
 * Guards the sound of the effect block by running a demo performance through four automated
 * programs and comparing the output with a stored file. Each program fills a settings struct once
 * and then changes it block by block, while the block under test processes the audio in place. The
 * stored file is a bare run of floats, program after program and channel after channel, so writing
 * and reading must keep the same order and length. With the environment variable set, the test
 * replaces that file and compares nothing.
 */
#include "DemoPerformance.h"
#include "dsp/Effects.h"
#include "processor/ReverbSpaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace corvantis;

// The factory programs leave every effect off, so their stored renders say
// nothing about the effect block. These settings run every stage, with
// controls and switches moving mid-render and both bus widths, and their
// renders are stored like the factory ones: restructuring or speeding up the
// block must leave them as they are. After a deliberate change of sound, run
// with CORVANTIS_WRITE_EFFECTS_RENDERS=1 to store the new renders.
namespace
{
    using Settings = BrakmoorEffects::Settings;

    constexpr double renderRate = 48000.0;
    constexpr int renderBlock = 256;
    constexpr int renderBlocks = 40;   // 0.21 s: the reverb's return and the doubler's voices are in it
    // 256 * 40 = 10240 frames per channel. The stored file has no header, so changing any of these
    // constants calls for new renders.
    constexpr int renderFrames = renderBlock * renderBlocks;

    // One scenario. The initial function runs once, before the effects are prepared; automate runs
    // before each block on the same settings, so a change stays until a later block alters it.
    struct Program
    {
        const char* what;
        int channels;
        std::function<void (Settings&)> initial;
        std::function<void (Settings&, int block)> automate;
    };

    // The order of the rows is the order of the data in the stored file, so inserting, moving or
    // removing one shifts everything behind it.
    const Program programs[] = {
        { "equalizer and notch, moving, then off", 2,
          [] (Settings& s)
          {
              s.eqOn = s.notchOn = true;
              s.lowCut = 90.0f; s.lowGain = 4.0f; s.bassFreq = 150.0f; s.midGain = -5.0f; s.midFreq = 700.0f;
              s.midQ = 1.4f; s.highGain = 3.0f; s.airFreq = 7000.0f; s.presenceGain = 2.5f; s.presenceFreq = 2500.0f;
              s.presenceQ = 2.0f; s.notchFreq = 300.0f; s.notchDepth = 15.0f; s.notchQ = 8.0f;
          },
          [] (Settings& s, int block)
          {
              if (block == 10) { s.midFreq = 1800.0f; s.notchFreq = 450.0f; s.highGain = -4.0f; }
              // The two switches go off six blocks apart, so that the notch is also heard without
              // the equalizer.
              if (block == 28) s.eqOn = false;
              if (block == 34) s.notchOn = false;
          } },
        { "preamp and compressor, switching", 2,
          [] (Settings& s)
          {
              s.compOn = true; s.threshold = -34.0f; s.ratio = 4.0f; s.attack = 5.0f; s.release = 80.0f; s.makeup = 6.0f;
              s.pedals.compMix = 70.0f;
              s.pedals.preampOn = true; s.pedals.drive = 12.0f; s.pedals.preampTone = 3.0f;
              s.pedals.preampMix = 80.0f; s.pedals.preampOutput = -2.0f;
          },
          [] (Settings& s, int block)
          {
              // The attack changes while the compressor is off and is still 20 when it returns at
              // block 22, now with another threshold.
              if (block == 12) { s.compOn = false; s.attack = 20.0f; }
              if (block == 22) { s.compOn = true; s.threshold = -28.0f; s.pedals.drive = 4.0f; }
              if (block == 30) s.pedals.preampOn = false;
          } },
        { "doubler and reverb, changing space", 2,
          [] (Settings& s)
          {
              s.pedals.doublerOn = true; s.pedals.doubleAmount = 40.0f; s.pedals.doubleDetune = 8.0f;
              s.pedals.doubleTiming = 12.0f; s.pedals.doubleWidth = 70.0f;
              s.reverbOn = true; s.reverbMix = 35.0f; s.preDelay = 8.0f; s.width = 80.0f;
              s.reverbLowCut = 200.0f; s.reverbHighCut = 8000.0f;
          },
          [] (Settings& s, int block)
          {
              if (block == 14) { s.reverbType = 1; s.preDelay = 3.0f; s.reverbHighCut = 12000.0f; }
              if (block == 26) s.pedals.doublerOn = false;
              if (block == 32) s.reverbOn = false;
          } },
        { "everything on a mono bus, switched on late", 1,
          [] (Settings& s)
          {
              s.eqOn = s.notchOn = s.compOn = true;
              s.midGain = 6.0f; s.notchFreq = 900.0f; s.threshold = -30.0f;
              // The reverb's controls are set here although its switch only comes on at block 4,
              // so the first blocks run with it off.
              s.reverbMix = 50.0f; s.preDelay = 0.0f; s.reverbType = 1;
              s.pedals.preampOn = true; s.pedals.drive = 9.0f;
          },
          [] (Settings& s, int block)
          {
              if (block == 4) { s.reverbOn = true; s.pedals.doublerOn = true; }
              if (block == 20) s.reverbType = 0;
          } },
    };
    constexpr int numPrograms = (int) std::size (programs);

    juce::File storedRenders()
    {
        // Built from the source directory fixed at compile time, so the test finds the file from
        // any working directory.
        return juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("tests/fixtures/effects-renders.bin");
    }

    // Runs one program from a fresh effect block, so no tails or smoothing carry over from the
    // program before. The result has the program's own channel count.
    juce::AudioBuffer<float> render (const Program& program, const juce::AudioBuffer<float>& demo)
    {
        const int channels = program.channels;
        Settings settings;
        program.initial (settings);

        BrakmoorEffects effects;
        effects.prepare (renderRate, renderBlock, channels, settings);
        ReverbSpaces::install (effects.getReverb());

        // The second channel: the same guitar a little later and softer, so that the stereo paths differ.
        juce::AudioBuffer<float> out (channels, renderFrames);
        for (int i = 0; i < renderFrames; ++i)
        {
            out.setSample (0, i, demo.getSample (0, i));
            // The first 7 frames are silent because there is no earlier sample to read; frame 7
            // takes demo sample 0 at 0.8.
            if (channels > 1)
                out.setSample (1, i, i >= 7 ? 0.8f * demo.getSample (0, i - 7) : 0.0f);
        }

        // Flushes denormal numbers to zero for the rest of the function, which keeps decaying
        // tails from slowing the processor down.
        juce::ScopedNoDenormals noDenormals;
        std::atomic<float> reduction { 0.0f };
        for (int b = 0; b < renderBlocks; ++b)
        {
            // Automation comes before update, and update before process, so a change at block 10
            // is heard from frame 2560 on.
            program.automate (settings, b);
            effects.update (settings);
            // Wraps a stretch of the output without copying, so processing writes straight back
            // into it.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), channels, b * renderBlock, renderBlock);
            effects.process (block, renderBlock, reduction);
        }
        return out;
    }
}

TEST (EffectsRenders, EverySettingNullsAgainstTheStoredRender)
{
    const auto demo = DemoPerformance::render (renderRate);
    // Rendering reads that many samples from the demo without checking, so a shorter one must stop
    // the test here.
    ASSERT_GE (demo.getNumSamples(), renderFrames);

    std::vector<juce::AudioBuffer<float>> renders;
    for (const auto& program : programs)
        renders.push_back (render (program, demo));

    // Only the presence of the variable counts, not its value.
    if (std::getenv ("CORVANTIS_WRITE_EFFECTS_RENDERS") != nullptr)
    {
        // Plain floats: a restructuring that keeps the arithmetic nulls completely.
        juce::MemoryOutputStream plain;
        for (const auto& r : renders)
            for (int c = 0; c < r.getNumChannels(); ++c)
                plain.write (r.getReadPointer (c), sizeof (float) * (size_t) renderFrames);
        // JUCE's file stream appends to an existing file, so the old renders have to go first.
        storedRenders().deleteFile();
        juce::FileOutputStream file (storedRenders());
        // Declared after the file stream and therefore destroyed before it, which lets the last
        // compressed data be flushed while the file is still open.
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.write (plain.getData(), plain.getDataSize());
        // Skipping also returns from the test, so a run that stores renders never compares them
        // with themselves.
        GTEST_SKIP() << "wrote " << storedRenders().getFullPathName();
    }

    juce::FileInputStream file (storedRenders());
    ASSERT_TRUE (file.openedOk()) << "missing " << storedRenders().getFullPathName();
    juce::GZIPDecompressorInputStream in (file);

    double worst = -400.0;
    for (int p = 0; p < numPrograms; ++p)
    {
        const auto& r = renders[(size_t) p];
        double peak = 0.0, difference = 0.0;
        for (int c = 0; c < r.getNumChannels(); ++c)
        {
            std::vector<float> stored ((size_t) renderFrames);
            // Each read continues where the last one ended, so a short one would leave the
            // following channels misaligned and ends the test at once.
            ASSERT_EQ (in.read (stored.data(), (int) (sizeof (float) * stored.size())), (int) (sizeof (float) * stored.size()))
                << "short " << storedRenders().getFullPathName();
            for (int i = 0; i < renderFrames; ++i)
            {
                // Needed before the maxima below: fmax ignores a NaN, so a broken sample would
                // otherwise pass unnoticed.
                ASSERT_TRUE (std::isfinite (r.getSample (c, i))) << programs[p].what << " at " << i;
                peak = std::fmax (peak, std::abs ((double) stored[(size_t) i]));
                difference = std::fmax (difference, std::abs ((double) r.getSample (c, i) - stored[(size_t) i]));
            }
        }
        // A silent reference would prove nothing and would make the division below meaningless.
        ASSERT_GT (peak, 0.01) << programs[p].what;
        // The largest error relative to the stored peak: a peak of 0.5 with an error of 0.0000005
        // gives -120 dB, just within the limit. Identical renders get -400 in place of the
        // logarithm of zero.
        const double db = difference > 0.0 ? 20.0 * std::log10 (difference / peak) : -400.0;
        EXPECT_LE (db, -120.0) << programs[p].what;
        worst = std::fmax (worst, db);
    }
    std::printf ("worst effects null: %.1f dB\n", worst);
}
