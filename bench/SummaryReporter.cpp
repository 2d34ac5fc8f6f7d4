/*
 * Collects benchmark results as they arrive and, once all have run, turns them into text tables
 * and one JSON tree. ReportRuns keeps one result per run name in a map and the names in arrival
 * order; Finalize then calls the print methods, each of which looks figures up by run name. The
 * link to the benchmarks is by text alone: run names such as "Setting/heavy/..." and counter keys
 * such as "cpu_pct" must match on both sides, and a figure not found becomes a dash, a null or a
 * skipped row. Display names have to be registered before Finalize, since that is when they are
 * read.
 */
#include "SummaryReporter.h"
#include "SettingFixture.h"
#include "ZitaPeer.h"
#include "processor/FactoryPrograms.h"

#include <cstdio>
#include <iostream>

namespace corvantis
{

namespace
{
    // The map from slug to display name sits behind a function so that it is constructed on first
    // use, even if that use comes from a static initialiser in another source file.
    std::map<juce::String, juce::String>& settingNames()
    {
        static std::map<juce::String, juce::String> names;
        return names;
    }

    // Falls back to the slug itself, so a setting nobody named still gets a readable row. The
    // lookup uses find because operator[] would add an empty name.
    juce::String displayName (const juce::String& slug)
    {
        const auto found = settingNames().find (slug);
        return found != settingNames().end() ? found->second : slug;
    }

    // Formats a right-aligned table cell: 1.234 with 2 decimals and width 10 gives six spaces and
    // "1.23". A missing value gives a dash in the same width, so the columns stay in line.
    // snprintf cuts off whatever exceeds the 64-byte buffer.
    std::string cell (std::optional<double> value, int decimals, int width)
    {
        char text[64];
        if (value.has_value())
            std::snprintf (text, sizeof (text), "%*.*f", width, decimals, *value);
        else
            std::snprintf (text, sizeof (text), "%*s", width, "-");
        return text;
    }

    // Left-aligned counterpart of cell. Text longer than the width is not cut, so a long name
    // pushes the rest of its row to the right.
    std::string padded (const juce::String& text, int width)
    {
        return text.paddedRight (' ', width).toStdString();
    }

    // Empty when either side is missing or the divisor is zero or negative, so that no infinity
    // reaches the tables or the JSON. A chain share of 3.0 against a zita share of 1.5 gives 2.0.
    std::optional<double> ratio (std::optional<double> a, std::optional<double> b)
    {
        if (! a.has_value() || ! b.has_value() || *b <= 0.0)
            return {};
        return *a / *b;
    }

    // A missing value becomes a void var, which JUCE writes as null. The property is thus present
    // in each row and a gap can be told from a measured 0.
    juce::var number (std::optional<double> value)
    {
        return value.has_value() ? juce::var (*value) : juce::var();
    }

    // A row's CPU shares of the chain, its floor and zita, and the chain's ratios to both.
    void setShares (juce::DynamicObject& o, std::optional<double> c, std::optional<double> f, std::optional<double> z)
    {
        o.setProperty ("chain_pct", number (c));
        o.setProperty ("floor_pct", number (f));
        o.setProperty ("zita_pct", number (z));
        o.setProperty ("x_floor", number (ratio (c, f)));
        o.setProperty ("x_zita", number (ratio (c, z)));
    }

    // Tells the runs that have tables of their own from the rest, which go to
    // printReferenceRatios. A new kind of summary benchmark needs its prefix here, or it would
    // also be listed among the other benchmarks.
    bool isSummaryRun (const juce::String& name)
    {
        for (const char* kind : { "Setting/", "Section/", "Lifecycle/", "Shorter/", "Varying/", "BlockTimes/" })
            if (name.startsWith (kind))
                return true;
        return false;
    }

    // The reference block size as text, because it serves as the last part of run names as well as
    // appearing in headings.
    const juce::String reference = juce::String (SettingFixture::referenceBlock);

