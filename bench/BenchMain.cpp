// Runs the benchmarks and then prints each one's time as a ratio to its
// reference from the same run: the benchmark whose name contains "Reference"
// and shares the longest name prefix with it (EffectsAllOff against
// EffectsReferenceBiquad, ChainDefaults against ChainReferenceBlockCopy).
// Ratios are comparable between machines and runs; absolute times are not.

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

namespace
{
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            for (const auto& run : runs)
                if (! run.error_occurred && run.aggregate_name.empty())
                    times[run.benchmark_name()] = run.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns (runs);
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            std::cout << "\nRatio to the reference of the same run:\n";
            for (const auto& [name, time] : times)
            {
                if (name.find ("Reference") != std::string::npos)
                    continue;
                const std::string* reference = nullptr;
                size_t best = 0;
                for (const auto& [candidate, t] : times)
                {
                    if (candidate.find ("Reference") == std::string::npos)
                        continue;
                    size_t common = 0;
                    while (common < name.size() && common < candidate.size() && name[common] == candidate[common])
                        ++common;
                    if (reference == nullptr || common > best)
                    {
                        reference = &candidate;
                        best = common;
                    }
                }
                if (reference != nullptr && times[*reference] > 0.0)
                    std::cout << "  " << name << " / " << *reference << " = " << time / times[*reference] << "\n";
            }
        }

    private:
        std::map<std::string, double> times;
    };
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
