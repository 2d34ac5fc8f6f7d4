// corvantis-render: renders a guitar recording through Corvantis to a WAV file.
// See --help. Errors print one line on stderr and exit non-zero; the output
// file is only created once the render has succeeded.

#include "ClipCheck.h"
#include "DemoPerformance.h"
#include "InputTake.h"
#include "ParameterText.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include "processor/Processor.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvantis
{

namespace
{
    // The demo performance plays through a program that shows the product: two
    // guitars, a spaced pair of microphones (the widest image of the factory
    // programs) and a studio room.
    constexpr int demoProgram = 22;

    // Hand-written text: a change to an option, a default or the number of programs has to be made
    // here as well.
    const char* const usage =
        "usage: corvantis-render [options] [input.wav|input.aif]\n"
        "       corvantis-render [options] input... --output-dir DIR\n"
        "Renders a guitar recording (WAV or AIFF, mono or stereo) through Corvantis.\n"
        "With no input it renders a built-in demo performance.\n"
        "\n"
        "  -o, --output FILE       output WAV (default: <input>-corvantis.wav, or corvantis-demo.wav)\n"
        "      --output-dir DIR    render every input given into DIR as <input>-corvantis.wav, in parallel\n"
        "                          (DIR is created if need be); a file that fails is reported and skipped\n"
        "                          (exit status 1)\n"
        "      --demo              render the built-in demo performance\n"
        "  -p, --program N|NAME    start from factory program N (0-63) or the program of that name\n"
        "                          (any case and spacing)\n"
        "      --preset FILE       start from a .brakmoor preset file (applied before --program)\n"
        "      --guitar-a FILE     load a WAV impulse into guitar slot A, as the editor's import does\n"
        "      --guitar-b FILE     the same for guitar slot B, and turn dual guitars on\n"
        "  -s, --set ID=VALUE      set a parameter in its own units, e.g. input=-3, a choice by number or\n"
        "                          text (mic=U87), a switch on or off (reverbOn=on); repeatable\n"
        "      --block N           block size in samples (default 512)\n"
        "      --tail / --no-tail  render the effect tail after the input ends (default: --tail)\n"
        "      --mono              write a mono file (default: stereo)\n"
        "      --float             write 32-bit float samples (default: 24-bit integer)\n"
        "      --vst3 BUNDLE       render through a built Corvantis.vst3 bundle instead of in-process\n"
        "      --list-programs     print the factory programs and exit\n"
        "      --list-parameters   print the parameter IDs, ranges, units, defaults and choices and exit\n"
        "  -q, --quiet             no progress bar\n"
        "  -h, --help              this text\n";

    void listPrograms()
    {
        // The position in this list is the program number, the same index that job.program holds.
        const auto names = BrakmoorProcessor::factoryPresets();
        for (int i = 0; i < names.size(); ++i)
            std::cout << juce::String (i).paddedLeft (' ', 2) << "  " << names[i] << "\n";
    }

    // Needs a reference that no preset, program or setting has touched, because describe shows a
    // choice's current index as its default. Parameters that are not ranged have no units or range
    // to describe and are skipped.
    void listParameters (const BrakmoorProcessor& reference)
    {
        for (auto* parameter : reference.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                std::cout << ParameterText::describe (*p) << "\n";
    }

    // Gives each render an instance of its own, so parallel renders do not share a processor. An
    // empty bundle path means in-process.
    std::unique_ptr<juce::AudioProcessor> makeProcessor (const RenderOptions& o)
    {
        if (o.bundle == juce::File())
            return std::make_unique<BrakmoorProcessor>();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, o.bundle.getFullPathName());
        if (found.isEmpty())
            renderFail ("no VST3 plug-in found in " + o.bundle.getFullPathName());
        juce::String error;
        // The rate and block size here are only starting values: RenderJob::run sets the real ones
        // before it prepares the processor. If the bundle holds several plug-ins, the first one
        // found is used.
        auto instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
        if (instance == nullptr)
            renderFail ("cannot load " + o.bundle.getFullPathName() + ": " + error);
        return instance;
    }

    // The output gain the render ends with: a --set, else the preset's unless a
    // program reset it, else the default.
    float finalOutputDb (const BrakmoorProcessor& reference, const RenderJob& job)
    {
        const auto& parameters = reference.getParameters();
        // The processor has to keep a parameter with the ID "output"; the pointer is used
        // directly.
        auto* output = reference.parameters.getParameter ("output");
        // After importGuitars the program is -1 and the reference already holds its effect, so the
        // current value is the right start in that case too.
        float value = output->convertFrom0to1 (job.program >= 0 ? output->getDefaultValue() : output->getValue());
        // The last matching setting wins, as it does when RenderJob::run applies them in order. An
        // index out of range gives a null pointer from the JUCE array and is passed over.
        for (const auto& [index, normalised] : job.settings)
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]); p != nullptr && p->getParameterID() == "output")
                value = p->convertFrom0to1 (normalised);
        return value;
    }

    // The plus sign is written out so that a peak above full scale stands out: 1.5 gives "+1.50
    // dBFS".
    juce::String decibels (float db)
    {
        return (db >= 0.0f ? "+" : "") + juce::String (db, 2) + " dBFS";
    }

    // Expects 0 to 1; beyond that one of the two string lengths would go negative. At 0.5 the bar
    // has 20 marks, 20 spaces and reads 50%. The carriage return redraws the same line, so the
    // caller must end it with a newline.
    void showProgress (double fraction)
    {
        const int width = 40;
        const int filled = (int) (fraction * width);
        std::cerr << "\rRendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
    }

    // What one render says: the "Wrote" line for stdout, warnings for stderr.
    struct Report
    {
        // Text is collected here instead of printed, because renderFile may run on a worker
        // thread; the caller prints it from one thread.
        juce::String out, err;
        bool showedProgress = false;
    };

    // Reads the take (none: the demo performance), renders it with the job and
    // writes the output through a temporary file. Throws RenderFailure.
    Report renderFile (const RenderOptions& o, const RenderJob& job, const BrakmoorProcessor& reference,
                       const juce::File& inputFile, const juce::File& output,
                       const std::function<void (double)>& progress, double progressFromSeconds)
    {
        // An empty input file is the mark for the demo performance.
        const bool demo = inputFile == juce::File();
        double rate = 48000.0;
        InputTake take;
        if (demo)
            take.audio = DemoPerformance::render (rate);
        else
            take = InputTake::read (inputFile);
        // The render runs at the take's own rate and the file is written at that rate; nothing is
        // resampled. The demo stays at 48 kHz.
        if (! demo)
            rate = take.sampleRate;
        const auto& input = take.audio;

        // The checks on the output come before the render, so a bad path fails at once and not
        // after minutes of work.
        if (output.isDirectory())
            renderFail ("the output is a folder: " + output.getFullPathName());
        // Nothing may overwrite the take being rendered, whatever path names it.
        for (const auto& [source, what] : { std::pair (inputFile, "input"), std::pair (o.preset, "preset"),
                                            std::pair (o.guitar[0], "guitar A"), std::pair (o.guitar[1], "guitar B") })
            if (source != juce::File() && isSameFile (source, output))
                renderFail ("the output " + output.getFullPathName() + " is the " + what + " file; choose another output with -o");
        if (! output.getParentDirectory().isDirectory())
            renderFail ("the output folder does not exist: " + output.getParentDirectory().getFullPathName());

        // Rendered into a temporary file beside the target, moved over it at the end.
        juce::TemporaryFile temporary (output);
        {
            // Tries out writing to the folder before the long render starts. It writes no data and
            // closes at the end of the block, so the real stream opened later on the same file
            // starts at its beginning.
            juce::FileOutputStream probe (temporary.getFile());
            if (probe.failedToOpen())
                renderFail ("cannot write to " + output.getFullPathName());
        }

        Report report;
        // For example, a 48 kHz header promising 480000 frames over 240000 real ones reports 10.00
        // s against 5.00 s. The warning travels in the report, so it is shown only if the render
        // succeeds.
        if (take.isCutShort())
            report.err << "corvantis-render: warning: " << inputFile.getFileName() << " is cut short: its header promises "
                       << juce::String ((double) take.promisedFrames / rate, 2) << " s, the file holds "
                       << juce::String (input.getNumSamples() / rate, 2) << " s; rendering what it holds\n";

        auto processor = makeProcessor (o);
        // Short inputs get no bar: with a threshold of 5 seconds at 48 kHz, the input needs more
        // than 240000 samples. Otherwise the job receives an empty function, which it tests for
        // before calling.
        report.showedProgress = progress != nullptr && input.getNumSamples() > (int) (progressFromSeconds * rate);
        juce::AudioBuffer<float> rendered;
        juce::String error;
        if (! job.run (*processor, input, rate, rendered, error, report.showedProgress ? progress : std::function<void (double)>()))
            renderFail (error);
        // This is the smart pointer's reset: it destroys the plug-in instance, which is no longer
        // needed for measuring and writing.
        processor.reset();

        // Integer samples cannot hold anything beyond full scale: the file is
        // still written, as a DAW's bounce would be, but never without saying so.
        const auto clipping = o.floatOutput ? ClipCheck {} : ClipCheck::measure (rendered);

        {
            // The block closes the file before it is moved over the target.
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (stream->failedToOpen())
                renderFail ("cannot write to " + output.getFullPathName());
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), rate, (unsigned) rendered.getNumChannels(), o.floatOutput ? 32 : 24, {}, 0));
            if (writer == nullptr)
                renderFail ("cannot write a WAV file at " + juce::String (rate) + " Hz");
            // Once created, the writer owns the stream and deletes it, so the smart pointer must
            // let go. When no writer was created, the failure above leaves with the stream still
            // owned here, and it is closed.
            stream.release();
            // The explicit flush brings out a write error, such as a full disk, while the target
            // is still untouched.
            if (! writer->writeFromAudioSampleBuffer (rendered, 0, rendered.getNumSamples()) || ! writer->flush())
                renderFail ("cannot write to " + output.getFullPathName());
        }

        // The first step that changes the target: after any earlier failure, an existing file of
        // that name is still as it was.
        if (! temporary.overwriteTargetFileWithTemporary())
            renderFail ("cannot write to " + output.getFullPathName());

        report.out << "Wrote " << output.getFullPathName() << " (" << juce::String (rendered.getNumSamples() / rate, 2)
                   << " s, " << rendered.getNumChannels() << (rendered.getNumChannels() == 1 ? " channel, " : " channels, ")
                   << juce::String ((int) rate) << " Hz, " << (o.floatOutput ? "32-bit float" : "24-bit");
        // A float render leaves the clip check at its defaults, so neither this note nor the
        // warning below appears.
        if (clipping.clippedSamples > 0)
            report.out << ", " << juce::String (clipping.clippedSamples) << " samples clipped";
        if (take.isCutShort())
            report.out << ", from a cut-short input";
        report.out << ")\n";

        if (clipping.clippedSamples > 0)
        {
            // Takes the peak to follow the output gain dB for dB, with 0.1 dB to spare, and rounds
            // down to a tenth so that rounding never eats the margin. With the output at 0 dB and
            // a true peak of +2.34 dBFS: 0 - 2.34 - 0.1 = -2.44, which becomes -2.5.
            const float suggestion = std::floor ((finalOutputDb (reference, job) - clipping.truePeakDb - 0.1f) * 10.0f) / 10.0f;
            report.err << "corvantis-render: warning: " << juce::String (clipping.clippedSamples) << " samples clipped in the 24-bit file"
                       << " (sample peak " << decibels (clipping.samplePeakDb) << ", true peak " << decibels (clipping.truePeakDb)
                       << "); render with --float, or lower the output";
            // With the output at -20 dB and a peak of +5 dBFS the suggestion would be about -25.1,
            // below what the parameter allows, so the text points to the input as well.
            if (suggestion >= -24.0f)
                report.err << ", e.g. --set output=" << juce::String (suggestion, 1) << "\n";
            else
                report.err << " and the input (output alone goes down to -24 dB only)\n";
        }
        return report;
    }

    // Renders every input of the batch to the output folder with the same job,
    // in parallel (one render at a time through a hosted bundle), with one
    // progress bar for all. A file that fails is reported by name and skipped.
    int renderBatch (const RenderOptions& o, const RenderJob& job, const BrakmoorProcessor& reference)
    {
        // Trouble with the folder ends the whole batch by exception, unlike trouble with a single
        // file, which is recorded below.
        if (o.outputDir.existsAsFile())
            renderFail ("the output folder is a file: " + o.outputDir.getFullPathName());
        if (! o.outputDir.isDirectory())
            if (const auto made = o.outputDir.createDirectory(); made.failed())
                renderFail ("cannot create the output folder " + o.outputDir.getFullPathName() + ": " + made.getErrorMessage());

        const int count = o.inputs.size();
        std::vector<juce::File> outputs;
        std::vector<juce::String> refusals ((size_t) count);
        // Outputs are named by file name alone, so a/riff.wav and b/riff.aif both lead to
        // riff-corvantis.wav. The first is rendered and the later one refused, which also keeps
        // two workers from writing the same target.
        for (int i = 0; i < count; ++i)
        {
            outputs.push_back (o.outputDir.getChildFile (o.inputs[i].getFileNameWithoutExtension() + "-corvantis.wav"));
            for (int k = 0; k < i; ++k)
                if (outputs[(size_t) k] == outputs[(size_t) i])
                    refusals[(size_t) i] = "its output would be the same file as that of " + o.inputs[k].getFullPathName();
        }

        // Progress in shares of the batch's bytes, the best measure of work before reading.
        std::vector<double> weights;
        double totalWeight = 0.0;
        for (const auto& file : o.inputs)
        {
            // An empty or missing file still weighs 1, which keeps the total above zero for the
            // division in the bar.
            weights.push_back ((double) std::max<juce::int64> (1, file.getSize()));
            totalWeight += weights.back();
        }
        // Each file's progress is written by the thread that renders it and read by the reporting
        // thread without a lock. The values are set to zero by hand because, before C++20, new
        // leaves them unset.
        std::unique_ptr<std::atomic<double>[]> fractions (new std::atomic<double>[(size_t) count]);
        for (int i = 0; i < count; ++i)
            fractions[(size_t) i] = 0.0;

        // Results arrive in the order they finish, so each one carries the index of its input.
        struct Finished
        {
            int index;
            bool ok;
            Report report;
            juce::String error;
        };
        // Guards only the list of finished results; the counters are atomic.
        std::mutex finishedLock;
        std::vector<Finished> finished;
        std::atomic<int> next { 0 }, done { 0 };

        // Takes one file from start to result and returns false when none is left. Both the
        // single-threaded loop and the workers run it.
        auto renderNext = [&]
        {
            // The atomic increment gives each index to one thread only. The counter runs past
            // count as the threads find out: 3 files on 2 threads leave it at 5.
            const int i = next++;
            if (i >= count)
                return false;
            // A refused file starts with its error already set, skips the render and is reported
            // like any other failure.
            Finished f { i, false, {}, refusals[(size_t) i] };
            if (f.error.isEmpty())
            {
                // The failure has to be caught here, since an exception that leaves a worker
                // thread's function ends the program.
                try
                {
                    f.report = renderFile (o, job, reference, o.inputs[i], outputs[(size_t) i],
                                           [&fractions, i] (double x) { fractions[(size_t) i] = x; }, 0.0);
                    f.ok = true;
                }
                catch (const RenderFailure& failure)
                {
                    f.error = failure.message;
                }
            }
            // Failed and refused files count as complete too, so the bar still reaches its end.
            fractions[(size_t) i] = 1.0;
            {
                const std::lock_guard<std::mutex> lock (finishedLock);
                finished.push_back (std::move (f));
            }
            ++done;
            return true;
        };

        const bool showBar = ! o.quiet && isatty (2);
        int failures = 0, printed = 0;
        // Called only from the thread that runs renderBatch, so printed and failures need no lock
        // and lines from different files do not mix.
        auto report = [&]
        {
            // Weighted by file size: with a 30 MB file done and a 10 MB file halfway, the share is
            // 35 of 40, or 26 of the 30 marks.
            double share = 0.0;
            for (int i = 0; i < count; ++i)
                share += weights[(size_t) i] * fractions[(size_t) i].load();

            std::vector<Finished> ready;
            {
                // The lock is held only for the swap, so slow printing does not hold up the
                // workers.
                const std::lock_guard<std::mutex> lock (finishedLock);
                ready.swap (finished);
            }
            // Blanks the bar before messages are printed over it; the bar takes 55 characters at a
            // count such as 12/100.
            if (showBar && ! ready.empty())
                std::cerr << "\r" << std::string (60, ' ') << "\r";
            for (const auto& f : ready)
            {
                ++printed;
                if (f.ok)
                {
                    // Puts the file name into each warning. It relies on the exact prefix that
                    // renderFile writes, so change the two together.
                    std::cerr << f.report.err.replace ("corvantis-render: warning: ",
                                                       "corvantis-render: " + o.inputs[f.index].getFileName() + ": warning: ");
                    std::cout << f.report.out << std::flush;
                }
                else
                {
                    ++failures;
                    std::cerr << "corvantis-render: " << o.inputs[f.index].getFullPathName() << ": " << f.error << std::endl;
                }
            }
            if (showBar)
                std::cerr << "\rRendering " << printed << "/" << count << " files [" << std::string ((size_t) (share / totalWeight * 30.0), '#')
                          << std::string ((size_t) (30 - (int) (share / totalWeight * 30.0)), ' ') << "]" << std::flush;
        };

        // A hosted bundle is driven from the message thread; in-process renders
        // run on worker threads while this one serves the plug-ins' messages.
        const int threads = o.bundle != juce::File() ? 1 : juce::jlimit (1, count, (int) std::thread::hardware_concurrency());
        // Also taken for a single file, or when the number of cores is unknown and reported as 0.
        // Rendering then occupies this thread, so the bar moves only between files.
        if (threads == 1)
        {
            while (renderNext())
                report();
        }
        else
        {
            // More threads than files are not started: 3 files on 8 cores get 3 workers.
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back ([&] { while (renderNext()) {} });
            while (done.load() < count)
            {
                // Handles messages for up to 50 ms at a time, which also sets how often the bar is
                // redrawn.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                report();
            }
            // The workers use this function's locals by reference, and destroying a thread that
            // was not joined ends the program.
            for (auto& w : workers)
                w.join();
        }
        // Prints whatever finished after the last report in the loop, so the totals below are
        // complete.
        report();
        if (showBar)
            std::cerr << "\n";

        std::cout << "Rendered " << (count - failures) << " of " << count << " files into " << o.outputDir.getFullPathName() << std::endl;
        // One failed file is enough for exit status 1, even though the others were written.
        if (failures > 0)
        {
            std::cerr << "corvantis-render: " << failures << (failures == 1 ? " file" : " files") << " failed" << std::endl;
            return 1;
        }
        return 0;
    }

    // Custom guitar impulses go in through the processor's own import, after
    // the preset and the program (a program switches custom impulses off) and
    // before the --set values. The job then starts from that state, which a
    // hosted bundle takes as well.
    void importGuitars (const RenderOptions& o, BrakmoorProcessor& reference, RenderJob& job)
    {
        // Without custom impulses the job stays as it is, and the rendering processor applies the
        // preset and the program itself.
        if (o.guitar[0] == juce::File() && o.guitar[1] == juce::File())
            return;
        if (job.program >= 0)
            reference.setCurrentProgram (job.program);
        for (int slot : { 0, 1 })
        {
            const auto& file = o.guitar[slot];
            if (file == juce::File())
                continue;
            const juce::String option (slot == 0 ? "--guitar-a " : "--guitar-b ");
            if (! file.existsAsFile())
                renderFail (option + "impulse file not found: " + file.getFullPathName());
            juce::String error;
            if (! reference.importIR (file, error, slot))
                renderFail (option + file.getFileName() + ": " + error);
            // Done before the state is captured below, so the switch to dual guitars becomes part
            // of it.
            if (slot == 1)
                reference.setParam (reference.typedParameters().dualGuitars, 1.0f);
        }
        // The captured state replaces the preset's, as it now holds preset, program and impulses
        // together. The settings stay in the job and go on top of it in RenderJob::run.
        job.presetState.reset();
        reference.getStateInformation (job.presetState);
        // Left in place, the program would be chosen again after the state is loaded and would
        // switch the imported impulses off.
        job.program = -1;
    }

    int run (const juce::StringArray& args)
    {
        // Answered before the options are parsed, so help appears even beside arguments that would
        // be refused.
        if (args.contains ("-h") || args.contains ("--help"))
        {
            std::cout << usage;
            return 0;
        }

        const auto o = RenderOptions::parse (args, juce::File::getCurrentWorkingDirectory());
        // Never rendered through: it serves for listing, for checking the preset and for importing
        // impulses. The renders receive it as const, so the workers of a batch can share it.
        BrakmoorProcessor reference;
        if (args.contains ("--list-programs"))
        {
            listPrograms();
            return 0;
        }
        if (args.contains ("--list-parameters"))
        {
            listParameters (reference);
            return 0;
        }

        RenderJob job;
        job.blockSize = o.blockSize;
        job.renderTail = o.tail;
        job.monoOutput = o.mono;
        // Without the option the program stays at -1, which RenderJob takes as none.
        if (o.program.isNotEmpty())
            job.program = RenderOptions::programIndex (o.program);
        if (o.preset != juce::File())
        {
            juce::String error;
            if (! o.preset.existsAsFile())
                renderFail ("preset file not found: " + o.preset.getFullPathName());
            // Loading into the reference checks the file before any render begins and gives
            // finalOutputDb the preset's values. The render itself gets the file's bytes as its
            // state block.
            if (! reference.loadPreset (o.preset, error))
                renderFail (o.preset.getFileName() + ": " + error);
            o.preset.loadFileAsData (job.presetState);
        }

        o.addSettings (reference, job);

        const bool demo = o.demo || o.inputs.isEmpty();
        if (demo && ! o.inputs.isEmpty())
            renderFail ("give either an input file or --demo, not both");
        // Remembered in a variable because importGuitars may set job.program back to -1 before the
        // message is printed.
        const bool demoProgramChosen = demo && job.program < 0 && o.preset == juce::File();
        if (demoProgramChosen)
            job.program = demoProgram;
        // Comes after the demo's program is set, so that imported impulses land on top of that
        // program.
        importGuitars (o, reference, job);
        if (demoProgramChosen)
            std::cout << "Rendering the demo performance through program " << demoProgram << ", \""
                      << BrakmoorProcessor::factoryPresets()[demoProgram] << "\" (choose another with --program)" << std::endl;

        if (o.isBatch())
            return renderBatch (o, job, reference);

        auto output = o.output;
        // The default for riff.aif is riff-corvantis.wav in the same folder; the demo goes to the
        // current folder.
        if (output == juce::File())
            output = demo ? juce::File::getCurrentWorkingDirectory().getChildFile ("corvantis-demo.wav")
                          : o.input.getSiblingFile (o.input.getFileNameWithoutExtension() + "-corvantis.wav");

        // The bar is drawn only when stderr is a terminal, so a redirected log does not fill up
        // with redraws.
        const bool progress = ! o.quiet && isatty (2);
        const auto report = renderFile (o, job, reference, demo ? juce::File() : o.input, output,
                                        progress ? showProgress : std::function<void (double)>(), 5.0);
        // Ends the bar's line so that the warnings start on a fresh one.
        if (report.showedProgress)
            std::cerr << "\n";
        std::cerr << report.err;
        std::cout << report.out << std::flush;
        return 0;
    }
}

} // namespace corvantis

using namespace corvantis;

// A RenderFailure from a single render is not caught in run; it passes out to runCommandLine.
int main (int argc, char** argv)
{
    return runCommandLine ("corvantis-render", argc, argv, run);
}