    // The number has two digits, so program 7 is looked up as "Setting/program_07/" followed by
    // the reference block.
    juce::String programRun (int program)
    {
        return "Setting/program_" + juce::String (program).paddedLeft ('0', 2) + "/" + reference;
    }
}

// The figure by which repetitions of a run are compared; smaller is better. It is the CPU share if
// the run reports one, else its "ms" counter, else the real time per iteration.
double SummaryReporter::primary (const Result& result)
{
    for (const char* key : { "cpu_pct", "ms" })
    {
        const auto found = result.counters.find (key);
        if (found != result.counters.end())
            return found->second;
    }
    return result.realSeconds;
}

// A default-constructed File means that no JSON is wanted; Finalize checks for it before writing.
SummaryReporter::SummaryReporter (juce::File file) : jsonFile (std::move (file)) {}

// Static, so names can be registered without a reporter at hand. Naming a slug again replaces the
// earlier name.
void SummaryReporter::nameSetting (const juce::String& slug, const juce::String& name)
{
    settingNames()[slug] = name;
}

// Stores the runs for the tables and passes them on to the console. It may be called many times,
// so results build up over calls.
void SummaryReporter::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        // Failed runs have no valid figures, and aggregates such as a mean or a standard deviation
        // would compete with the real repetitions under the same name. The iteration check also
        // protects the divisions below.
        if (run.error_occurred || ! run.aggregate_name.empty() || run.iterations <= 0)
            continue;
        Result result;
        // The library gives totals over all iterations: 0.5 s accumulated over 100 iterations is
        // stored as 0.005 s.
        result.realSeconds = run.real_accumulated_time / (double) run.iterations;
        result.cpuSeconds = run.cpu_accumulated_time / (double) run.iterations;
        // Only the numeric value of each counter is kept; its flags are dropped.
        for (const auto& [key, value] : run.counters)
            result.counters[key] = value.value;
        // Of repeated runs the fastest stands: the others met more interference
        // from the rest of the machine.
        const juce::String name (run.run_name.function_name);
        // The key is the function name alone, without suffixes the library adds for things like a
        // fixed iteration count, so repetitions meet in one entry and the print methods can look
        // up plain names.
        const auto found = results.find (name);
        if (found == results.end())
        {
            // The map sorts by name, so the order of first arrival is kept apart. Each name in
            // this list has an entry in results, which the print methods rely on when they index
            // the map directly.
            order.add (name);
            results[name] = result;
        }
        else if (primary (result) < primary (found->second))
        {
            // The result is replaced as a whole, never counter by counter, so the chain, floor and
            // zita figures of a row come from the same repetition and their ratios stay
            // meaningful. On a tie the earlier one remains.
            found->second = result;
        }
    }
    // The console gets the full list, including the failed runs and aggregates left out of the
    // summary.
    ConsoleReporter::ReportRuns (runs);
}

// Returns nothing for an unknown run as well as for an unknown counter. This is what lets a
// filtered benchmark session print just the rows it has measured.
std::optional<double> SummaryReporter::counter (const juce::String& name, const char* key) const
{
    const auto found = results.find (name);
    if (found == results.end())
        return {};
    const auto value = found->second.counters.find (key);
    if (value == found->second.counters.end())
        return {};
    return value->second;
}

