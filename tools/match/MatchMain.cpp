// corvantis-match: finds the factory program and equalizer setting that make a DI
// recording sound like a reference recording, and writes them as a preset. See
// --help. Errors print one line on stderr and exit non-zero; the preset is only
// written once the match has succeeded.

#include "InputTake.h"
#include "RenderOptions.h"

#include "processor/Processor.h"
#include "processor/ReferenceMatch.h"

#include <iostream>
#include <unistd.h>

namespace corvantis
{

namespace
{
    // Turns two recordings into one preset. The run function drives every step: parse checks the
    // whole command line before any audio is read, read loads the DI and the reference,
    // ReferenceMatch::run does the comparison, and the fitted values pass through a
    // BrakmoorProcessor into the preset file. Warnings and the progress bar go to stderr, while
    // the report or the JSON goes to stdout, so the result can be piped. The code after each
    // renderFail call counts on that call not returning.
    const char* const usage =
        "usage: corvantis-match DI.wav REFERENCE.wav -o MATCHED.brakmoor [--json]\n"
        "Finds the Corvantis settings that make a DI (pickup) recording sound like a reference recording:\n"
        "renders the DI through every factory program, ranks the programs by how close each render's\n"
        "long-term spectrum comes to the reference's, fits the equalizer (and the notch where it helps) to\n"
        "what remains, and writes the result as a preset that corvantis-render --preset and the plug-in load.\n"
        "The reference may be another performance, of any length and sample rate (WAV or AIFF).\n"
        "\n"
        "  -o, --output FILE   the preset to write (.brakmoor)\n"
        "      --json          print the result as JSON: every program ranked, the preset, the residual\n"
        "  -q, --quiet         no progress bar and no report\n"
        "  -h, --help          this text\n";

    struct Options
    {
        // Order matters: the first file named is the DI, the second the reference. parse lets
        // exactly two through.
        juce::Array<juce::File> inputs;
        // A default File means that no -o was given, which parse refuses.
        juce::File output;
        // json wins when both are set: run prints the JSON before it looks at quiet.
        bool json = false, quiet = false;
    };

    // Takes options and file names in any order, then checks the set as a whole. Relative names
    // are resolved against the current folder, a repeated -o keeps the last value, and a lone "-"
    // counts as a file name.
    Options parse (const juce::StringArray& args)
    {
        Options o;
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            if (a == "-o" || a == "--output")
            {
                // The next argument is taken as the value whatever it looks like: "-o --json"
                // names a file "--json", which the extension check below turns down.
                if (i + 1 >= args.size())
                    renderFail ("option " + a + " needs a value");
                // The increment steps over the value, so the loop does not also take it for an
                // input.
                o.output = cwd.getChildFile (args[++i]);
            }
            else if (a == "--json")                        o.json = true;
            else if (a == "-q" || a == "--quiet")          o.quiet = true;
            else if (a.startsWith ("-") && a.length() > 1) renderFail ("unknown option " + a + " (see --help)");
            else if (a.isEmpty())                          renderFail ("an empty input file name");
            else                                           o.inputs.add (cwd.getChildFile (a));
        }
        if (o.inputs.size() != 2)
            renderFail ("give the DI recording and the reference recording (see --help)");
        if (o.output == juce::File())
            renderFail ("give the preset to write with -o MATCHED.brakmoor");
        // hasFileExtension ignores case, so "OUT.BRAKMOOR" passes too.
        if (! o.output.hasFileExtension ("brakmoor"))
            renderFail ("the output must be a .brakmoor preset file");
        // Writing the preset over an input would destroy the recording.
        for (const auto& input : o.inputs)
            if (isSameFile (input, o.output))
                renderFail ("the output " + o.output.getFullPathName() + " is one of the inputs; choose another file");
        // A folder may carry the extension as well, so the name check alone does not rule it out.
        if (o.output.isDirectory())
            renderFail ("the output is a folder: " + o.output.getFullPathName());
        // Found here, a missing folder costs nothing; found at the save, it would cost the whole
        // match.
        if (! o.output.getParentDirectory().isDirectory())
            renderFail ("the output folder does not exist: " + o.output.getParentDirectory().getFullPathName());
        return o;
    }

    ReferenceMatch::Recording read (const juce::File& file)
    {
        auto take = InputTake::read (file);
        if (take.isCutShort())
            std::cerr << "corvantis-match: warning: " << file.getFileName() << " is cut short; matching what it holds" << std::endl;
        // The samples are moved out, not copied, so whatever needs take.audio has to come before
        // this line.
        return { std::move (take.audio), take.sampleRate };
    }

    // The carriage return redraws the bar over the previous one and no newline is sent, so run has
    // to end the line afterwards.
    void showProgress (double fraction)
    {
        const int width = 40;
        // At 0.5 this gives 20 marks and 20 spaces. The limit keeps both lengths from going
        // negative, which as size_t would ask for an enormous string.
        const int filled = juce::jlimit (0, width, (int) (fraction * width));
        std::cerr << "\rMatching [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
    }

    // An id that is not in the list gives 0, so the ids passed here must match the names in
    // r.values exactly.
    float valueOf (const ReferenceMatch::Result& r, const char* id)
    {
        for (const auto& [name, value] : r.values)
            if (name == id)
                return value;
        return 0.0f;
    }

