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
// case runs in five rounds and the round with the lowest slowest block
// stands (a spike the code makes shows in every round).

#include "BenchSettings.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_START_INSTRUMENTATION
 #define CALLGRIND_STOP_INSTRUMENTATION
 #define CALLGRIND_ZERO_STATS
 #define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <time.h>

namespace corvantis
{

namespace
{
    constexpr int block = SettingFixture::referenceBlock;
    constexpr int rounds = 5;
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

    struct Case
    {
        juce::String name;
        BenchSetting setting;
        Change change;
    };

    const std::vector<Case>& cases()
    {
        static const std::vector<Case> all = []
        {
            const auto heavy = BenchSetting::heavy();
            return std::vector<Case> {
                { "steady", heavy, {} },
                { "steady stereo", BenchSetting::heavyStereo(), {} },
                { "guitar switch", heavy, toggle ("extraIR", 2.0f) },
                { "microphone switch", heavy, toggle ("mic", 4.0f) },
                // Wooden Room (1 s) and Concert Hall (3 s).
                { "space switch", heavy, toggle ("space", 6.0f) },
                // Two programs of two guitars and a pair, in different spaces
                // (the case's own setting is the first).
                { "program switch", BenchSetting::factory (4),
                  [] (BrakmoorProcessor& p, int index) { p.setCurrentProgram (index % 2 == 0 ? 53 : 4); } },
            };
        }();
        return all;
    }

    const bool registered = []
    {
        for (const auto& c : cases())
        {
            const auto slug = c.name.replaceCharacter (' ', '_');
            SummaryReporter::nameSetting (slug, c.name);
            benchmark::RegisterBenchmark (("BlockTimes/" + slug).toRawUTF8(),
                                          [c] (benchmark::State& s) { measure (s, c.setting, c.change); })
                ->Iterations (1)
                ->Unit (benchmark::kMillisecond);
        }
        return true;
    }();
}

int profileBlockTimes (const juce::String& name)
{
    const Case* found = nullptr;
    for (const auto& c : cases())
        if (c.name.replaceCharacter (' ', '_') == name)
            found = &c;
    if (found == nullptr)
    {
        std::fprintf (stderr, "--profile-blocks takes steady, steady_stereo, guitar_switch, microphone_switch, "
                              "space_switch or program_switch\n");
        return 1;
    }

    // Every block of the case's first round is dumped on its own, so
    // `callgrind.out.*` holds one block's instructions each (their "summary:" lines).
    auto& fixture = SettingFixture::of (found->setting);
    auto& processor = fixture.processor (block);
    Timer timer (processor, found->setting.stereoSource ? SettingFixture::Source::stereo : SettingFixture::Source::mono);
    auto dumped = [&timer] (const char* what)
    {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
        timer.next();
        CALLGRIND_DUMP_STATS_AT (what);
        CALLGRIND_STOP_INSTRUMENTATION;
    };
    for (int b = 0; b < steadyBlocks; ++b)
        dumped ("steady");
    if (found->change)
        for (int k = 0; k < 2; ++k)
        {
            // Under callgrind every thread counts: the worker builds the
            // engines first, so the dumped blocks hold the audio thread's work.
            found->change (processor, k);
            processor.waitForImpulses (60000);
            int blocks = 0;
            while (switching (processor) && blocks++ < 20000)
            {
                // Only the blocks from the hand-over on do the switch's work.
                bool handedOver = false;
                for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
                    handedOver = handedOver || processor.getSlot (i).convolution.isSwitching();
                if (handedOver)
                    dumped ("switch");
                else
                    timer.next();
            }
            for (int b = 0; b < afterSwitch; ++b)
                dumped ("switch");
        }
    SettingFixture::release();
    return 0;
}

} // namespace corvantis
