/*
 * Turns a command line into a RenderOptions and reports refusals. runCommandLine decodes the
 * arguments and hands them to a tool's callback, parse reads them in one pass and then checks the
 * options against each other, and programIndex and addSettings resolve program names and parameter
 * values against the processor. A refusal anywhere goes through renderFail, whose exception
 * unwinds to runCommandLine and becomes the exit status, so these functions need that caller, or
 * another that catches RenderFailure.
 */
#include "RenderOptions.h"

#include "ParameterText.h"
#include "processor/Processor.h"
#include "../CommandLineText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace corvantis
{

void renderFail (const juce::String& message, int code)
{
    throw RenderFailure { message, code };
}

namespace
{
    // Moves the caller's i onto the value, so the loop in parse does not read it again as an
    // option. The next argument is taken whatever it looks like: "-o --demo" names an output
    // called "--demo".
    juce::String needValue (const juce::StringArray& args, int& i)
    {
        if (i + 1 >= args.size())
            renderFail ("option " + args[i] + " needs a value");
        return args[++i];
    }
}

int runCommandLine (const char* toolName, int argc, const char* const* argv,
                    const std::function<int (const juce::StringArray&)>& run)
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY, JUCE (ours and a hosted bundle's) connects to display :0
    // if one is there. The tools need no display, and one that goes away while
    // they run (another program's Xvfb) would end them.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "none", 1);
   #endif

    // Built after DISPLAY is set, since JUCE reads it when it starts, and outside the try, so JUCE
    // is still up while a failure is printed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    try
    {
        // Decoding happens inside the try so that its refusal is printed like the others. argv + 1
        // skips the program name.
        return run (RenderOptions::arguments (argv + 1, argc - 1));
    }
    catch (const RenderFailure& f)
    {
        std::cerr << toolName << ": " << f.message << std::endl;
        return f.code;
    }
}

juce::StringArray RenderOptions::arguments (const char* const* argv, int count)
{
    juce::StringArray args;
    int bad = 0;
    if (! commandLineText (argv, count, args, bad))
        renderFail ("argument " + juce::String (bad) + " is not UTF-8 text; rename the file or pass it by another path");
    return args;
}

// A repeated option replaces its earlier value, while --set and input files add up.
RenderOptions RenderOptions::parse (const juce::StringArray& args, const juce::File& cwd)
{
    RenderOptions o;
    for (int i = 0; i < args.size(); ++i)
    {
        // a stays bound to the option's own text even after needValue moves i on. A lone "-" is
        // taken as a file name, as the unknown option test wants more than one character.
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
            if (! ParameterText::parseNumber (text, v) || v != std::floor (v) || v < 16 || v > 8192)
                renderFail ("--block must be a whole number from 16 to 8192, not \"" + text + "\"");
            o.blockSize = (int) v;
        }
        else if (a == "--tail")                      o.tail = true;
        else if (a == "--no-tail")                   o.tail = false;
        else if (a == "--mono")                      o.mono = true;
        else if (a == "--float")                     o.floatOutput = true;
        else if (a == "--output-dir")                o.outputDir = cwd.getChildFile (needValue (args, i));
        else if (a == "--vst3")                      o.bundle = cwd.getChildFile (needValue (args, i));
        else if (a == "--guitar-a")                  o.guitar[0] = cwd.getChildFile (needValue (args, i));
        else if (a == "--guitar-b")                  o.guitar[1] = cwd.getChildFile (needValue (args, i));
        else if (a == "-q" || a == "--quiet")        o.quiet = true;
        else if (a == "--list-programs" || a == "--list-parameters") {}
        else if (a.startsWith ("-") && a.length() > 1) renderFail ("unknown option " + a + " (see --help)");
        else if (a.isEmpty())                        renderFail ("an empty input file name");
        else                                         o.inputs.add (cwd.getChildFile (a));
    }

    // These checks wait until the whole line is read, so the order of options does not matter. An
    // empty juce::File means "not given". Once they pass, several inputs imply an output folder.
    if (! o.inputs.isEmpty())
        o.input = o.inputs.getFirst();
    if (o.inputs.size() > 1 && o.outputDir == juce::File())
        renderFail ("give --output-dir DIR to render several inputs");
    if (o.outputDir != juce::File() && o.output != juce::File())
        renderFail ("give either -o FILE or --output-dir DIR, not both");
    if (o.outputDir != juce::File() && (o.demo || o.inputs.isEmpty()))
        renderFail ("--output-dir needs input files");
    return o;
}

