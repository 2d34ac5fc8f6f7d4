// corvantis-render: renders a guitar recording through Corvantis to a WAV file.
// See --help. Errors print one line on stderr and exit non-zero; the output
// file is only created once the render has succeeded.

#include "ClipCheck.h"
#include "DemoPerformance.h"
#include "RenderJob.h"

#include "processor/Processor.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    const char* const usage =
        "usage: corvantis-render [options] [input.wav|input.aif]\n"
        "Renders a guitar recording (WAV or AIFF, mono or stereo) through Corvantis.\n"
        "With no input it renders a built-in demo performance.\n"
        "\n"
        "  -o, --output FILE       output WAV (default: <input>-corvantis.wav, or corvantis-demo.wav)\n"
        "      --demo              render the built-in demo performance\n"
        "  -p, --program N|NAME    start from factory program N (0-63) or the program of that name\n"
        "      --preset FILE       start from a .brakmoor preset file (applied before --program)\n"
        "  -s, --set ID=VALUE      set a parameter in its own units, e.g. input=-3 or reverbOn=1 (repeatable)\n"
        "      --block N           block size in samples (default 512)\n"
        "      --tail / --no-tail  render the effect tail after the input ends (default: --tail)\n"
        "      --mono              write a mono file (default: stereo)\n"
        "      --float             write 32-bit float samples (default: 24-bit integer)\n"
        "      --vst3 BUNDLE       render through a built Corvantis.vst3 bundle instead of in-process\n"
        "      --list-programs     print the factory programs and exit\n"
        "      --list-parameters   print the parameter IDs, ranges and defaults and exit\n"
        "  -q, --quiet             no progress bar\n"
        "  -h, --help              this text\n";

    struct Failure
    {
        juce::String message;
        int code;
    };

    [[noreturn]] void fail (const juce::String& message, int code = 1) { throw Failure { message, code }; }

    struct Options
    {
        juce::File input, output, preset, bundle;
        bool demo = false, tail = true, mono = false, floatOutput = false, quiet = false;
        juce::String program;
        juce::StringArray settings;
        int blockSize = 512;
    };

    juce::String needValue (const juce::StringArray& args, int& i)
    {
        if (i + 1 >= args.size())
            fail ("option " + args[i] + " needs a value");
        return args[++i];
    }

    bool parseNumber (const juce::String& text, double& value)
    {
        const auto s = text.trim().toStdString();
        if (s.empty())
            return false;
        char* end = nullptr;
        value = std::strtod (s.c_str(), &end);
        return end != nullptr && *end == 0 && std::isfinite (value);
    }

    Options parse (const juce::StringArray& args)
    {
        Options o;
        auto cwd = juce::File::getCurrentWorkingDirectory();
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            if (a == "-o" || a == "--output")            o.output = cwd.getChildFile (needValue (args, i));
            else if (a == "--demo")                      o.demo = true;
            else if (a == "-p" || a == "--program")      o.program = needValue (args, i);
            else if (a == "--preset")                    o.preset = cwd.getChildFile (needValue (args, i));
            else if (a == "-s" || a == "--set")          o.settings.add (needValue (args, i));
            else if (a == "--block")
            {
                double v = 0;
                const auto text = needValue (args, i);
                if (! parseNumber (text, v) || v != std::floor (v) || v < 16 || v > 8192)
                    fail ("--block must be a whole number from 16 to 8192, not \"" + text + "\"");
                o.blockSize = (int) v;
            }
            else if (a == "--tail")                      o.tail = true;
            else if (a == "--no-tail")                   o.tail = false;
            else if (a == "--mono")                      o.mono = true;
            else if (a == "--float")                     o.floatOutput = true;
            else if (a == "--vst3")                      o.bundle = cwd.getChildFile (needValue (args, i));
            else if (a == "-q" || a == "--quiet")        o.quiet = true;
            else if (a == "--list-programs" || a == "--list-parameters") {}
            else if (a.startsWith ("-") && a.length() > 1) fail ("unknown option " + a + " (see --help)");
            else if (o.input != juce::File())            fail ("only one input file can be given");
            else                                         o.input = cwd.getChildFile (a);
        }
        return o;
    }

    int programIndex (const juce::String& text)
    {
        const auto names = BrakmoorProcessor::factoryPresets();
        double v = 0;
        if (parseNumber (text, v))
        {
            if (v != std::floor (v) || v < 0 || v >= names.size())
                fail ("no factory program " + text + " (programs are 0 to " + juce::String (names.size() - 1) + ")");
            return (int) v;
        }
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == text)
                return i;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].equalsIgnoreCase (text))
                return i;
        fail ("no factory program named \"" + text + "\" (see --list-programs)");
    }

    void addSettings (const Options& o, const BrakmoorProcessor& reference, RenderJob& job)
    {
        const auto& parameters = reference.getParameters();
        for (const auto& setting : o.settings)
        {
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false);
            if (! setting.contains ("=") || id.isEmpty())
                fail ("--set needs ID=VALUE, not \"" + setting + "\"");

            int index = -1;
            for (int i = 0; i < parameters.size(); ++i)
                if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); p != nullptr && p->getParameterID() == id)
                    index = i;
            if (index < 0)
                fail ("unknown parameter ID \"" + id + "\" (see --list-parameters)");

            double value = 0;
            if (! parseNumber (valueText, value))
                fail ("the value of " + id + " is not a number: \"" + valueText + "\"");

            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
            const auto& range = p->getNormalisableRange();
            if (value < range.start || value > range.end)
                fail ("the value of " + id + " must lie from " + juce::String (range.start) + " to "
                      + juce::String (range.end));
            job.settings.add ({ index, p->convertTo0to1 ((float) value) });
        }
    }

    void listPrograms()
    {
        const auto names = BrakmoorProcessor::factoryPresets();
        for (int i = 0; i < names.size(); ++i)
            std::cout << juce::String (i).paddedLeft (' ', 2) << "  " << names[i] << "\n";
    }

    void listParameters (const BrakmoorProcessor& reference)
    {
        for (auto* parameter : reference.getParameters())
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (p == nullptr)
                continue;
            const auto& r = p->getNormalisableRange();
            juce::String line = p->getParameterID().paddedRight (' ', 14) + p->getName (100).paddedRight (' ', 32);
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            {
                line << "choice, default " << juce::String (choice->getIndex()) << ": ";
                for (int i = 0; i < choice->choices.size(); ++i)
                    line << (i > 0 ? ", " : "") << i << " " << choice->choices[i].quoted();
            }
            else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
                line << "switch 0/1, default " << (p->getValue() > 0.5f ? "1" : "0");
            else
                line << juce::String (r.start) << " to " << juce::String (r.end) << ", default "
                     << juce::String (p->convertFrom0to1 (p->getDefaultValue()));
            std::cout << line << "\n";
        }
    }

    juce::AudioBuffer<float> readInput (const juce::File& file, double& rate)
    {
        if (! file.existsAsFile())
            fail ("input file not found: " + file.getFullPathName());

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            fail ("cannot read " + file.getFullPathName() + " as a WAV or AIFF file");
        if (reader->numChannels < 1 || reader->numChannels > 2)
            fail ("the input must be mono or stereo, not " + juce::String (reader->numChannels) + " channels");
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
            fail ("unsupported sample rate " + juce::String (reader->sampleRate) + " Hz (8 to 384 kHz)");
        if (reader->lengthInSamples < 1 || reader->lengthInSamples > (juce::int64) reader->sampleRate * 3600)
            fail ("the input must be between one sample and one hour long");

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
            fail ("cannot read the samples of " + file.getFullPathName());
        rate = reader->sampleRate;
        return audio;
    }

    std::unique_ptr<juce::AudioProcessor> makeProcessor (const Options& o)
    {
        if (o.bundle == juce::File())
            return std::make_unique<BrakmoorProcessor>();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, o.bundle.getFullPathName());
        if (found.isEmpty())
            fail ("no VST3 plug-in found in " + o.bundle.getFullPathName());
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
        if (instance == nullptr)
            fail ("cannot load " + o.bundle.getFullPathName() + ": " + error);
        return instance;
    }

    // The output gain the render ends with: a --set, else the preset's unless a
    // program reset it, else the default.
    float finalOutputDb (const BrakmoorProcessor& reference, const RenderJob& job)
    {
        const auto& parameters = reference.getParameters();
        auto* output = reference.parameters.getParameter ("output");
        float value = output->convertFrom0to1 (job.program >= 0 ? output->getDefaultValue() : output->getValue());
        for (const auto& [index, normalised] : job.settings)
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]); p != nullptr && p->getParameterID() == "output")
                value = p->convertFrom0to1 (normalised);
        return value;
    }

    juce::String decibels (float db)
    {
        return (db >= 0.0f ? "+" : "") + juce::String (db, 2) + " dBFS";
    }

    void showProgress (double fraction)
    {
        const int width = 40;
        const int filled = (int) (fraction * width);
        std::cerr << "\rRendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
    }

    int run (const juce::StringArray& args)
    {
        if (args.contains ("-h") || args.contains ("--help"))
        {
            std::cout << usage;
            return 0;
        }

        const auto o = parse (args);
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
        if (o.program.isNotEmpty())
            job.program = programIndex (o.program);
        if (o.preset != juce::File())
        {
            juce::String error;
            if (! o.preset.existsAsFile())
                fail ("preset file not found: " + o.preset.getFullPathName());
            if (! reference.loadPreset (o.preset, error))
                fail (o.preset.getFileName() + ": " + error);
            o.preset.loadFileAsData (job.presetState);
        }
        addSettings (o, reference, job);

        const bool demo = o.demo || o.input == juce::File();
        if (demo && o.input != juce::File())
            fail ("give either an input file or --demo, not both");

        double rate = 48000.0;
        const auto input = demo ? DemoPerformance::render (rate) : readInput (o.input, rate);

        auto output = o.output;
        if (output == juce::File())
            output = demo ? juce::File::getCurrentWorkingDirectory().getChildFile ("corvantis-demo.wav")
                          : o.input.getSiblingFile (o.input.getFileNameWithoutExtension() + "-corvantis.wav");
        if (output.isDirectory())
            fail ("the output is a folder: " + output.getFullPathName());
        if (! output.getParentDirectory().isDirectory())
            fail ("the output folder does not exist: " + output.getParentDirectory().getFullPathName());

        // Rendered into a temporary file beside the target, moved over it at the end.
        juce::TemporaryFile temporary (output);
        {
            juce::FileOutputStream probe (temporary.getFile());
            if (probe.failedToOpen())
                fail ("cannot write to " + output.getFullPathName());
        }

        auto processor = makeProcessor (o);
        const bool progress = ! o.quiet && isatty (2) && input.getNumSamples() > (int) (5 * rate);
        juce::AudioBuffer<float> rendered;
        juce::String error;
        if (! job.run (*processor, input, rate, rendered, error, progress ? showProgress : std::function<void (double)>()))
            fail (error);
        if (progress)
            std::cerr << "\n";
        processor.reset();

        // Integer samples cannot hold anything beyond full scale: the file is
        // still written, as a DAW's bounce would be, but never without saying so.
        const auto clipping = o.floatOutput ? ClipCheck {} : ClipCheck::measure (rendered);

        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (stream->failedToOpen())
                fail ("cannot write to " + output.getFullPathName());
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), rate, (unsigned) rendered.getNumChannels(), o.floatOutput ? 32 : 24, {}, 0));
            if (writer == nullptr)
                fail ("cannot write a WAV file at " + juce::String (rate) + " Hz");
            stream.release();
            if (! writer->writeFromAudioSampleBuffer (rendered, 0, rendered.getNumSamples()) || ! writer->flush())
                fail ("cannot write to " + output.getFullPathName());
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            fail ("cannot write to " + output.getFullPathName());

        std::cout << "Wrote " << output.getFullPathName() << " (" << juce::String (rendered.getNumSamples() / rate, 2)
                  << " s, " << rendered.getNumChannels() << (rendered.getNumChannels() == 1 ? " channel, " : " channels, ")
                  << juce::String ((int) rate) << " Hz, " << (o.floatOutput ? "32-bit float" : "24-bit");
        if (clipping.clippedSamples > 0)
            std::cout << ", " << clipping.clippedSamples << " samples clipped";
        std::cout << ")" << std::endl;

        if (clipping.clippedSamples > 0)
        {
            const float suggestion = std::floor ((finalOutputDb (reference, job) - clipping.truePeakDb - 0.1f) * 10.0f) / 10.0f;
            std::cerr << "corvantis-render: warning: " << clipping.clippedSamples << " samples clipped in the 24-bit file"
                      << " (sample peak " << decibels (clipping.samplePeakDb) << ", true peak " << decibels (clipping.truePeakDb)
                      << "); render with --float, or lower the output";
            if (suggestion >= -24.0f)
                std::cerr << ", e.g. --set output=" << juce::String (suggestion, 1) << std::endl;
            else
                std::cerr << " and the input (output alone goes down to -24 dB only)" << std::endl;
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY, JUCE (ours and a hosted bundle's) connects to display :0
    // if one is there. A render needs no display, and one that goes away while
    // it runs (another program's Xvfb) would end the render.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "none", 1);
   #endif

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const Failure& f)
    {
        std::cerr << "corvantis-render: " << f.message << std::endl;
        return f.code;
    }
}
