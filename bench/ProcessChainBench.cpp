// CPU share of one core at 48 kHz of the whole chain in a setting, beside
// what that setting must compute at the least: its bare convolutions (the
// floor) and the convolution peer running its end-to-end impulse response.
// The three run in turn, a slice each per iteration, so that the rest of the
// machine weighs on all of them alike and their ratios hold within a run.
// Every setting is measured at the reference block size, the heavy setting
// at every block size too, and the room and reverb spaces as the cost of
// their own section (the chain with it on less the defaults, in turn as well).

#include "BenchSettings.h"
#include "ChainBenchmarks.h"
#include "CpuClock.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"
#include "ZitaPeer.h"
#include "dsp/ImpulseResampler.h"
#include "support/ParameterHost.h"

#include <benchmark/benchmark.h>

namespace corvantis
{

namespace
{
    constexpr double rate = SettingFixture::sampleRate;
    constexpr int perSlice = SettingFixture::samplesPerIteration;
    constexpr double sliceSeconds = perSlice / rate;
    const int blockSizes[] = { 32, 64, 128, 256, 512, 1024, 2048 };

    using Hook = std::function<void (BrakmoorProcessor&, int block)>;

    // How long each repetition runs at least, and how many there are (the fastest stands).
    struct Effort
    {
        double minTime;
        int repetitions;
    };

    // Per part, the process's CPU time in its slices, less what the peer's own
    // threads used meanwhile: those are the peer's, whenever they run.
    class Slices
    {
    public:
        explicit Slices (const ZitaPeer* p) : peer (p) {}

        template <typename Work>
        void run (int part, Work&& work)
        {
            const double process = CpuClock::processSeconds(), threads = peerThreads();
            work();
            seconds[(size_t) part] += (CpuClock::processSeconds() - process) - (peerThreads() - threads);
        }

        void start() { peerStart = peerThreads(); }

        // CPU % of one core of a part over the audio of its slices; the peer's
        // part takes all its threads' time since start.
        double percent (int part, juce::int64 slices, bool withPeerThreads) const
        {
            const double s = seconds[(size_t) part] + (withPeerThreads ? peerThreads() - peerStart : 0.0);
            return 100.0 * s / ((double) slices * sliceSeconds);
        }

    private:
        double peerThreads() const { return peer != nullptr ? peer->threadSeconds() : 0.0; }

        const ZitaPeer* peer;
        std::array<double, 4> seconds {};
        double peerStart = 0.0;
    };

    struct ChainRunner
    {
        ChainRunner (SettingFixture& fixture, int blockSize, Hook hook)
            : processor (fixture.processor (blockSize)), everyBlock (std::move (hook)), buffer (2, blockSize)
        {
        }

