#pragma once

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace corvantis
{

// Prints Google Benchmark's own lines, then the summary tables: each setting's
// CPU share against its floor and the peer, the block-size and impulse-length
// series, the lifecycle times, the memory and the targets; writes the same as
// JSON. Benchmarks outside the summary are given as ratios to the reference of
// the same run (the one whose name contains "Reference" and shares the longest
// prefix with theirs).
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    struct Memory
    {
        double firstMiB = 0.0;
        juce::Array<double> furtherMiB;
    };

    explicit SummaryReporter (juce::File jsonFile);

    // The display name of a setting's benchmark name part.
    static void nameSetting (const juce::String& slug, const juce::String& name);

    void setMemory (const Memory& m) { memory = m; }

    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Result
    {
        double realSeconds = 0.0, cpuSeconds = 0.0;   // per iteration
        std::map<std::string, double> counters;
    };

    static double primary (const Result& result);
    std::optional<double> counter (const juce::String& name, const char* key) const;
    void printSettings (std::ostream& out, juce::DynamicObject& json);
    void printPrograms (std::ostream& out, juce::DynamicObject& json);
    void printBlockSizes (std::ostream& out, juce::DynamicObject& json);
    void printSections (std::ostream& out, juce::DynamicObject& json);
    void printLifecycle (std::ostream& out, juce::DynamicObject& json);
    void printTargets (std::ostream& out, juce::DynamicObject& json);
    void printReferenceRatios (std::ostream& out);

    juce::File jsonFile;
    std::map<juce::String, Result> results;
    juce::StringArray order;
    Memory memory;
    juce::Array<juce::var> targets;
};

} // namespace corvantis
