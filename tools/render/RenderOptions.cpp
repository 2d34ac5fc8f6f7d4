/*
 * Turns a renderer's command line into checked values, throwing a RenderFailure at the first thing
 * it can't accept. Raw arguments become text, and parse sorts that text into options and input
 * files and then checks how they combine. The program name and the ID=VALUE settings stay as plain
 * text at that stage, because programIndex and addSettings need the processor's presets and
 * parameters to resolve them.
 */
#include "RenderOptions.h"

#include "processor/Processor.h"
#include "../CommandLineText.h"

#include <cmath>
#include <string>

namespace corvantis
{

// Never returns, since it throws; callers rely on this and carry on below a failed check as if it
// had passed.
void renderFail (const juce::String& message, int code)
{
    throw RenderFailure { message, code };
}

namespace
{
    // Advances the caller's index onto the value, so the parse loop's own increment then steps
    // past it. The value is taken as it stands, even if it starts with a dash.
    juce::String needValue (const juce::StringArray& args, int& i)
    {
        if (i + 1 >= args.size())
            renderFail ("option " + args[i] + " needs a value");
        return args[++i];
    }

    bool parseNumber (const juce::String& text, double& value)
    {
        const auto s = text.trim().toStdString();
        // Without this, empty text would pass as 0, because strtod would stop at once on the
        // terminating zero.
        if (s.empty())
            return false;
        char* end = nullptr;
        value = std::strtod (s.c_str(), &end);
        // The whole text must be used up, so "12x" is refused. NaN must go too: it compares false
        // with everything and would slip through the range test in addSettings.
        return end != nullptr && *end == 0 && std::isfinite (value);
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

RenderOptions RenderOptions::parse (const juce::StringArray& args, const juce::File& cwd)
{
    RenderOptions o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Exact option names are tried first, so whatever still starts with a dash is unknown. A
        // lone "-" counts as a file name.
        if (a == "-o" || a == "--output")            o.output = cwd.getChildFile (needValue (args, i));
        else if (a == "--demo")                      o.demo = true;
        else if (a == "-p" || a == "--program")      o.program = needValue (args, i);
        else if (a == "--preset")                    o.preset = cwd.getChildFile (needValue (args, i));
        else if (a == "-s" || a == "--set")          o.settings.add (needValue (args, i));
        else if (a == "--block")
        {
            double v = 0;
            const auto text = needValue (args, i);
            // The number is read as a double, so "512.0" is accepted and "512.5" refused; the
            // range check also makes the cast to int safe.
            if (! parseNumber (text, v) || v != std::floor (v) || v < 16 || v > 8192)
                renderFail ("--block must be a whole number from 16 to 8192, not \"" + text + "\"");
            o.blockSize = (int) v;
        }
        else if (a == "--tail")                      o.tail = true;
        else if (a == "--no-tail")                   o.tail = false;
        else if (a == "--mono")                      o.mono = true;
        else if (a == "--float")                     o.floatOutput = true;
        else if (a == "--output-dir")                o.outputDir = cwd.getChildFile (needValue (args, i));
        else if (a == "--vst3")                      o.bundle = cwd.getChildFile (needValue (args, i));
        else if (a == "-q" || a == "--quiet")        o.quiet = true;
        else if (a == "--list-programs" || a == "--list-parameters") {}
        else if (a.startsWith ("-") && a.length() > 1) renderFail ("unknown option " + a + " (see --help)");
        else if (a.isEmpty())                        renderFail ("an empty input file name");
        else                                         o.inputs.add (cwd.getChildFile (a));
    }

    // These checks wait until the loop ends so that options and inputs can come in any order.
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
    const auto names = BrakmoorProcessor::factoryPresets();
    double v = 0;
    // A number is always taken as an index, even if a preset has that text as its name.
    if (parseNumber (text, v))
    {
        if (v != std::floor (v) || v < 0 || v >= names.size())
            renderFail ("no factory program " + text + " (programs are 0 to " + juce::String (names.size() - 1) + ")");
        return (int) v;
    }
    // The exact pass must finish first, or an earlier name differing only in case would win over
    // an exact match.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return i;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (text))
            return i;
    renderFail ("no factory program named \"" + text + "\" (see --list-programs)");
}

// Appends to the job one setting at a time, so a failure leaves the earlier ones in it. Only IDs
// and ranges are read from reference; its values stay unchanged.
void RenderOptions::addSettings (const BrakmoorProcessor& reference, RenderJob& job) const
{
    const auto& parameters = reference.getParameters();
    for (const auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false);
        // Text without "=" would otherwise come through whole as the ID.
        if (! setting.contains ("=") || id.isEmpty())
            renderFail ("--set needs ID=VALUE, not \"" + setting + "\"");

        int index = -1;
        // The index counts all parameters, but only ranged ones can match, so the second cast
        // below can't give null.
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); p != nullptr && p->getParameterID() == id)
                index = i;
        if (index < 0)
            renderFail ("unknown parameter ID \"" + id + "\" (see --list-parameters)");

        double value = 0;
        if (! parseNumber (valueText, value))
            renderFail ("the value of " + id + " is not a number: \"" + valueText + "\"");

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        const auto& range = p->getNormalisableRange();
        // Checked in the parameter's own units before conversion, which would clamp silently. In a
        // linear 0 to 10 range without steps, 2.5 is stored as 0.25 and 11 is refused.
        if (value < range.start || value > range.end)
            renderFail ("the value of " + id + " must lie from " + juce::String (range.start) + " to "
                        + juce::String (range.end));
        job.settings.add ({ index, p->convertTo0to1 ((float) value) });
    }
}

} // namespace corvantis