// Prints the summary and builds the JSON alongside it. The print methods receive the same root
// object and set one or more properties on it, so text and JSON come from the same stored results.
void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();

    auto& out = GetOutputStream();
    auto* root = new juce::DynamicObject();
    // DynamicObject is reference counted. This var holds the reference that keeps the raw root
    // pointer valid while the print methods fill it, and releases the tree at the end of the
    // method.
    juce::var rootVar (root);

    // These descriptions go into both the text and the JSON, so a saved file still says under
    // which conditions its figures were taken.
    const juce::String conditions =
        "48 kHz, stereo, CPU share of one core = CPU time of all the process's threads "
        "(CLOCK_PROCESS_CPUTIME_ID) / audio time processed, on the demo performance (mono DI on both inputs; "
        "a stereo source has the DI on the left and the DI half its length later on the right)";
    const juce::String chain = "the in-process BrakmoorProcessor linked from the shared code (not the built bundle)";
    const juce::String floor = "the setting's bare convolutions: the impulses its active slots hold, each in "
                               "SwitchingConvolution::Engine as the slots build it, and the reverb spaces in use in "
                               "the reverb's own convolutions; stereo, same block size";
    const juce::String peer = ZitaPeer::describe() + " running the setting's end-to-end impulse response "
                              "(unit impulse through the chain, after its latency, to where it stays below -120 dB, "
                              "at most 3 s; mono in, stereo out; for a stereo source each input's response alone, two in, two out)";
    out << "\n==== Corvantis performance summary ====\n"
        << "Conditions: " << conditions << "\n"
        << "Chain: " << chain << "\n"
        << "Floor: " << floor << "\n"
        << "Peer:  " << peer << "\n"
        << "(Google Benchmark's warning that it was built as DEBUG is about Debian's build of that library; "
           "these figures come from the process's and the threads' own CPU clocks.)\n";
    root->setProperty ("conditions", conditions);
    root->setProperty ("chain", chain);
    root->setProperty ("floor", floor);
    root->setProperty ("peer", peer);

    printSettings (out, *root);
    printBlockSizes (out, *root);
    printSections (out, *root);
    printPrograms (out, *root);
    printLifecycle (out, *root);
    printTargets (out, *root);
    printReferenceRatios (out);

    // The JSON also gets the stored figures of each run, including those that appear in no table,
    // so other ratios can be worked out later from the file.
    auto* runs = new juce::DynamicObject();
    for (const auto& name : order)
    {
        const auto& result = results[name];
        auto* run = new juce::DynamicObject();
        run->setProperty ("real_s_per_iteration", result.realSeconds);
        run->setProperty ("cpu_s_per_iteration", result.cpuSeconds);
        for (const auto& [key, value] : result.counters)
            run->setProperty (juce::Identifier (key), value);
        runs->setProperty (name, juce::var (run));
    }
    root->setProperty ("runs", juce::var (runs));

    if (jsonFile != juce::File())
    {
        // The result of creating the directory is not checked here; if it failed, the write below
        // fails too and reports it.
        jsonFile.getParentDirectory().createDirectory();
        if (jsonFile.replaceWithText (juce::JSON::toString (rootVar) + "\n"))
            out << "\nWrote " << jsonFile.getFullPathName() << "\n";
        else
            std::cerr << "corvantis_bench: could not write " << jsonFile.getFullPathName() << "\n";
    }
    out.flush();
}