    // 3 becomes "+3.0 dB" and -1.5 becomes "-1.5 dB"; zero gets a plus.
    juce::String signedDb (float db) { return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB"; }

    // The unit is chosen before rounding: 2500 gives "2.50 kHz", and 999.6 gives "1000 Hz".
    juce::String hz (float f) { return f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String (juce::roundToInt (f)) + " Hz"; }

    juce::String equalizer (const ReferenceMatch::Result& r)
    {
        juce::String text;
        // The labels differ from the ids: "mid 2" reads the presence values, the low shelf's
        // frequency is bassFreq and the high shelf's is airFreq.
        text << "low cut " << hz (valueOf (r, "lowCut"))
             << ", low shelf " << signedDb (valueOf (r, "lowGain")) << " at " << hz (valueOf (r, "bassFreq"))
             << ", mid " << signedDb (valueOf (r, "midGain")) << " at " << hz (valueOf (r, "midFreq")) << " (Q " << juce::String (valueOf (r, "midQ"), 2) << ")"
             << ", mid 2 " << signedDb (valueOf (r, "presenceGain")) << " at " << hz (valueOf (r, "presenceFreq")) << " (Q " << juce::String (valueOf (r, "presenceQ"), 2) << ")"
             << ", high shelf " << signedDb (valueOf (r, "highGain")) << " at " << hz (valueOf (r, "airFreq"));
        // The flag decides, not the depth, so notch values held in an unused notch are not
        // reported.
        if (r.notchUsed)
            text << ", notch " << juce::String (valueOf (r, "notchDepth"), 1) << " dB deep at " << hz (valueOf (r, "notchFreq"))
                 << " (Q " << juce::String (valueOf (r, "notchQ"), 1) << ")";
        else
            text << ", no notch";
        return text;
    }

    juce::String json (const ReferenceMatch::Result& r, const juce::File& preset)
    {
        juce::String text ("{\"programs\":[");
        // The comma goes before every entry but the first, so an empty list still gives a valid
        // "[]". Names are escaped because a quote or backslash would end or alter the string.
        for (size_t i = 0; i < r.programs.size(); ++i)
            text << (i > 0 ? "," : "") << "{\"index\":" << r.programs[i].program << ",\"name\":\""
                 << juce::JSON::escapeString (r.programs[i].name) << "\",\"distance_db\":" << juce::String (r.programs[i].distanceDb, 2) << "}";
        text << "],\"preset\":\"" << juce::JSON::escapeString (preset.getFullPathName()) << "\",\"residual_db\":"
             << juce::String (r.residualDb, 2) << "}";
        return text;
    }

    int run (const juce::StringArray& args)
    {
        // Looked for before parsing, so help is printed even when the other arguments would be
        // refused.
        if (args.contains ("-h") || args.contains ("--help"))
        {
            std::cout << usage;
            return 0;
        }

        const auto o = parse (args);
        const auto di = read (o.inputs[0]);
        const auto reference = read (o.inputs[1]);

        ReferenceMatch::Settings settings;
        // Descriptor 2 is stderr, where the bar is drawn; in a log file its carriage returns would
        // only be clutter.
        const bool progress = ! o.quiet && ! o.json && isatty (2);
        if (progress)
            settings.progress = showProgress;
        ReferenceMatch::Result result;
        juce::String error;
        const bool matched = ReferenceMatch::run (di, reference, settings, result, error);
        // Ends the bar's line first, so that an error or the report starts on a line of its own.
        if (progress)
            std::cerr << "\n";
        if (! matched)
            renderFail (error);

        // The preset as the plug-in writes it.
        {
            BrakmoorProcessor processor;
            // The values must be in the processor before savePreset, which writes what the
            // processor holds.
            ReferenceMatch::apply (result, processor);
            if (! processor.savePreset (o.output, error))
                renderFail (error + " (" + o.output.getFullPathName() + ")");
        }

        if (o.json)
        {
            std::cout << json (result, o.output) << std::endl;
            return 0;
        }
        if (o.quiet)
            return 0;

        std::cout << "Compared " << o.inputs[0].getFileName() << " through every factory program with " << o.inputs[1].getFileName()
                  << ", from " << hz ((float) result.lowHz) << " to " << hz ((float) result.highHz) << "\n"
                  << "Closest programs (RMS difference of the spectra, loudness aligned):\n";
        // Nothing is sorted here: the list is expected nearest first. Fewer than five programs
        // print fewer lines.
        for (size_t i = 0; i < 5 && i < result.programs.size(); ++i)
            std::cout << "  " << juce::String (result.programs[i].program).paddedLeft (' ', 2) << "  "
                      << result.programs[i].name.paddedRight (' ', 36) << juce::String (result.programs[i].distanceDb, 2) << " dB\n";
        std::cout << "Equalizer fitted to program " << result.program << ": " << equalizer (result) << "; output "
                  << signedDb (valueOf (result, "output")) << "\n"
                  << "Residual after the fit: " << juce::String (result.residualDb, 2) << " dB RMS, largest third-octave band "
                  << juce::String (result.largestBandDb, 2) << " dB (100 Hz to 10 kHz)\n"
                  << "Wrote " << o.output.getFullPathName() << std::endl;
        return 0;
    }
}

} // namespace corvantis

using namespace corvantis;

int main (int argc, char** argv)
{
    return runCommandLine ("corvantis-match", argc, argv, run);
}
