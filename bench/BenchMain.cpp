// The benchmark program: measures the resident memory of fresh instances
// first (nothing else has run yet), then every benchmark, then prints the
// summary and writes it as JSON when --json=FILE is given.

#include "ChainBenchmarks.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"
#include "ZitaPeer.h"
#include "dsp/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_START_INSTRUMENTATION
 #define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace corvantis
{

namespace
{
    // The second field of statm is the count of resident pages, so 25600 pages of 4096 bytes give
    // 100 MiB. If the file cannot be read, the count stays 0 and so does the result.
    double residentMiB()
    {
        // Gives freed heap memory back to the kernel first; otherwise blocks that were used and
        // freed while preparing would still count as resident.
        malloc_trim (0);
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    // Instances in the defaults, prepared and run for a moment, kept alive
    // together: the first carries what every instance shares.
    SummaryReporter::Memory measureMemory()
    {
        SummaryReporter::Memory memory;
        constexpr int block = SettingFixture::referenceBlock;
        // Called before the first reading, so that what the demo input keeps in memory is not
        // charged to the first instance.
        SettingFixture::demo();
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // Owns the instances until the function returns. If one were destroyed inside the loop,
        // the next could reuse its memory and its growth would read too low.
        std::vector<std::unique_ptr<BrakmoorProcessor>> instances;
        double before = residentMiB();
        for (int i = 0; i < 4; ++i)
        {
            instances.push_back (std::make_unique<BrakmoorProcessor>());
            auto& p = *instances.back();
            p.prepareToPlay (SettingFixture::sampleRate, block);
            p.waitForImpulses (10000);
            // Half a second of audio, in whole blocks: at 48000 Hz and 256 samples, 24000 / 256
            // gives 93. Pages become resident only once they are touched, so the instance has to
            // process before it is read.
            for (int b = 0; b < (int) (0.5 * SettingFixture::sampleRate) / block; ++b)
            {
                SettingFixture::feed (buffer, block);
                p.processBlock (buffer, midi);
            }
            // Each reading is set against the one before it. Readings of 300, 420 and 450 MiB give
            // 120 for the first instance and 30 for the next.
            const double after = residentMiB();
            if (i == 0)
                memory.firstMiB = after - before;
            else
                memory.furtherMiB.add (after - before);
            before = after;
        }
        return memory;
    }

    // Runs only the chain of one setting, settled, for a few seconds of the
    // demo: under `valgrind --tool=callgrind --instr-atstart=no` the profile
    // then holds the steady blocks alone, without fixtures, floor or peer.
    // With peer, zita-convolver runs the setting's end-to-end response instead
    // (all its threads count), for instructions against the chain's.
    int profile (const juce::String& name, int blockSize, bool peer)
    {
        // Any other name gets the heavy setting for the moment; the checks below replace it for a
        // program or reject the name.
        BenchSetting setting = name == "defaults" ? BenchSetting::defaults()
                               : name == "heavy_stereo" ? BenchSetting::heavyStereo() : BenchSetting::heavy();
        // The digits after the prefix choose the program: program07 gives 7.
        if (name.startsWith ("program"))
            setting = BenchSetting::factory (name.fromFirstOccurrenceOf ("program", false, false).getIntValue());
        else if (name != "defaults" && name != "heavy" && name != "heavy_stereo")
        {
            std::fprintf (stderr, "--profile takes defaults, heavy, heavy_stereo or programNN\n");
            return 1;
        }
        const auto source = setting.stereoSource ? SettingFixture::Source::stereo : SettingFixture::Source::mono;

        auto& fixture = SettingFixture::of (setting);
        auto& processor = fixture.processor (blockSize);
        // Prints how each slot impulse is partitioned at this block size. The layout is worked out
        // again from the impulse length, not read from the running engines.
        for (const auto& part : fixture.floor().slots)
        {
            const auto layout = PartitionedConvolver::Layout::forLength (part.buffer.getNumSamples(), blockSize);
            juce::String levels;
            for (const auto& level : layout.levels)
                levels << " " << level.blockSize << "x" << level.partitions;
            std::printf ("%-14s %d ch, %6d taps: %s %d,%s\n", part.part.toRawUTF8(), part.buffer.getNumChannels(),
                         part.buffer.getNumSamples(), layout.liveHead ? "live head" : "direct", layout.directTaps,
                         levels.toRawUTF8());
        }
        juce::AudioBuffer<float> buffer (2, blockSize), out (2, blockSize);
        juce::MidiBuffer midi;
        // Two seconds in whole blocks: at 48000 Hz, 256 samples give 375 blocks and 8192 give 11.
        const int blocks = (int) (2.0 * SettingFixture::sampleRate) / blockSize;
        std::unique_ptr<ZitaPeer> zita;
        if (peer)
        {
            // A stereo source needs a response for each input, a mono source a single one. The
            // peer is built here, ahead of the counted region, so its setup stays out of the
            // profile.
            const auto& both = fixture.responsePerInput();
            zita = setting.stereoSource ? std::make_unique<ZitaPeer> (2, 2, ZitaPeer::trueStereo (both[0], both[1]), blockSize)
                                        : std::make_unique<ZitaPeer> (1, 2, ZitaPeer::monoToStereo (fixture.response()),
                                                                      blockSize);
        }
        CALLGRIND_START_INSTRUMENTATION;
        for (int b = 0; b < blocks; ++b)
        {
            // Feeding lies inside the counted region, so both the chain's and the peer's profile
            // include it and remain comparable.
            SettingFixture::feed (buffer, blockSize, source);
            if (zita != nullptr)
                zita->process (buffer.getArrayOfReadPointers(), out.getArrayOfWritePointers());
            else
                processor.processBlock (buffer, midi);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        zita.reset();
        std::printf ("%s: %d blocks of %d samples\n", setting.name.toRawUTF8(), blocks, blockSize);
        SettingFixture::release();
        return 0;
    }
}

} // namespace corvantis

using namespace corvantis;

// Takes out the program's own options and hands the rest to Google Benchmark. The two profile
// modes return early, without a memory measurement, a summary or JSON.
int main (int argc, char** argv)
{
    juce::File json;
    bool withMemory = true;
    juce::String profiled, profiledBlocks;
    bool profilePeer = false;
    // A given size is clamped to 1 to 8192: 0 or text that is no number gives 1, and 20000 gives
    // 8192.
    int profileBlock = SettingFixture::referenceBlock;
    std::vector<char*> args;
    // Starts at 0 so that the program name stays first in args, where Google Benchmark expects it.
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--json=", 7) == 0)
            json = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i] + 7);
        else if (std::strcmp (argv[i], "--no-memory") == 0)
            withMemory = false;
        else if (std::strncmp (argv[i], "--profile=", 10) == 0)
            profiled = argv[i] + 10;
        else if (std::strcmp (argv[i], "--profile-peer") == 0)
            profilePeer = true;
        else if (std::strncmp (argv[i], "--profile-blocks=", 17) == 0)
            profiledBlocks = argv[i] + 17;
        else if (std::strncmp (argv[i], "--profile-block=", 16) == 0)
            profileBlock = juce::jlimit (1, 8192, std::atoi (argv[i] + 16));
        else
            args.push_back (argv[i]);
    }
    // Initialize takes its own flags out of args and lowers this count, so what is left after the
    // program name is an unknown option.
    int count = (int) args.size();

    // Lives until main returns. It is declared before the reporter and so outlives it, and
    // everything below that creates a processor relies on it.
    const juce::ScopedJuceInitialiser_GUI juce;
    // If both profile options are given, this one wins.
    if (profiled.isNotEmpty())
        return profile (profiled, profileBlock, profilePeer);
    if (profiledBlocks.isNotEmpty())
        return profileBlockTimes (profiledBlocks);

    SummaryReporter reporter (json);
    // Must stay ahead of the registration below, which reads the processor's parameter lists and
    // would disturb the first instance's figure.
    if (withMemory)
        reporter.setMemory (measureMemory());

    // The block-times, convolution and lifecycle benchmarks have registered themselves during
    // static initialisation; these have to wait until JUCE is up.
    registerChainBenchmarks();
    benchmark::Initialize (&count, args.data());
    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    // Releases the fixtures while JUCE is still initialised, not during static destruction.
    SettingFixture::release();
    return 0;
}