// The rows come in a fixed order, whatever order the benchmarks ran in, and a setting without a
// chain share is left out.
void SummaryReporter::printSettings (std::ostream& out, juce::DynamicObject& json)
{
    out << "\nSettings at block " << reference << " (CPU % of one core; x = ratio of the chain to it)\n"
        << padded ("setting", 28) << "   chain %   floor %  x floor    zita %   x zita   IR s\n";

    juce::Array<juce::var> rows;
    // The ratios are passed in rather than computed from the shares, because the row for the
    // factory programs supplies averaged ratios.
    auto row = [&] (const juce::String& name, std::optional<double> c, std::optional<double> f,
                    std::optional<double> z, std::optional<double> xf, std::optional<double> xz,
                    std::optional<double> ir)
    {
        out << padded (name, 28) << cell (c, 2, 10) << cell (f, 2, 10) << cell (xf, 2, 9) << cell (z, 2, 10)
            << cell (xz, 2, 9) << cell (ir, 2, 7) << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("setting", name);
        setShares (*o, c, f, z);
        // The programs' row holds the mean of their own ratios, not the ratio of the means.
        o->setProperty ("x_floor", number (xf));
        o->setProperty ("x_zita", number (xz));
        o->setProperty ("response_s", number (ir));
        rows.add (juce::var (o));
    };
    // Only the chain share is required for a row. A missing floor or zita figure shows as a dash,
    // and so does its ratio.
    auto settingRow = [&] (const juce::String& slug)
    {
        const auto name = "Setting/" + slug + "/" + reference;
        const auto c = counter (name, "cpu_pct"), f = counter (name, "floor_pct"), z = counter (name, "zita_pct");
        if (c.has_value())
            row (displayName (slug), c, f, z, ratio (c, f), ratio (c, z), counter (name, "response_s"));
    };

    settingRow ("defaults");
    settingRow ("heavy");
    settingRow ("heavy_stereo");

    // The factory programs: mean shares, and the mean of each program's own ratios.
    double sum[3] {}, sumRatio[2] {}, sumIr = 0.0;
    // Each sum has its own count, because a program may lack one figure and still have the others;
    // dividing by a common count would pull the mean down.
    int counts[3] {}, ratioCounts[2] {};
    for (int p = 0; p < 64; ++p)
    {
        const auto name = programRun (p);
        const auto c = counter (name, "cpu_pct"), f = counter (name, "floor_pct"), z = counter (name, "zita_pct");
        const std::optional<double> values[3] = { c, f, z };
        for (int i = 0; i < 3; ++i)
            if (values[i].has_value())
            {
                sum[i] += *values[i];
                ++counts[i];
            }
        // Averaging ratios gives each program the same weight. With chain shares 2 and 6 against
        // zita shares 1 and 6, the ratios 2 and 1 average 1.5, while the ratio of the means would
        // be 8 / 7, about 1.14.
        if (auto xf = ratio (c, f))
        {
            sumRatio[0] += *xf;
            ++ratioCounts[0];
        }
        if (auto xz = ratio (c, z))
        {
            sumRatio[1] += *xz;
            ++ratioCounts[1];
            // The response length is summed only for programs that have a zita ratio, which is why
            // its mean is divided by ratioCounts[1]. A missing length counts as 0.
            sumIr += counter (name, "response_s").value_or (0.0);
        }
    }
    auto mean = [] (double s, int n) -> std::optional<double>
    { return n > 0 ? std::optional<double> (s / n) : std::nullopt; };
    // The count in the label is that of programs with a chain share; the other columns may average
    // fewer.
    if (counts[0] > 0)
        row ("factory programs (mean of " + juce::String (counts[0]) + ")", mean (sum[0], counts[0]),
             mean (sum[1], counts[1]), mean (sum[2], counts[2]), mean (sumRatio[0], ratioCounts[0]),
             mean (sumRatio[1], ratioCounts[1]), mean (sumIr, ratioCounts[1]));

    settingRow ("moving_microphone");
    // Set even if no row was added, so the JSON then holds an empty array rather than lacking the
    // property.
    json.setProperty ("settings", rows);
}

// One row for each factory program measured at the reference block; the others are skipped without
// a gap.
void SummaryReporter::printPrograms (std::ostream& out, juce::DynamicObject& json)
{
    juce::Array<juce::var> rows;
    for (int p = 0; p < 64; ++p)
    {
        const auto run = programRun (p);
        const auto c = counter (run, "cpu_pct");
        if (! c.has_value())
            continue;
        // The heading waits for the first row, so a table without rows prints nothing at all. The
        // other tables use the same test, which works only because each pass that prints also adds
        // to the array.
        if (rows.isEmpty())
            out << "\nFactory programs at block " << reference << "\n"
                << padded ("program", 40) << "   chain %   floor %  x floor    zita %   x zita   IR s\n";
        const auto f = counter (run, "floor_pct"), z = counter (run, "zita_pct"), ir = counter (run, "response_s");
        const auto name = juce::String (p).paddedLeft (' ', 2) + " " + FactoryPrograms::name (p);
        out << padded (name, 40) << cell (c, 2, 10) << cell (f, 2, 10) << cell (ratio (c, f), 2, 9) << cell (z, 2, 10)
            << cell (ratio (c, z), 2, 9) << cell (ir, 2, 7) << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("program", p);
        o->setProperty ("name", FactoryPrograms::name (p));
        setShares (*o, c, f, z);
        o->setProperty ("response_s", number (ir));
        rows.add (juce::var (o));
    }
    json.setProperty ("programs", rows);
}

