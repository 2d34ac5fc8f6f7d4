#include "DemoPerformance.h"
#include "RenderJob.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstdlib>
#include <thread>

using namespace corvantis;

// Every factory program rendered from the same half second of the demo
// performance, compared with the render stored in the repository. Changes that
// only restructure or speed up the chain must leave these renders as they
// are; a change that is meant to alter the sound rewrites the file
// (CORVANTIS_WRITE_FACTORY_RENDERS=1) and says why in its commit.
namespace
{
    constexpr double renderRate = 48000.0;
    constexpr int renderBlock = 256;     // a common host block, and the one the benchmarks use
    constexpr int renderFrames = 24000;  // half a second: the guitar rings through it
    constexpr int storedChannels = 2;

    juce::File storedRenders()
    {
        return juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("tests/fixtures/factory-renders.bin");
    }

    juce::AudioBuffer<float> renderProgram (int program, const juce::AudioBuffer<float>& input)
    {
        BrakmoorProcessor processor;
        RenderJob job;
        job.program = program;
        job.blockSize = renderBlock;
        job.renderTail = false;
        juce::AudioBuffer<float> output;
        juce::String error;
        EXPECT_TRUE (job.run (processor, input, renderRate, output, error)) << error;
        return output;
    }

    // Stored form: per program a float scale, then 24-bit integers of the
    // scaled render, coded as second differences in zig-zag varints (guitar
    // audio is smooth, so these are small) and the whole file gzipped. The
    // quantisation stays below -140 dB of each program's peak.
    constexpr float fullScale = 8388607.0f;

    void writeVarint (juce::OutputStream& out, juce::uint32 v)
    {
        while (v >= 0x80)
        {
            out.writeByte ((char) (v | 0x80));
            v >>= 7;
        }
        out.writeByte ((char) v);
    }

    juce::uint32 readVarint (juce::InputStream& in)
    {
        juce::uint32 v = 0;
        for (int shift = 0; shift < 35 && ! in.isExhausted(); shift += 7)
        {
            const auto byte = (juce::uint8) in.readByte();
            v |= (juce::uint32) (byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        return v;
    }

    void writeRenders (const std::vector<juce::AudioBuffer<float>>& renders)
    {
        storedRenders().getParentDirectory().createDirectory();
        juce::MemoryOutputStream plain;
        plain.writeInt ((int) renders.size());
        for (const auto& r : renders)
        {
            float peak = 0.0f;
            for (int c = 0; c < storedChannels; ++c)
                peak = juce::jmax (peak, r.getMagnitude (c, 0, renderFrames));
            const float scale = peak > 0.0f ? fullScale / peak : 1.0f;
            plain.writeFloat (scale);
            for (int c = 0; c < storedChannels; ++c)
            {
                juce::int64 previous = 0, before = 0;
                for (int i = 0; i < renderFrames; ++i)
                {
                    const auto q = (juce::int64) std::lround (r.getSample (c, i) * scale);
                    const auto residual = (juce::int32) (q - 2 * previous + before);
                    writeVarint (plain, (juce::uint32) ((residual << 1) ^ (residual >> 31)));
                    before = previous;
                    previous = q;
                }
            }
        }
        juce::FileOutputStream file (storedRenders());
        file.setPosition (0);
        file.truncate();
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.write (plain.getData(), plain.getDataSize());
    }

    std::vector<juce::AudioBuffer<float>> readRenders()
    {
        std::vector<juce::AudioBuffer<float>> renders;
        juce::FileInputStream file (storedRenders());
        if (! file.openedOk())
            return renders;
        juce::GZIPDecompressorInputStream in (file);
        const int count = in.readInt();
        for (int p = 0; p < count && ! in.isExhausted(); ++p)
        {
            const float scale = in.readFloat();
            juce::AudioBuffer<float> r (storedChannels, renderFrames);
            for (int c = 0; c < storedChannels; ++c)
            {
                juce::int64 previous = 0, before = 0;
                for (int i = 0; i < renderFrames; ++i)
                {
                    const auto z = readVarint (in);
                    const auto residual = (juce::int32) (z >> 1) ^ -(juce::int32) (z & 1);
                    const juce::int64 q = residual + 2 * previous - before;
                    r.setSample (c, i, (float) q / scale);
                    before = previous;
                    previous = q;
                }
            }
            renders.push_back (std::move (r));
        }
        return renders;
    }

    // The difference's peak against the stored render's peak, in dB.
    double nullDb (const juce::AudioBuffer<float>& render, const juce::AudioBuffer<float>& stored)
    {
        double peak = 0.0, difference = 0.0;
        for (int c = 0; c < storedChannels; ++c)
            for (int i = 0; i < renderFrames; ++i)
            {
                peak = std::fmax (peak, std::abs ((double) stored.getSample (c, i)));
                difference = std::fmax (difference, std::abs ((double) render.getSample (c, i) - stored.getSample (c, i)));
            }
        return difference > 0.0 ? 20.0 * std::log10 (difference / peak) : -400.0;
    }
}

TEST (FactoryRenders, EveryProgramNullsAgainstTheStoredRender)
{
    const auto demo = DemoPerformance::render (renderRate);
    juce::AudioBuffer<float> input (1, renderFrames);
    input.copyFrom (0, 0, demo, 0, 0, renderFrames);

    // Each render waits on its own impulse worker most of the time: run several at once.
    std::vector<juce::AudioBuffer<float>> renders ((size_t) BrakmoorProcessor::numPrograms);
    std::atomic<int> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back ([&]
        {
            for (int p; (p = next++) < BrakmoorProcessor::numPrograms;)
                renders[(size_t) p] = renderProgram (p, input);
        });
    for (auto& w : workers)
        w.join();
    for (const auto& r : renders)
    {
        ASSERT_EQ (r.getNumChannels(), storedChannels);
        ASSERT_GE (r.getNumSamples(), renderFrames);
    }

    if (std::getenv ("CORVANTIS_WRITE_FACTORY_RENDERS") != nullptr)
    {
        writeRenders (renders);
        GTEST_SKIP() << "wrote " << storedRenders().getFullPathName();
    }

    const auto stored = readRenders();
    ASSERT_EQ ((int) stored.size(), BrakmoorProcessor::numPrograms) << "missing or short " << storedRenders().getFullPathName();

    double worst = -400.0;
    int worstProgram = 0;
    for (int p = 0; p < BrakmoorProcessor::numPrograms; ++p)
    {
        const double db = nullDb (renders[(size_t) p], stored[(size_t) p]);
        EXPECT_LE (db, -90.0) << "program " << p << " " << BrakmoorProcessor().getProgramName (p);
        if (db > worst)
        {
            worst = db;
            worstProgram = p;
        }
    }
    RecordProperty ("worstNullDb", juce::String (worst, 1).toStdString());
    std::printf ("worst null: %.1f dB (program %d)\n", worst, worstProgram);
}
