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

    using Source = SettingFixture::Source;

    // The host's calls: all of the prepared block, or sizes taken in turn
    // (a host that varies its block under the one it prepared).
    struct Calls
    {
        int prepared;
        std::vector<int> sizes;

        int next (int& index) const noexcept
        {
            return sizes.empty() ? prepared : sizes[(size_t) (index++ % (int) sizes.size())];
        }
    };

    struct ChainRunner
    {
        ChainRunner (SettingFixture& fixture, Calls c, Hook hook, Source s)
            : processor (fixture.processor (c.prepared)), everyBlock (std::move (hook)), calls (std::move (c)),
              source (s), buffer (2, calls.prepared)
        {
        }

        void slice()
        {
            for (int done = 0; done < perSlice;)
            {
                const int n = calls.next (call);
                if (everyBlock)
                    everyBlock (processor, blocks++);
                buffer.setSize (2, n, false, false, true);
                SettingFixture::feed (buffer, n, source);
                processor.processBlock (buffer, midi);
                done += n;
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        BrakmoorProcessor& processor;
        Hook everyBlock;
        Calls calls;
        Source source;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int blocks = 0, call = 0;
    };

    struct FloorRunner
    {
        FloorRunner (const FloorConvolutions::Parts& parts, Calls c, Source s)
            : floor (parts, rate, c.prepared), calls (std::move (c)), source (s), buffer (2, calls.prepared)
        {
        }

        void slice()
        {
            for (int done = 0; done < perSlice;)
            {
                const int n = calls.next (call);
                SettingFixture::feed (buffer, n, source);
                floor.process (buffer, n);
                done += n;
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        FloorConvolutions floor;
        Calls calls;
        Source source;
        juce::AudioBuffer<float> buffer;
        int call = 0;
    };

    struct PeerRunner
    {
        PeerRunner (int inputs, const std::vector<ZitaPeer::Path>& paths, int blockSize, Source s = Source::mono)
            : peer (inputs, 2, paths, blockSize), source (s), in (2, blockSize), out (2, blockSize)
        {
        }

        void slice()
        {
            const int blockSize = in.getNumSamples();
            for (int done = 0; done < perSlice; done += blockSize)
            {
                SettingFixture::feed (in, blockSize, source);
                peer.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers());
            }
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }

        ZitaPeer peer;
        Source source;
        juce::AudioBuffer<float> in, out;
    };

    enum Part { chainPart, floorPart, peerPart, basePart };

    // The peer runs the end-to-end response at peerBlock: one input heard on
    // both outputs for a mono source, both inputs' stereo responses for a stereo one.
    void measureSetting (benchmark::State& state, const BenchSetting& setting, const Calls& calls, int peerBlock,
                         const Hook& everyBlock)
    {
        auto& fixture = SettingFixture::of (setting);
        const auto source = setting.stereoSource ? Source::stereo : Source::mono;
        std::unique_ptr<PeerRunner> peer;
        if (! everyBlock)   // a moving setting has no single impulse response
        {
            if (source == Source::stereo)
            {
                const auto& responses = fixture.responsePerInput();
                peer = std::make_unique<PeerRunner> (2, ZitaPeer::trueStereo (responses[0], responses[1]), peerBlock,
                                                     source);
            }
            else
            {
                peer = std::make_unique<PeerRunner> (1, ZitaPeer::monoToStereo (fixture.response()), peerBlock);
            }
            if (! peer->peer.isRunning())
            {
                state.SkipWithError (peer->peer.getError().toRawUTF8());
                return;
            }
        }
        ChainRunner chain (fixture, calls, everyBlock, source);
        FloorRunner floor (fixture.floor(), calls, source);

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
            state.counters["response_s"] = (source == Source::stereo ? fixture.responsePerInput().front()
                                                                     : fixture.response()).getNumSamples() / rate;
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
        ChainRunner withSection (fixture, { blockSize, {} }, {}, Source::mono), without (base, { blockSize, {} }, {}, Source::mono);
        FloorRunner floor (own, { blockSize, {} }, Source::mono);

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
             [=] (benchmark::State& s) { measureSetting (s, setting, { blockSize, {} }, blockSize, everyBlock); },
             effort);
    }

    // Prepared for a large block, called with others: the peer runs at the reference block.
    void addShorterCalls (const BenchSetting& setting, const juce::String& kind, const Calls& calls, Effort effort)
    {
        add (kind, setting, calls.prepared,
             [=] (benchmark::State& s) { measureSetting (s, setting, calls, SettingFixture::referenceBlock, {}); },
             effort);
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
    const auto heavyStereo = BenchSetting::heavyStereo();
    addSetting (heavyStereo, SettingFixture::referenceBlock, { 0.3, 3 });
    for (int blockSize : blockSizes)
        if (blockSize != SettingFixture::referenceBlock)
        {
            addSetting (heavy, blockSize, { 0.2, 2 });
            addSetting (heavyStereo, blockSize, { 0.2, 2 });
        }

    // A host that prepares 2048 and calls with 256, or with sizes that vary
    // from call to call (about 256 on average).
    addShorterCalls (heavy, "Shorter", { 2048, { 256 } }, { 0.2, 2 });
    addShorterCalls (heavy, "Varying", { 2048, { 256, 100, 512, 64, 333, 17, 1024, 180, 256, 48, 300, 2 } },
                     { 0.2, 2 });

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