// Prints three tables: the heavy setting over block sizes, the same setting prepared for 2048 but
// called with less, and the block times.
void SummaryReporter::printBlockSizes (std::ostream& out, juce::DynamicObject& json)
{
    juce::Array<juce::var> rows;
    for (const char* source : { "mono", "stereo" })
        for (int blockSize : { 32, 64, 128, 256, 512, 1024, 2048 })
        {
            // The mono source has no suffix in the run names: "Setting/heavy/512" against
            // "Setting/heavy_stereo/512".
            const juce::String slug = juce::String ("heavy") + (juce::String (source) == "stereo" ? "_stereo" : "");
            const auto name = "Setting/" + slug + "/" + juce::String (blockSize);
            const auto c = counter (name, "cpu_pct"), f = counter (name, "floor_pct"), z = counter (name, "zita_pct");
            if (! c.has_value())
                continue;
            if (rows.isEmpty())
                out << "\nHeavy setting against block size, mono source (the DI on both inputs) and stereo source "
                       "(independent inputs; zita runs both inputs' responses). Zita's smallest partition is 64: at "
                       "32 it runs with 64 samples of latency\n"
                    << "source  block   chain %   floor %  x floor    zita %   x zita\n";
            out << padded (source, 6) << cell (blockSize, 0, 7) << cell (c, 2, 10) << cell (f, 2, 10)
                << cell (ratio (c, f), 2, 9) << cell (z, 2, 10) << cell (ratio (c, z), 2, 9) << "\n";
            auto* o = new juce::DynamicObject();
            o->setProperty ("source", juce::String (source));
            o->setProperty ("block", blockSize);
            setShares (*o, c, f, z);
            rows.add (juce::var (o));
        }
    json.setProperty ("heavy_by_block", rows);

    // Prepared for 2048, called with less: against the chain and zita at the reference block.
    juce::Array<juce::var> calls;
    // The ordinary heavy run at the reference block, shown for comparison. It may be missing, in
    // which case the heading has a dash and the JSON a null.
    const auto steady = counter ("Setting/heavy/" + reference, "cpu_pct");
    for (const auto& [kind, what] : { std::pair<const char*, const char*> { "Shorter", "calls of 256" },
                                      std::pair<const char*, const char*> { "Varying", "calls of 2 ... 1024, mean 258" } })
    {
        // The 2048 in the name is the block size prepared for, not the size of the calls.
        const auto name = juce::String (kind) + "/heavy/2048";
        const auto c = counter (name, "cpu_pct"), f = counter (name, "floor_pct"), z = counter (name, "zita_pct");
        if (! c.has_value())
            continue;
        if (calls.isEmpty())
            out << "\nHeavy setting prepared for 2048 and called with shorter blocks (zita at " << reference
                << "; prepared for and called with " << reference << " the chain took "
                << cell (steady, 2, 0) << " % in this run)\n"
                << padded ("calls", 32) << "   chain %   floor %    zita %   x zita\n";
        out << padded (what, 32) << cell (c, 2, 10) << cell (f, 2, 10) << cell (z, 2, 10) << cell (ratio (c, z), 2, 9)
            << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("calls", juce::String (what));
        o->setProperty ("prepared", 2048);
        setShares (*o, c, f, z);
        o->setProperty ("chain_at_reference_pct", number (steady));
        calls.add (juce::var (o));
    }
    json.setProperty ("heavy_prepared_2048", calls);

    // Block times.
    juce::Array<juce::var> times;
    // The cases are not listed here: whatever has run under this prefix is printed, in the order
    // it ran.
    for (const auto& name : order)
    {
        if (! name.startsWith ("BlockTimes/"))
            continue;
        const auto slug = name.fromFirstOccurrenceOf ("/", false, false);
        if (times.isEmpty())
            out << "\nBlock times at block " << reference
                << " (the audio thread's CPU time per processBlock; x = against the median block of the same "
                   "setting with nothing switching; the best of five rounds)\n"
                << padded ("case", 24) << " median us   p99 us   max us   p99 x   max x  switch blocks\n";
        const auto median = counter (name, "median_us"), p99 = counter (name, "p99_us"), max = counter (name, "max_us");
        const auto p99x = counter (name, "p99_x"), maxx = counter (name, "max_x"), blocks = counter (name, "switch_blocks");
        out << padded (displayName (slug), 24) << cell (median, 1, 10) << cell (p99, 1, 9) << cell (max, 1, 9)
            << cell (p99x, 2, 8) << cell (maxx, 2, 8) << cell (blocks, 0, 15) << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("case", displayName (slug));
        o->setProperty ("median_us", number (median));
        o->setProperty ("p99_us", number (p99));
        o->setProperty ("max_us", number (max));
        o->setProperty ("p99_x", number (p99x));
        o->setProperty ("max_x", number (maxx));
        o->setProperty ("switch_blocks", number (blocks));
        times.add (juce::var (o));
    }
    json.setProperty ("block_times", times);
}

