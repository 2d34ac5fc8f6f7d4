// The benchmark program: measures the resident memory of fresh instances
// first (nothing else has run yet), then every benchmark, then prints the
// summary and writes it as JSON when --json=FILE is given.

#include "ChainBenchmarks.h"
#include "SettingFixture.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace corvantis
{

namespace
{
    double residentMiB()
    {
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
        SettingFixture::demo();
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<std::unique_ptr<BrakmoorProcessor>> instances;
        double before = residentMiB();
        for (int i = 0; i < 4; ++i)
        {
            instances.push_back (std::make_unique<BrakmoorProcessor>());
            auto& p = *instances.back();
            p.prepareToPlay (SettingFixture::sampleRate, block);
            p.waitForImpulses (10000);
            for (int b = 0; b < (int) (0.5 * SettingFixture::sampleRate) / block; ++b)
            {
                SettingFixture::feed (buffer, block);
                p.processBlock (buffer, midi);
            }
            const double after = residentMiB();
            if (i == 0)
                memory.firstMiB = after - before;
            else
                memory.furtherMiB.add (after - before);
            before = after;
        }
        return memory;
    }
}

} // namespace corvantis

using namespace corvantis;

int main (int argc, char** argv)
{
    juce::File json;
    bool withMemory = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--json=", 7) == 0)
            json = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i] + 7);
        else if (std::strcmp (argv[i], "--no-memory") == 0)
            withMemory = false;
        else
            args.push_back (argv[i]);
    }
    int count = (int) args.size();

    const juce::ScopedJuceInitialiser_GUI juce;
    SummaryReporter reporter (json);
    if (withMemory)
        reporter.setMemory (measureMemory());

    registerChainBenchmarks();
    benchmark::Initialize (&count, args.data());
    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    SettingFixture::release();
    return 0;
}
