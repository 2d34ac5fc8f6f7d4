// CPU share of one core at 48 kHz of the whole chain in a setting, beside
// what that setting must compute at the least: its bare convolutions (the
// floor) and the convolution peer running its end-to-end impulse response.
// Every setting is measured the same way, at the reference block size, the
// heavy setting at every block size too, and the room and reverb spaces as
// the cost of their own section.

#include "BenchSettings.h"
#include "ChainBenchmarks.h"
#include "CpuClock.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"
#include "ZitaPeer.h"
#include "dsp/ImpulseResampler.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double rate = SettingFixture::sampleRate;
    constexpr int perIteration = SettingFixture::samplesPerIteration;
    constexpr double iterationSeconds = perIteration / rate;
    const int blockSizes[] = { 32, 64, 128, 256, 512, 1024, 2048 };

    using Hook = std::function<void (BrakmoorProcessor&, int block)>;

    // How long each repetition runs at least, and how many there are (the fastest stands).
    struct Effort
    {
        double minTime;
        int repetitions;
    };

    void runChain (benchmark::State& state, const BenchSetting& setting, int blockSize, const Hook& everyBlock)
    {
        auto& processor = SettingFixture::of (setting).processor (blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int blocks = 0;
        const CpuClock clock;
        for (auto _ : state)
        {
            for (int done = 0; done < perIteration; done += blockSize)
            {
                if (everyBlock)
                    everyBlock (processor, blocks++);
                SettingFixture::feed (buffer, blockSize);
                processor.processBlock (buffer, midi);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        clock.report (state, (double) state.iterations() * iterationSeconds);
    }

    void runFloor (benchmark::State& state, const FloorConvolutions::Parts& parts, int blockSize)
    {
        FloorConvolutions floor (parts, rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        const CpuClock clock;
        for (auto _ : state)
        {
            for (int done = 0; done < perIteration; done += blockSize)
            {
                SettingFixture::feed (buffer, blockSize);
                floor.process (buffer, blockSize);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        clock.report (state, (double) state.iterations() * iterationSeconds);
        state.counters["convolutions"] = parts.count();
    }

    void runPeer (benchmark::State& state, int inputs, const std::vector<ZitaPeer::Path>& paths, int blockSize)
    {
        ZitaPeer peer (inputs, 2, paths, blockSize);
        if (! peer.isRunning())
        {
            state.SkipWithError (peer.getError().toRawUTF8());
            return;
        }
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        size_t longest = 0;
        for (const auto& path : paths)
            longest = juce::jmax (longest, path.impulse.size());

        const CpuClock clock;
        for (auto _ : state)
        {
            for (int done = 0; done < perIteration; done += blockSize)
            {
                SettingFixture::feed (in, blockSize);
                peer.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers());
            }
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        clock.report (state, (double) state.iterations() * iterationSeconds);
        state.counters["impulse_s"] = (double) longest / rate;
    }

    // A section's impulse at the peer's rate.
    juce::AudioBuffer<float> at48k (const FloorConvolutions::Impulse& impulse)
    {
        auto buffer = ImpulseResampler::resample (impulse.buffer, impulse.sampleRate, rate);
        if (buffer.getNumChannels() == 1)
        {
            buffer.setSize (2, buffer.getNumSamples(), true);
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        }
        return buffer;
    }

    juce::String slug (const BenchSetting& setting)
    {
        return setting.name.replaceCharacter (' ', '_');
    }

    benchmark::internal::Benchmark* add (const juce::String& kind, const BenchSetting& setting, int blockSize,
                                         std::function<void (benchmark::State&)> body, Effort effort)
    {
        const auto name = kind + "/" + slug (setting) + "/" + juce::String (blockSize);
        SummaryReporter::nameSetting (slug (setting), setting.name);
        return benchmark::RegisterBenchmark (name.toRawUTF8(), [body] (benchmark::State& state) { body (state); })
            ->MeasureProcessCPUTime()
            ->Unit (benchmark::kMillisecond)
            ->MinTime (effort.minTime)
            ->Repetitions (effort.repetitions);
    }

    // Chain, floor and peer of one setting at one block size.
    void addSetting (const BenchSetting& setting, int blockSize, Effort effort, const Hook& everyBlock = {})
    {
        add ("Chain", setting, blockSize,
             [=] (benchmark::State& s) { runChain (s, setting, blockSize, everyBlock); }, effort);
        add ("Floor", setting, blockSize,
             [=] (benchmark::State& s) { runFloor (s, SettingFixture::of (setting).floor(), blockSize); }, effort);
        if (everyBlock)
            return;   // a moving setting has no single impulse response
        add ("Zita", setting, blockSize, [=] (benchmark::State& s)
             {
                 const auto paths = ZitaPeer::monoToStereo (SettingFixture::of (setting).response());
                 runPeer (s, 1, paths, blockSize);
             }, effort);
    }

    // A room or reverb space: the chain with it on (its cost is the difference
    // to the defaults), its own impulses as floor, and the peer on those impulses.
    void addSection (const BenchSetting& setting, const juce::String& part, Effort effort)
    {
        constexpr int blockSize = SettingFixture::referenceBlock;
        add ("Chain", setting, blockSize, [=] (benchmark::State& s) { runChain (s, setting, blockSize, {}); }, effort);
        add ("SectionFloor", setting, blockSize, [=] (benchmark::State& s)
             { runFloor (s, SettingFixture::of (setting).section (part), blockSize); }, effort);
        add ("SectionZita", setting, blockSize, [=] (benchmark::State& s)
             {
                 const auto& fixture = SettingFixture::of (setting);
                 const auto reverb = fixture.reverbImpulses();
                 const auto slots = fixture.section (part).slots;
                 if (part == "reverb" ? reverb.size() != 2 : slots.empty())
                 {
                     s.SkipWithError ("the section does not run in this setting");
                     return;
                 }
                 const auto paths = part == "reverb" ? ZitaPeer::trueStereo (reverb[0], reverb[1])
                                                     : ZitaPeer::parallel (at48k (slots.front()));
                 runPeer (s, 2, paths, blockSize);
             }, effort);
    }

    // A microphone that never stops moving: its tone filters are redesigned and glide all the time.
    void moveMicrophone (BrakmoorProcessor& processor, int block)
    {
        const int every = juce::jmax (1, 2048 / SettingFixture::referenceBlock);
        if (block % every == 0)
            corvantis::test::setParameter (processor, "pos1", (block / every) % 2 == 0 ? 60.0f : -60.0f);
    }
}

void registerChainBenchmarks()
{
    addSetting (BenchSetting::defaults(), SettingFixture::referenceBlock, { 0.2, 5 });
    const auto heavy = BenchSetting::heavy();
    addSetting (heavy, SettingFixture::referenceBlock, { 0.2, 5 });
    for (int blockSize : blockSizes)
        if (blockSize != SettingFixture::referenceBlock)
            addSetting (heavy, blockSize, { 0.2, 3 });

    BenchSetting moving { "moving microphone", -1, -1, { { "mic", 1.0f } } };
    addSetting (moving, SettingFixture::referenceBlock, { 0.2, 3 }, moveMicrophone);

    for (int space = 0; space < BenchSetting::spaceNames().size(); ++space)
        addSection (BenchSetting::room (space), "space", { 0.2, 3 });
    for (int type = 0; type < BenchSetting::reverbNames().size(); ++type)
        addSection (BenchSetting::reverb (type), "reverb", { 0.2, 3 });

    for (int program = 0; program < BrakmoorProcessor::numPrograms; ++program)
        addSetting (BenchSetting::factory (program), SettingFixture::referenceBlock, { 0.1, 2 });
}