void SummaryReporter::printSections (std::ostream& out, juce::DynamicObject& json)
{
    juce::Array<juce::var> rows;
    for (const auto& name : order)
    {
        if (! name.startsWith ("Section/"))
            continue;
        // Takes what lies between the first and the last slash, so "Section/a/b" gives "a". The
        // last part of the name is not shown.
        const auto slug = name.fromFirstOccurrenceOf ("/", false, false).upToLastOccurrenceOf ("/", false, false);
        // For these runs "cpu_pct" is the section's own share, and the whole chain's is in
        // "chain_pct". In the other tables "cpu_pct" is the chain, so this row sets its properties
        // itself instead of calling setShares.
        const auto section = counter (name, "cpu_pct"), f = counter (name, "floor_pct"), z = counter (name, "zita_pct");
        const auto length = counter (name, "impulse_s");
        if (rows.isEmpty())
            out << "\nRoom and reverb sections against impulse length (section = the chain with it on less the "
                   "defaults, in turn; floor and zita on the section's own impulses)\n"
                << padded ("section", 32) << " impulse s  section %   floor %  x floor    zita %   x zita\n";
        out << padded (displayName (slug), 32) << cell (length, 2, 10) << cell (section, 2, 11) << cell (f, 2, 10)
            << cell (ratio (section, f), 2, 9) << cell (z, 2, 10) << cell (ratio (section, z), 2, 9) << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("section", displayName (slug));
        o->setProperty ("impulse_s", number (length));
        o->setProperty ("section_pct", number (section));
        o->setProperty ("chain_with_it_pct", number (counter (name, "chain_pct")));
        o->setProperty ("defaults_pct", number (counter (name, "defaults_pct")));
        o->setProperty ("floor_pct", number (f));
        o->setProperty ("zita_pct", number (z));
        o->setProperty ("x_floor", number (ratio (section, f)));
        o->setProperty ("x_zita", number (ratio (section, z)));
        rows.add (juce::var (o));
    }
    json.setProperty ("sections", rows);
}

