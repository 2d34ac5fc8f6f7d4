// Wall-clock times of what a host and a user wait for: preparing, restoring a
// state with two custom impulses, and an A/B alignment.

#include "BenchSettings.h"
#include "SettingFixture.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace corvantis
{

namespace
{
    constexpr double rate = SettingFixture::sampleRate;
    constexpr int block = SettingFixture::referenceBlock;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // Plays demo input through an already prepared processor, on the calling thread.
    void run (BrakmoorProcessor& p, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            SettingFixture::feed (buffer, block);
            p.processBlock (buffer, midi);
        }
    }

    // The first prepare and the wait for the impulses are outside the timing, so the figure is
    // that of preparing again a processor that has already loaded them. The wait for the worker is
    // not part of it.
    void prepareTime (benchmark::State& state, const BenchSetting& setting)
    {
        BrakmoorProcessor p;
        setting.applyTo (p);
        p.prepareToPlay (rate, block);
        p.waitForImpulses (10000);
        double total = 0.0;
        for (auto _ : state)
        {
            const double start = nowMs();
            p.prepareToPlay (rate, block);
            total += nowMs() - start;
        }
        state.counters["ms"] = total / (double) state.iterations();
    }

    // A body impulse of its own for each guitar slot: decaying noise, 450 ms, stereo, 24 bit.
    juce::File writeImpulse (const juce::File& folder, int seed)
    {
        // At 48000 Hz this is 21600 samples.
        juce::AudioBuffer<float> ir (2, (int) (0.45 * rate));
        juce::Random random (seed);
        // Peaks stay within 0.25, and at the end, 0.45 s in, the envelope is exp(-5.4), about
        // 0.0045 or -47 dB. The seed makes the two files differ.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < ir.getNumSamples(); ++n)
                ir.setSample (c, n, 0.5f * (random.nextFloat() - 0.5f) * std::exp (-12.0f * (float) n / (float) rate));
        auto file = folder.getChildFile ("body-" + juce::String (seed) + ".wav");
        // FileOutputStream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer is destroyed on return, which completes the WAV header before the caller
        // reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
        return file;
    }

    // Imports two impulses into one processor, saves its state, then restores that state again and
    // again into a second one.
    void restoreTime (benchmark::State& state)
    {
        const juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        juce::MemoryBlock saved;
        {
            BrakmoorProcessor source;
            juce::String error;
            if (! source.importIR (writeImpulse (folder.getFile(), 1), error, 0)
                || ! source.importIR (writeImpulse (folder.getFile(), 2), error, 1))
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
            source.setParam (source.typedParameters().dualGuitars, 1.0f);
            source.getStateInformation (saved);
        }
        // Deleted before the timing, so the restores below cannot read the WAV files from here.
        folder.getFile().deleteRecursively();

        BrakmoorProcessor p;
        p.prepareToPlay (rate, block);
        p.waitForImpulses (10000);
        // Both sums run from the same start: restore ends when the call returns, installed only
        // after the wait. A call of 5 ms followed by a wait of 40 ms adds 5 and 45.
        double restore = 0.0, installed = 0.0;
        for (auto _ : state)
        {
            const double start = nowMs();
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            const double restored = nowMs();
            p.waitForImpulses (10000);
            const double handedOver = nowMs();
            restore += restored - start;
            installed += handedOver - start;
            // Keeps the blocks below out of Google Benchmark's own time; the two sums have already
            // been taken.
            state.PauseTiming();
            run (p, 20);   // the audio thread takes the engines
            state.ResumeTiming();
        }
        state.counters["ms"] = restore / (double) state.iterations();
        state.counters["to_handover_ms"] = installed / (double) state.iterations();
    }

    // Times each alignment from the request until the processor reports state 2.
    void alignmentTime (benchmark::State& state)
    {
        BrakmoorProcessor p;
        corvantis::test::setParameter (p, "dual", 1.0f);
        p.prepareToPlay (rate, block);
        p.waitForImpulses (10000);
        double total = 0.0;
        for (auto _ : state)
        {
            const double start = nowMs();
            p.requestAlignment();
            // Polls without sleeping, which would round the time up. The limit of 20000 ms keeps a
            // run from hanging; an alignment that reaches it enters the mean with about that
            // value.
            while (p.getAlignState() != 2 && nowMs() - start < 20000.0)
                std::this_thread::yield();
            total += nowMs() - start;
        }
        state.counters["ms"] = total / (double) state.iterations();
    }

    // Runs during static initialisation, before main has set up JUCE. The lambdas and functions
    // registered here create settings and processors only when the benchmark runs.
    const bool registered = []
    {
        // Real time, because waiting for work on other threads would hardly show in the calling
        // thread's CPU time. The setup runs once and the counter is the mean of five iterations.
        benchmark::RegisterBenchmark ("Lifecycle/prepareToPlay/defaults",
                                      [] (benchmark::State& s) { prepareTime (s, BenchSetting::defaults()); })
            ->UseRealTime()->Iterations (5)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Lifecycle/prepareToPlay/heavy",
                                      [] (benchmark::State& s) { prepareTime (s, BenchSetting::heavy()); })
            ->UseRealTime()->Iterations (5)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Lifecycle/restoreTwoCustomWavs", restoreTime)
            ->UseRealTime()->Iterations (5)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Lifecycle/alignment", alignmentTime)
            ->UseRealTime()->Iterations (5)->Unit (benchmark::kMillisecond);
        return true;
    }();
}

} // namespace corvantis