        void slice()
        {
            const int blockSize = buffer.getNumSamples();
            for (int done = 0; done < perSlice; done += blockSize)
            {
                if (everyBlock)
                    everyBlock (processor, blocks++);
                SettingFixture::feed (buffer, blockSize);
                processor.processBlock (buffer, midi);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        BrakmoorProcessor& processor;
        Hook everyBlock;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int blocks = 0;
    };

    struct FloorRunner
    {
        FloorRunner (const FloorConvolutions::Parts& parts, int blockSize)
            : floor (parts, rate, blockSize), buffer (2, blockSize)
        {
        }

        void slice()
        {
            const int blockSize = buffer.getNumSamples();
            for (int done = 0; done < perSlice; done += blockSize)
            {
                SettingFixture::feed (buffer, blockSize);
                floor.process (buffer, blockSize);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        FloorConvolutions floor;
        juce::AudioBuffer<float> buffer;
    };

    struct PeerRunner
    {
        PeerRunner (int inputs, const std::vector<ZitaPeer::Path>& paths, int blockSize)
            : peer (inputs, 2, paths, blockSize), in (2, blockSize), out (2, blockSize)
        {
        }

        void slice()
        {
            const int blockSize = in.getNumSamples();
            for (int done = 0; done < perSlice; done += blockSize)
            {
                SettingFixture::feed (in, blockSize);
                peer.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers());
            }
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }

        ZitaPeer peer;
        juce::AudioBuffer<float> in, out;
    };

    enum Part { chainPart, floorPart, peerPart, basePart };

    void measureSetting (benchmark::State& state, const BenchSetting& setting, int blockSize, const Hook& everyBlock)
    {
        auto& fixture = SettingFixture::of (setting);
        std::unique_ptr<PeerRunner> peer;
        if (! everyBlock)   // a moving setting has no single impulse response
        {
            peer = std::make_unique<PeerRunner> (1, ZitaPeer::monoToStereo (fixture.response()), blockSize);
            if (! peer->peer.isRunning())
            {
                state.SkipWithError (peer->peer.getError().toRawUTF8());
                return;
            }
        }
        ChainRunner chain (fixture, blockSize, everyBlock);
        FloorRunner floor (fixture.floor(), blockSize);

        Slices slices (peer != nullptr ? &peer->peer : nullptr);
        slices.start();
        for (auto _ : state)
        {
            slices.run (chainPart, [&] { chain.slice(); });
            slices.run (floorPart, [&] { floor.slice(); });
            if (peer != nullptr)
                slices.run (peerPart, [&] { peer->slice(); });
        }
        const auto n = state.iterations();
        state.counters["cpu_pct"] = slices.percent (chainPart, n, false);
        state.counters["floor_pct"] = slices.percent (floorPart, n, false);
        state.counters["convolutions"] = fixture.floor().count();
        if (peer != nullptr)
        {
            state.counters["zita_pct"] = slices.percent (peerPart, n, true);
            state.counters["response_s"] = fixture.response().getNumSamples() / rate;
        }
    }

    // A section's impulse at the peer's rate, stereo.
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

    void measureSection (benchmark::State& state, const BenchSetting& setting, const juce::String& part)
    {
        constexpr int blockSize = SettingFixture::referenceBlock;
        auto& base = SettingFixture::of (BenchSetting::defaults());
        auto& fixture = SettingFixture::of (setting);
        const auto reverb = fixture.reverbImpulses();
        const auto own = fixture.section (part);
        if (part == "reverb" ? reverb.size() != 2 : own.slots.empty())
        {
            state.SkipWithError ("the section does not run in this setting");
            return;
        }
        const auto paths = part == "reverb" ? ZitaPeer::trueStereo (reverb[0], reverb[1])
                                            : ZitaPeer::parallel (at48k (own.slots.front()));
        PeerRunner peer (2, paths, blockSize);
        if (! peer.peer.isRunning())
        {
            state.SkipWithError (peer.peer.getError().toRawUTF8());
            return;
        }
        ChainRunner withSection (fixture, blockSize, {}), without (base, blockSize, {});
        FloorRunner floor (own, blockSize);

        Slices slices (&peer.peer);
        slices.start();
        for (auto _ : state)
        {
            slices.run (chainPart, [&] { withSection.slice(); });
            slices.run (basePart, [&] { without.slice(); });
            slices.run (floorPart, [&] { floor.slice(); });
            slices.run (peerPart, [&] { peer.slice(); });
        }
        const auto n = state.iterations();
        state.counters["cpu_pct"] = slices.percent (chainPart, n, false) - slices.percent (basePart, n, false);
        state.counters["chain_pct"] = slices.percent (chainPart, n, false);
        state.counters["defaults_pct"] = slices.percent (basePart, n, false);
        state.counters["floor_pct"] = slices.percent (floorPart, n, false);
        state.counters["zita_pct"] = slices.percent (peerPart, n, true);
        state.counters["impulse_s"] = paths.front().impulse.size() / rate;
    }

    juce::String slug (const BenchSetting& setting)
    {
        return setting.name.replaceCharacter (' ', '_');
    }

    void add (const juce::String& kind, const BenchSetting& setting, int blockSize,
              std::function<void (benchmark::State&)> body, Effort effort)
    {
        const auto name = kind + "/" + slug (setting) + "/" + juce::String (blockSize);
        SummaryReporter::nameSetting (slug (setting), setting.name);
        benchmark::RegisterBenchmark (name.toRawUTF8(), [body] (benchmark::State& state) { body (state); })
            ->MeasureProcessCPUTime()
            ->Unit (benchmark::kMillisecond)
            ->MinTime (effort.minTime)
            ->Repetitions (effort.repetitions);
    }

    void addSetting (const BenchSetting& setting, int blockSize, Effort effort, const Hook& everyBlock = {})
    {
        add ("Setting", setting, blockSize,
             [=] (benchmark::State& s) { measureSetting (s, setting, blockSize, everyBlock); }, effort);
    }

    void addSection (const BenchSetting& setting, const juce::String& part, Effort effort)
    {
        add ("Section", setting, SettingFixture::referenceBlock,
             [=] (benchmark::State& s) { measureSection (s, setting, part); }, effort);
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
    addSetting (BenchSetting::defaults(), SettingFixture::referenceBlock, { 0.3, 3 });
    const auto heavy = BenchSetting::heavy();
    addSetting (heavy, SettingFixture::referenceBlock, { 0.3, 3 });
    for (int blockSize : blockSizes)
        if (blockSize != SettingFixture::referenceBlock)
            addSetting (heavy, blockSize, { 0.2, 1 });

    BenchSetting moving { "moving microphone", -1, -1, { { "mic", 1.0f } } };
    addSetting (moving, SettingFixture::referenceBlock, { 0.2, 1 }, moveMicrophone);

    for (int space = 0; space < BenchSetting::spaceNames().size(); ++space)
        addSection (BenchSetting::room (space), "space", { 0.2, 1 });
    for (int type = 0; type < BenchSetting::reverbNames().size(); ++type)
        addSection (BenchSetting::reverb (type), "reverb", { 0.2, 1 });

    for (int program = 0; program < BrakmoorProcessor::numPrograms; ++program)
        addSetting (BenchSetting::factory (program), SettingFixture::referenceBlock, { 0.15, 1 });
}

} // namespace corvantis