// Prints the lifecycle times and then the memory figures, which come from setMemory and not from a
// run.
void SummaryReporter::printLifecycle (std::ostream& out, juce::DynamicObject& json)
{
    auto* lifecycle = new juce::DynamicObject();
    bool any = false;
    for (const auto& name : order)
    {
        if (! name.startsWith ("Lifecycle/"))
            continue;
        if (! any)
            out << "\nLifecycle (wall-clock time, mean per operation)\n";
        any = true;
        const auto& result = results[name];
        auto* o = new juce::DynamicObject();
        juce::String line = padded (name.fromFirstOccurrenceOf ("/", false, false), 40);
        // The counters come sorted by key, so "ms" precedes "switch_audio_ms" on the line.
        for (const auto& [key, value] : result.counters)
        {
            const juce::String k (key);
            // The plain "ms" counter gets no label, while "switch_audio_ms" is shown as "switch
            // audio". Each counter is printed with the unit ms, so a lifecycle benchmark should
            // report only milliseconds.
            line << (k == "ms" ? "" : "  " + k.upToLastOccurrenceOf ("_ms", false, false).replaceCharacter ('_', ' '))
                 << juce::String (value, 2).paddedLeft (' ', 9) << " ms";
            o->setProperty (juce::Identifier (key), value);
        }
        out << line << "\n";
        lifecycle->setProperty (name.fromFirstOccurrenceOf ("/", false, false), juce::var (o));
    }
    json.setProperty ("lifecycle", juce::var (lifecycle));

    auto* m = new juce::DynamicObject();
    // Zero means that no memory was measured; the JSON then gets an empty object.
    if (memory.firstMiB > 0.0)
    {
        double further = 0.0;
        for (double v : memory.furtherMiB)
            further += v;
        // The lower bound of 1 avoids a division by zero when only the first instance was
        // measured; the mean is then 0. Growth of 10, 12 and 14 MiB gives 12.
        further /= juce::jmax (1, memory.furtherMiB.size());
        juce::String list;
        for (double v : memory.furtherMiB)
            list << juce::String (v, 1) << " ";
        out << "\nResident memory (RSS deltas, /proc/self/statm; instances in the defaults, prepared at 48 kHz / "
            << reference << ")\n"
            << "  first prepared instance  " << juce::String (memory.firstMiB, 1) << " MiB\n"
            << "  each further instance    " << juce::String (further, 1) << " MiB (" << list.trim() << ")\n";
        m->setProperty ("first_instance_mib", memory.firstMiB);
        m->setProperty ("further_instance_mib", further);
        juce::Array<juce::var> each;
        for (double v : memory.furtherMiB)
            each.add (v);
        m->setProperty ("further_instances_mib", each);
    }
    json.setProperty ("memory", juce::var (m));
}

