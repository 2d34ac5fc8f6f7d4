// How steady the block times are: the audio thread's CPU time of each
// processBlock at the reference block, in the heavy setting, while nothing
// changes and through a guitar, microphone, studio-space or program switch
// (the new engines built by the worker, then primed and crossfaded on the
// audio thread). Each case is set against the median block of the same
// setting with nothing switching, measured just before it: a host must size
// its buffer for the slowest block, not for the mean.
//
// The thread's own CPU clock leaves out the time it is preempted. What the
// rest of the machine does to caches still moves single blocks, so every
// case runs in three rounds and the round with the lowest slowest block
// stands (a spike the code makes shows in every round).

#include "BenchSettings.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <time.h>

namespace corvantis
{

namespace
{
    constexpr int block = SettingFixture::referenceBlock;
    constexpr int rounds = 3;
    // Steady blocks per round: four periods of the largest partition (8192) at the block.
    constexpr int steadyBlocks = 4 * 8192 / block;
    constexpr int switchesPerRound = 4;
    constexpr int afterSwitch = 16;     // steady blocks kept after a switch has finished

    double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    struct Figures
    {
        double median = 0.0, p99 = 0.0, max = 0.0;
    };

    Figures figuresOf (std::vector<double> times)
    {
        Figures f;
        if (times.empty())
            return f;
        std::sort (times.begin(), times.end());
        f.median = times[times.size() / 2];
        f.p99 = times[std::min (times.size() - 1, (size_t) std::ceil (0.99 * (double) times.size()) - 1)];
        f.max = times.back();
        return f;
    }

    struct Timer
    {
        explicit Timer (BrakmoorProcessor& p, SettingFixture::Source s) : processor (p), source (s), buffer (2, block) {}

        double next()
        {
            SettingFixture::feed (buffer, block, source);
            const double start = threadSeconds();
            processor.processBlock (buffer, midi);
            const double seconds = threadSeconds() - start;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            return seconds;
        }

        BrakmoorProcessor& processor;
        SettingFixture::Source source;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    // A change made between blocks (round r, switch k); none for the steady case.
    using Change = std::function<void (BrakmoorProcessor&, int index)>;

    bool switching (BrakmoorProcessor& p)
    {
        for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
            if (p.getSlot (i).key != p.selectionKey (i) || p.getSlot (i).convolution.isSwitching())
                return true;
        return false;
    }

    void measure (benchmark::State& state, const BenchSetting& setting, const Change& change)
    {
        auto& fixture = SettingFixture::of (setting);
        auto& processor = fixture.processor (block);
        const auto source = setting.stereoSource ? SettingFixture::Source::stereo : SettingFixture::Source::mono;
        Timer timer (processor, source);

        Figures best, bestSteady;
        double bestRatio = 0.0;
        int switchBlocks = 0;
        for (auto _ : state)
            for (int round = 0; round < rounds; ++round)
            {
                std::vector<double> steady, during;
                for (int b = 0; b < steadyBlocks; ++b)
                    steady.push_back (timer.next());

                if (! change)
                {
                    during = steady;
                }
                else
                {
                    for (int k = 0; k < switchesPerRound; ++k)
                    {
                        // Blocks go on while the worker builds the engines, as a host's would.
                        change (processor, round * switchesPerRound + k);
                        int blocks = 0;
                        do
                        {
                            during.push_back (timer.next());
                            ++blocks;
                        } while (switching (processor) && blocks < 20000);
                        switchBlocks = std::max (switchBlocks, blocks);
                        for (int b = 0; b < afterSwitch; ++b)
                            during.push_back (timer.next());
                    }
                }

                const auto s = figuresOf (steady), d = figuresOf (during);
                const double ratio = d.max / std::max (1.0e-12, s.median);
                if (round == 0 || ratio < bestRatio)
                {
                    bestRatio = ratio;
                    best = d;
                    bestSteady = s;
                }
            }

        state.counters["median_us"] = 1.0e6 * bestSteady.median;
        state.counters["p99_us"] = 1.0e6 * best.p99;
        state.counters["max_us"] = 1.0e6 * best.max;
        state.counters["p99_x"] = best.p99 / std::max (1.0e-12, bestSteady.median);
        state.counters["max_x"] = bestRatio;
        if (change)
            state.counters["switch_blocks"] = switchBlocks;
    }

    // Alternates a parameter between the setting's own value and another
    // (an even number of switches leaves the setting as it was).
    Change toggle (const char* id, float other)
    {
        auto own = std::make_shared<float> (0.0f);
        return [=] (BrakmoorProcessor& p, int index)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
            if (parameter == nullptr)
                return;
            if (index == 0)
                *own = parameter->convertFrom0to1 (parameter->getValue());
            corvantis::test::setParameter (p, id, index % 2 == 0 ? (*own == other ? other - 1.0f : other) : *own);
        };
    }

    void add (const juce::String& name, const BenchSetting& setting, Change change)
    {
        SummaryReporter::nameSetting (name.replaceCharacter (' ', '_'), name);
        benchmark::RegisterBenchmark (("BlockTimes/" + name.replaceCharacter (' ', '_')).toRawUTF8(),
                                      [=] (benchmark::State& s) { measure (s, setting, change); })
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
    }

    const bool registered = []
    {
        const auto heavy = BenchSetting::heavy();
        add ("steady", heavy, {});
        add ("steady stereo", BenchSetting::heavyStereo(), {});
        add ("guitar switch", heavy, toggle ("extraIR", 2.0f));
        add ("microphone switch", heavy, toggle ("mic", 4.0f));
        // Wooden Room (1 s) and Concert Hall (3 s).
        add ("space switch", heavy, toggle ("space", 6.0f));
        // Two programs of two guitars and a pair, in different spaces (the
        // case's own setting is the first).
        add ("program switch", BenchSetting::factory (4),
             [] (BrakmoorProcessor& p, int index) { p.setCurrentProgram (index % 2 == 0 ? 53 : 4); });
        return true;
    }();
}

} // namespace corvantis
