// corvantis-capture: estimates a body impulse of the user's own guitar from a take
// recorded through its pickup and a microphone at once. See --help. Errors print one
// line on stderr and exit non-zero; no output file is created unless all succeeded.

#include "../CommandLineText.h"
#include "CapturePlot.h"

#include "dsp/BodyCapture.h"
#include "processor/FileReplacement.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis
{

namespace
{
    // The limits 5 and 500 ms are typed out here and in the --length message in parse, while the
    // check itself uses BodyCapture's constants, so a change of those constants has to be carried
    // into both texts.
    const char* const usage =
        "usage: corvantis-capture [options] TAKE.wav -o BODY.wav\n"
        "       corvantis-capture [options] PICKUP.wav MIC.wav -o BODY.wav\n"
        "Estimates the body impulse of your own guitar from one take recorded through its pickup\n"
        "(or DI) and a microphone at the same time: a stereo TAKE with the pickup on the left and the\n"
        "microphone on the right, or two mono files of the same take. Writes a 48 kHz mono WAV that\n"
        "Corvantis imports into guitar slot A or B.\n"
        "\n"
        "  -o, --output FILE   the impulse to write (.wav)\n"
        "      --length MS     impulse length, 5 to 500 ms (default: from the estimate's own decay)\n"
        "      --min-phase     minimum-phase impulse: same magnitude, all energy as early as possible\n"
        "      --plot FILE     also draw the magnitude response and the coherence per band (.png)\n"
        "  -q, --quiet         no progress bar and no report\n"
        "  -h, --help          this text\n";

    // Carries one error line from wherever fail throws it up to main, which prints it and returns
    // 1. The throw unwinds run, so open readers and buffers are released on the way.
    struct Failure
    {
        juce::String message;
    };

    // Being noreturn, it lets the code after a failed check rely on the condition that was
    // checked.
    [[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

    struct Options
    {
        juce::Array<juce::File> inputs;
        juce::File output, plot;
        BodyCapture::Settings settings;
        bool quiet = false;
    };

    // Moves the caller's index onto the value, so that the loop in parse then steps past both:
    // with "-o BODY.wav" at 0 and 1, i becomes 1 here and 2 in the loop. The value is taken as it
    // stands, even if it begins with a dash.
    juce::String needValue (const juce::StringArray& args, int& i)
    {
        if (i + 1 >= args.size())
            fail ("option " + args[i] + " needs a value");
        return args[++i];
    }

    // Goes through the arguments once and checks the whole set afterwards, so options and inputs
    // may come in any order and a repeated option keeps its last value. Among the inputs the order
    // does count: of two files, the first is the pickup. A lone "-" is taken as a file name.
    // Relative paths are resolved against the current folder.
    Options parse (const juce::StringArray& args)
    {
        Options o;
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            if (a == "-o" || a == "--output")   o.output = cwd.getChildFile (needValue (args, i));
            else if (a == "--plot")             o.plot = cwd.getChildFile (needValue (args, i));
            else if (a == "--min-phase")        o.settings.minimumPhase = true;
            else if (a == "-q" || a == "--quiet") o.quiet = true;
            else if (a == "--length")
            {
                const auto text = needValue (args, i).trim();
                const auto s = text.toStdString();
                char* end = nullptr;
                const double ms = std::strtod (s.c_str(), &end);
                // The number has to reach the end of the text, so "20ms" is refused while "1e2"
                // passes as 100. The range is tested as a negated "inside", because a NaN fails
                // both comparisons and is refused that way; testing for "outside" would let it
                // through.
                if (s.empty() || end == nullptr || *end != 0 || ! (ms >= BodyCapture::minimumLengthMs && ms <= BodyCapture::maximumLengthMs))
                    fail ("--length must be a number of milliseconds from 5 to 500, not \"" + text + "\"");
                o.settings.lengthMs = ms;
            }
            else if (a.startsWith ("-") && a.length() > 1) fail ("unknown option " + a + " (see --help)");
            else                                           o.inputs.add (cwd.getChildFile (a));
        }
        if (o.inputs.isEmpty())
            fail ("give a stereo take, or a pickup file and a microphone file (see --help)");
        if (o.inputs.size() > 2)
            fail ("give one stereo take or two mono files, not " + juce::String (o.inputs.size()) + " files");
        // A default File means that the option was not given; the same test decides about the plot
        // here and in run.
        if (o.output == juce::File())
            fail ("give the impulse to write with -o BODY.wav");
        if (! o.output.hasFileExtension ("wav"))
            fail ("the output must be a .wav file (Corvantis imports WAV impulses)");
        if (o.plot != juce::File() && ! o.plot.hasFileExtension ("png"))
            fail ("the plot must be a .png file");
        return o;
    }

    // The same file under any name: a link or another spelling of the path.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;
        // stat follows links, so equal device and inode numbers reveal a symbolic or hard link to
        // the same file. It fails for a file that does not exist yet, and then the comparison of
        // the paths above decides alone.
        struct stat sa {}, sb {};
        return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
               && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    // Called before any audio is read, so that a wrong path is reported at once and not after a
    // long estimate. It looks only at where the file would go; a write that fails later is
    // reported by run. The word in what completes the messages: "output" or "plot".
    void checkWritable (const juce::File& file, const Options& o, const juce::String& what)
    {
        for (const auto& input : o.inputs)
            if (sameFile (file, input))
                fail ("the " + what + " " + file.getFullPathName() + " is one of the inputs; choose another file");
        if (file.isDirectory())
            fail ("the " + what + " is a folder: " + file.getFullPathName());
        if (! file.getParentDirectory().isDirectory())
            fail ("the folder of the " + what + " does not exist: " + file.getParentDirectory().getFullPathName());
    }

    struct Recording
    {
        juce::AudioBuffer<float> audio;
        double rate = 0;
    };

    // Loads a whole file into memory as float samples, with as many channels as the file has; run
    // decides whether that number fits.
    Recording read (const juce::File& file)
    {
        if (! file.existsAsFile())
            fail ("input file not found: " + file.getFullPathName());
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            fail ("cannot read " + file.getFullPathName() + " as a WAV or AIFF file");
        // The upper limit also keeps the sample count within the int casts below: an hour at 192
        // kHz is 691,200,000 samples. A reported rate below 1 Hz makes the limit 0 or less, so
        // such a file is refused here and run can divide by the rate.
        if (reader->lengthInSamples < 1 || reader->lengthInSamples > (juce::int64) reader->sampleRate * 3600)
            fail (file.getFileName() + " must be between one sample and one hour long");
        Recording r;
        r.rate = reader->sampleRate;
        r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Both channel flags are on so that a stereo take keeps left and right apart.
        if (! reader->read (&r.audio, 0, r.audio.getNumSamples(), 0, true, true))
            fail ("cannot read the samples of " + file.getFullPathName());
        return r;
    }

    // Redraws one line on stderr, which keeps stdout for the report: the carriage return goes back
    // to the line's start. The clamp keeps both string lengths from going negative. A fraction of
    // 0.5 gives 20 marks, 20 blanks and "50%".
    bool showProgress (double fraction)
    {
        const int width = 40;
        const int filled = juce::jlimit (0, width, (int) (fraction * width));
        std::cerr << "\rCapturing [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
        return true;
    }

    void report (const BodyCapture::Result& r, double seconds, double rate, const juce::File& output)
    {
        // Counted at the rate of the take, not of the written file: 1.40 ms at 48000 Hz are 67.2
        // samples. The sign is dropped when printed because fromPickup already says before or
        // after.
        const double samples = r.onsetMs * rate / 1000.0;
        std::cout << "Take: " << juce::String (seconds, 1) << " s at " << juce::String ((int) rate) << " Hz, "
                  << r.segments << " spectral averages\n"
                  << "Delay: the microphone's response starts " << CapturePlot::fromPickup (r.onsetMs) << " ("
                  << juce::String (std::abs (samples), 1) << " samples at " << juce::String ((int) rate)
                  << " Hz); its strongest arrival comes " << CapturePlot::fromPickup (r.strongestMs) << "\n";
        // Times in the written file differ from times in the take. Outside minimum phase the onset
        // sits at impulseOnsetMs, so the strongest arrival moves by the same shift: a pre-roll of
        // 2.00 ms, an onset at 1.40 and a peak at 3.50 put it 4.10 ms into the file. The sample
        // count here uses the output rate.
        if (r.minimumPhase)
            std::cout << "Impulse: written without that delay, minimum phase: it starts at its first sample\n";
        else
            std::cout << "Impulse: written without that delay: " << juce::String (r.impulseOnsetMs, 2) << " ms ("
                      << juce::roundToInt (r.impulseOnsetMs * BodyCapture::outputRate / 1000.0)
                      << " samples) of faded pre-roll, then the response from its onset; its strongest arrival comes "
                      << juce::String (r.impulseOnsetMs + r.strongestMs - r.onsetMs, 2) << " ms into the file\n";
        std::cout
                  << "Length: " << juce::String (r.lengthMs, 1) << " ms" << (r.lengthFromDecay ? " (from the decay)" : " (as asked)") << "\n"
                  << "Phase: " << (r.minimumPhase ? "minimum phase" : "as measured") << "\n"
                  << "Coherence per octave band (1 = the microphone follows the pickup fully):\n";
        for (const auto& band : r.bands (1.0, 62.5, 16000.0))
        {
            // Centres below 100 Hz keep one decimal, so that 62.5 Hz is not rounded.
            const auto hz = band.centreHz >= 1000.0 ? juce::String (band.centreHz / 1000.0, 0) + " kHz"
                                                    : juce::String (band.centreHz, band.centreHz < 100.0 ? 1 : 0) + " Hz";
            // The limits 0.8 and 0.5 are also those of the bar colours in CapturePlot::draw;
            // change them together, or the report and the plot will disagree about a band.
            const auto verdict = band.coherence >= 0.8f ? "trusted" : band.coherence >= 0.5f ? "rough" : "not trusted";
            // The bar is always 20 characters wide so that the verdicts line up: a coherence of
            // 0.83 rounds to 17 marks and leaves 3 blanks.
            std::cout << "  " << hz.paddedLeft (' ', 8) << "  " << juce::String (band.coherence, 2) << "  "
                      << std::string ((size_t) juce::jlimit (0, 20, (int) std::lround (band.coherence * 20.0f)), '#')
                             .append ((size_t) (20 - juce::jlimit (0, 20, (int) std::lround (band.coherence * 20.0f))), ' ')
                      << "  " << verdict << "\n";
        }
        std::cout << "Wrote " << output.getFullPathName() << " (48 kHz mono, 24-bit, " << juce::String (r.lengthMs, 1)
                  << " ms)" << std::endl;
    }

    // Checks the arguments and paths, loads the take, estimates, encodes both results in memory
    // and only then writes. Each failure before the writing stage therefore leaves existing files
    // as they were.
    int run (const juce::StringArray& args)
    {
        // Looked for before parsing, so that help is shown even next to arguments that parse would
        // refuse.
        if (args.contains ("-h") || args.contains ("--help"))
        {
            std::cout << usage;
            return 0;
        }

        const auto o = parse (args);
        checkWritable (o.output, o, "output");
        if (o.plot != juce::File())
        {
            checkWritable (o.plot, o, "plot");
            if (sameFile (o.plot, o.output))
                fail ("the plot and the impulse must be different files");
        }

        juce::AudioBuffer<float> pickup, mic;
        double rate = 0;
        if (o.inputs.size() == 1)
        {
            auto take = read (o.inputs[0]);
            if (take.audio.getNumChannels() != 2)
                fail (o.inputs[0].getFileName() + " has " + juce::String (take.audio.getNumChannels())
                      + " channel(s): a single take must be stereo, the pickup on the left and the microphone on the right");
            rate = take.rate;
            pickup.setSize (1, take.audio.getNumSamples());
            mic.setSize (1, take.audio.getNumSamples());
            // This is where the channel order of a stereo take is fixed: 0, the left one, is the
            // pickup and 1 the microphone.
            pickup.copyFrom (0, 0, take.audio, 0, 0, take.audio.getNumSamples());
            mic.copyFrom (0, 0, take.audio, 1, 0, take.audio.getNumSamples());
        }
        else
        {
            auto p = read (o.inputs[0]), m = read (o.inputs[1]);
            for (const auto* r : { &p, &m })
                if (r->audio.getNumChannels() != 1)
                    fail (o.inputs[r == &p ? 0 : 1].getFileName() + " has " + juce::String (r->audio.getNumChannels())
                          + " channels: give two mono files, or one stereo take");
            // Rates are compared before lengths, because equal sample counts mean equal durations
            // only at the same rate.
            if (p.rate != m.rate)
                fail ("the two files have different sample rates: " + o.inputs[0].getFileName() + " " + juce::String (p.rate)
                      + " Hz, " + o.inputs[1].getFileName() + " " + juce::String (m.rate) + " Hz");
            // The estimate gets one sample count for both signals, so each must hold that many
            // samples.
            if (p.audio.getNumSamples() != m.audio.getNumSamples())
                fail ("the two files have different lengths (" + juce::String (p.audio.getNumSamples()) + " and "
                      + juce::String (m.audio.getNumSamples()) + " samples): export both from the same start to the same end");
            rate = p.rate;
            pickup = std::move (p.audio);
            mic = std::move (m.audio);
        }

        const int n = pickup.getNumSamples();
        // A bar is drawn only if stderr is a terminal, so that logs get no carriage returns, and
        // only for takes over 20 s, which is 960,000 samples at 48 kHz.
        const bool progress = ! o.quiet && isatty (2) && n > (int) (20.0 * rate);
        BodyCapture::Result result;
        juce::String error;
        const bool ok = BodyCapture::estimate (pickup.getReadPointer (0), mic.getReadPointer (0), n, rate, o.settings,
                                               result, error, progress ? showProgress : BodyCapture::Progress());
        // Ends the line of the bar before anything else is printed, a failure message included.
        if (progress)
            std::cerr << "\n";
        if (! ok)
            fail (error);

        const auto wav = BodyCapture::toWav (result.impulse);
        if (wav.isEmpty())
            fail ("cannot encode the impulse as WAV");
        juce::MemoryBlock png;
        if (o.plot != juce::File())
        {
            png = CapturePlot::png (result);
            if (png.isEmpty())
                fail ("cannot draw the plot");
        }

        // The plot first: if the impulse cannot be written, the plot is taken back.
        if (o.plot != juce::File() && ! replaceFileContents (o.plot, png.getData(), png.getSize()))
            fail ("cannot write " + o.plot.getFullPathName());
        // The impulse is written last, so once it is in place nothing else can fail. If it cannot
        // be written, the plot is removed so that no picture is left without its impulse.
        if (! replaceFileContents (o.output, wav.getData(), wav.getSize()))
        {
            if (o.plot != juce::File())
                o.plot.deleteFile();
            fail ("cannot write " + o.output.getFullPathName());
        }

        if (! o.quiet)
        {
            // Printed after the writes because it states that the file was written. The rate is a
            // double, so the length keeps its fraction of a second.
            report (result, n / rate, rate, o.output);
            if (o.plot != juce::File())
                std::cout << "Plot: " << o.plot.getFullPathName() << std::endl;
        }
        return 0;
    }
}

} // namespace corvantis

using namespace corvantis;

int main (int argc, char** argv)
{
    // Set up first and torn down when main returns, after everything in run that uses JUCE has
    // been destroyed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    // The program name is left out here, so args holds only options and files, as parse expects.
    if (int bad = 0; ! commandLineText (argv + 1, argc - 1, args, bad))
    {
        std::cerr << "corvantis-capture: argument " << bad << " is not UTF-8 text; rename the file or pass it by another path"
                  << std::endl;
        return 1;
    }

    try
    {
        return run (args);
    }
    catch (const Failure& f)
    {
        std::cerr << "corvantis-capture: " << f.message << std::endl;
        return 1;
    }
}