void SummaryReporter::printTargets (std::ostream& out, juce::DynamicObject& json)
{
    juce::Array<juce::var> rows;
    // Prints and records one target. With below set the figure must be strictly under the limit,
    // otherwise it may equal it. A missing figure adds no row, so a target that was not measured
    // counts neither as met nor as missed.
    auto target = [&] (const juce::String& what, std::optional<double> figure, const juce::String& unit,
                       double limit, bool below, const juce::String& note)
    {
        if (! figure.has_value())
            return;
        // The comparison uses the unrounded figure, while the table shows two decimals: 2.004
        // against a limit of 2.0 prints as 2.00 and is still MISSED.
        const bool met = below ? *figure < limit : *figure <= limit;
        if (rows.isEmpty())
            out << "\nTargets\n";
        out << "  " << padded (what, 58) << cell (figure, 2, 8) << " " << padded (unit, 2)
            << (below ? " <  " : " <= ") << cell (limit, 2, 5) << "  " << (met ? "met   " : "MISSED") << "  "
            << note << "\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("target", what);
        o->setProperty ("figure", *figure);
        o->setProperty ("limit", limit);
        o->setProperty ("met", met);
        if (note.isNotEmpty())
            o->setProperty ("note", note);
        rows.add (juce::var (o));
    };

    const auto at = [this] (const juce::String& slug, const char* key)
    { return counter ("Setting/" + slug + "/" + reference, key); };

    target ("heavy setting / its zita figure", ratio (at ("heavy", "cpu_pct"), at ("heavy", "zita_pct")), "x", 2.0,
            false, {});
    target ("heavy setting, stereo source / its zita figure",
            ratio (at ("heavy_stereo", "cpu_pct"), at ("heavy_stereo", "zita_pct")), "x", 1.5, false, {});
    for (const char* slug : { "heavy", "heavy_stereo" })
        for (int blockSize : { 64, 128, 256, 512, 1024, 2048 })
        {
            // The block at the reference size is judged here against 2.0 as well, in addition to
            // its own targets above.
            const auto name = juce::String ("Setting/") + slug + "/" + juce::String (blockSize);
            target (juce::String (slug).replaceCharacter ('_', ' ') + " at block " + juce::String (blockSize)
                        + " / its zita figure",
                    ratio (counter (name, "cpu_pct"), counter (name, "zita_pct")), "x", 2.0, false, {});
        }
    // "max_x" is already the ratio to the median block, so it is compared with the limit directly.
    for (const auto& name : order)
        if (name.startsWith ("BlockTimes/"))
            target ("slowest block / median block: " + displayName (name.fromFirstOccurrenceOf ("/", false, false)),
                    counter (name, "max_x"), "x", 3.0, false, {});
    target ("defaults / their zita figure", ratio (at ("defaults", "cpu_pct"), at ("defaults", "zita_pct")), "x",
            1.0, false, {});

    std::optional<double> worst;
    int worstProgram = -1, above = 0, measured = 0;
    for (int p = 0; p < 64; ++p)
    {
        const auto name = programRun (p);
        if (auto x = ratio (counter (name, "cpu_pct"), counter (name, "zita_pct")))
        {
            ++measured;
            // Strictly above, to agree with the target below, which a ratio of exactly 2.0 still
            // meets.
            above += *x > 2.0 ? 1 : 0;
            // On equal ratios the lower program number is kept, since only a larger one replaces
            // it.
            if (! worst.has_value() || *x > *worst)
            {
                worst = *x;
                worstProgram = p;
            }
        }
    }
    if (worst.has_value())
        target ("worst factory program / its own zita figure", worst, "x", 2.0, false,
                "program " + juce::String (worstProgram) + "; " + juce::String (above) + " of "
                    + juce::String (measured) + " above 2.0");

    // At the defaults every section is off and the studio passes the guitar
    // through: beyond guitar A's convolution the chain does only that, its
    // input and output stages and the histories that keep switching click-free.
    const auto chainDefaults = at ("defaults", "cpu_pct"), floorDefaults = at ("defaults", "floor_pct");
    // The floor is the divisor, so it has to be positive. A chain share of 2.01 over a floor of
    // 2.00 gives 0.5 %, which meets the target; a chain measured below its floor gives a negative
    // figure, which meets it too.
    if (chainDefaults.has_value() && floorDefaults.has_value() && *floorDefaults > 0.0)
        target ("defaults beyond their convolution: off sections, pass-through, in/out (defaults - floor)", 
                100.0 * (*chainDefaults - *floorDefaults) / *floorDefaults, "%", 1.0, true, "of the defaults' floor");

    json.setProperty ("targets", rows);
}

// Compares each remaining benchmark with the reference whose name is most like its own. These
// ratios go to the text only; the times behind them are in the JSON under "runs".
void SummaryReporter::printReferenceRatios (std::ostream& out)
{
    bool any = false;
    for (const auto& name : order)
    {
        if (isSummaryRun (name) || name.contains ("Reference"))
            continue;
        // Points into the order list, which must not change while the pointer is in use.
        const juce::String* best = nullptr;
        int bestCommon = -1;
        for (const auto& candidate : order)
        {
            if (! candidate.contains ("Reference") || isSummaryRun (candidate))
                continue;
            // Counts equal leading characters. SlotGuitarSteady shares 10 with
            // SlotGuitarReferencePlainConvolution but only 4 with
            // SlotSpaceReferencePlainConvolution, so the guitar reference is chosen.
            int common = 0;
            while (common < name.length() && common < candidate.length() && name[common] == candidate[common])
                ++common;
            // As bestCommon starts at -1, a reference that shares no character still qualifies
            // when there is no better one. Of equally good ones the first to have run is used.
            if (common > bestCommon)
            {
                best = &candidate;
                bestCommon = common;
            }
        }
        // Without a reference, or with one whose time is zero, there is nothing to divide by and
        // the benchmark gets no line.
        if (best == nullptr || results[*best].realSeconds <= 0.0)
            continue;
        if (! any)
            out << "\nOther benchmarks: ratio to the reference of the same run (real time)\n";
        any = true;
        out << "  " << name << " / " << *best << " = "
            << juce::String (results[name].realSeconds / results[*best].realSeconds, 3) << "\n";
    }
}

} // namespace corvantis