int RenderOptions::programIndex (const juce::String& text)
{
    // Text that reads as a number is only ever an index: "2" is program 2, even if some name
    // begins with 2.
    const auto names = BrakmoorProcessor::factoryPresets();
    double v = 0;
    if (ParameterText::parseNumber (text, v))
    {
        if (v != std::floor (v) || v < 0 || v >= names.size())
            renderFail ("no factory program " + text + " (programs are 0 to " + juce::String (names.size() - 1) + ")");
        return (int) v;
    }

    // Any case and spacing: "chapel 2 lkw d32" is "Chapel 2  LKW D32". A
    // beginning that fits one program only names it too ("Chapel 2").
    const auto wanted = ParameterText::key (text);
    // Judged only after the loop, so an exact name wins even when longer names begin with it.
    juce::Array<int> beginning;
    for (int i = 0; i < names.size(); ++i)
    {
        const auto name = ParameterText::key (names[i]);
        if (name == wanted)
            return i;
        if (wanted.isNotEmpty() && name.startsWith (wanted))
            beginning.add (i);
    }
    if (beginning.size() == 1)
        return beginning[0];

    // The closest names: those that begin with what was typed, then those that
    // hold it (the shortest first), then by edit distance.
    std::vector<std::pair<int, int>> ranked;
    for (int i = 0; i < names.size(); ++i)
    {
        const auto name = ParameterText::key (names[i]);
        // Lower is closer. With 8 characters typed and a name of 15, extra is 7: a beginning
        // scores -1993 and a name that holds the text -993, both ahead of an edit distance. Empty
        // text is tested first because it begins every name.
        const int extra = name.length() - wanted.length();
        const int score = wanted.isEmpty() ? ParameterText::editDistance (wanted, name)
                          : name.startsWith (wanted) ? extra - 2000
                          : name.contains (wanted)   ? extra - 1000
                                                     : ParameterText::editDistance (wanted, name);
        ranked.emplace_back (score, i);
    }
    // Stable, so equal scores keep the factory order.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    juce::StringArray closest;
    for (size_t k = 0; k < 3 && k < ranked.size(); ++k)
        closest.add (names[ranked[k].second].quoted());
    renderFail ("no factory program named \"" + text + "\"; did you mean " + closest.joinIntoString (", ", 0, closest.size() - 1)
                + " or " + closest[closest.size() - 1] + "? (see --list-programs)");
}

void RenderOptions::addSettings (const BrakmoorProcessor& reference, RenderJob& job) const
{
    const auto& parameters = reference.getParameters();
    for (const auto& setting : settings)
    {
        // Splits at the first "=", so "a=b=c" gives the ID "a" and the value "b=c".
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false);
        if (! setting.contains ("=") || id.isEmpty())
            renderFail ("--set needs ID=VALUE, not \"" + setting + "\"");

        // A position in reference's parameter list, so the job fits only a processor with its
        // parameters in the same order.
        int index = -1;
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); p != nullptr && p->getParameterID() == id)
                index = i;
        if (index < 0)
            renderFail ("unknown parameter ID \"" + id + "\" (see --list-parameters)");

        // The cast below cannot give null, because index was set only where the same cast
        // succeeded.
        float normalised = 0.0f;
        juce::String error;
        if (! ParameterText::parse (*dynamic_cast<juce::RangedAudioParameter*> (parameters[index]), valueText, normalised, error))
            renderFail (error);
        job.settings.add ({ index, normalised });
    }
}

} // namespace corvantis
