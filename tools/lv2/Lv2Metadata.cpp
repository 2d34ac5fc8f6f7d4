// corvantis-lv2-metadata BUNDLE: completes the description JUCE writes into an LV2
// bundle (dsp.ttl, manifest.ttl) with what hosts show and JUCE leaves out: the
// plug-in's class, no made-up maintainer addresses, each parameter's unit and
// logarithmic hint, choices' scale points in the parameters' own values, and the
// factory programs as presets in program order, in a bank per room.
#include "processor/Choices.h"
#include "processor/FactoryPrograms.h"
#include "processor/Parameters.h"

#include <cstdio>

namespace corvantis
{
namespace
{
    // Must match the URI in the files JUCE writes: the plug-in's block and the presets are found
    // by it, and without a match completeDsp reports an error.
    const juce::String pluginUri = "urn:pelmarch:corvantis";

    // The LV2 unit of a unit text, or a unit of our own where LV2 has none.
    juce::String unitOf (const juce::String& label)
    {
        if (label == "dB") return "units:db";
        if (label == "Hz") return "units:hz";
        if (label == "ms") return "units:ms";
        if (label == "%") return "units:pc";
        if (label == "cm") return "units:cm";
        if (label == "ct") return "units:cent";
        if (label.isEmpty()) return {};
        return "[\n\t\ta units:Unit ;\n\t\trdfs:label \"" + label + "\" ;\n\t\tunits:symbol \"" + label
               + "\" ;\n\t\tunits:render \"%f " + label + "\" ;\n\t]";
    }

    const juce::RangedAudioParameter* findParameter (const juce::OwnedArray<juce::RangedAudioParameter>& all,
                                                     const juce::String& id)
    {
        for (auto* p : all)
            if (p->getParameterID() == id)
                return p;
        return nullptr;
    }

    // One parameter's block: unit and hint after its type, scale points 0, 1, 2 ...
    juce::String completeParameter (const juce::String& block, const juce::RangedAudioParameter& parameter)
    {
        auto lines = juce::StringArray::fromLines (block);
        // The line is matched whole, tab and spacing included; a block without it is handed back
        // unchanged.
        const int typeLine = lines.indexOf ("\ta lv2:Parameter ;");
        if (typeLine < 0)
            return block;

        int insertAt = typeLine + 1;
        if (const auto unit = unitOf (parameter.getLabel()); unit.isNotEmpty())
            lines.insert (insertAt++, "\tunits:unit " + unit + " ;");
        const auto& range = parameter.getNormalisableRange();
        // A skew below 1 gives the low end of the range more room. The start must also be above 0,
        // since a logarithmic scale cannot reach 0.
        if (range.skew < 1.0f && range.start > 0.0f)
            lines.insert (insertAt++, "\tlv2:portProperty pprop:logarithmic ;");

        // Values are given by position: a range starting at 0 gets 0, 1, 2 in the order of the
        // block. The scale points therefore have to be listed in the order of the choices.
        int point = 0;
        for (auto& line : lines)
            if (line.trim().startsWith ("rdf:value "))
                line = "\t\trdf:value " + juce::String (range.start + (float) point++) + " ;";
        return lines.joinIntoString ("\n");
    }

    juce::String completeDsp (const juce::String& text, const juce::OwnedArray<juce::RangedAudioParameter>& all,
                              juce::String& error)
    {
        juce::StringArray out;
        int parametersDone = 0;
        bool pluginDone = false;
        // fromTokens splits at single characters, so each blank line is first turned into one
        // control character; the blocks are joined with blank lines again at the end.
        for (auto block : juce::StringArray::fromTokens (text.replace ("\n\n", "\x01"), "\x01", ""))
        {
            if (block.startsWith ("plug:"))
            {
                const auto id = block.upToFirstOccurrenceOf ("\n", false, false).substring (5).trim();
                // A "plug:" block that names no known parameter passes through unchanged and is
                // not counted.
                if (auto* parameter = findParameter (all, id))
                {
                    block = completeParameter (block, *parameter);
                    ++parametersDone;
                }
            }
            else if (block.startsWith ("<" + pluginUri + ">"))
            {
                // Adds the simulator class and drops the lines that JUCE leaves empty. The
                // replacements match the text exactly.
                block = block.replace ("\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:SimulatorPlugin ;")
                            .replace ("\tdoap:description \"\" ;\n", "")
                            .replace ("\t\tfoaf:homepage <> ;\n", "")
                            .replace ("\t\tfoaf:mbox <> ;\n", "");
                pluginDone = true;
            }
            out.add (block);
        }
        // The edits rely on the form of JUCE's output, so the count makes a mismatch an error
        // rather than a half-completed file: rewrite saves nothing when error is set.
        if (parametersDone != all.size() || ! pluginDone)
            error = "dsp.ttl holds " + juce::String (parametersDone) + " of the " + juce::String (all.size())
                    + " parameters" + (pluginDone ? "" : " and no plug-in description");
        return out.joinIntoString ("\n\n");
    }

    // The presets JUCE lists in program order under zero-padded names, each with its
    // number in the label and in its room's bank.
    juce::String completeManifest (const juce::String& text, juce::String& error)
    {
        const auto names = FactoryPrograms::names();
        const auto rooms = BrakmoorChoices::spaces();
        juce::StringArray out;
        int presetsDone = 0;
        for (auto block : juce::StringArray::fromTokens (text.replace ("\n\n", "\x01"), "\x01", ""))
        {
            const auto head = pluginUri + ":preset";
            if (block.startsWith ("<" + head))
            {
                const int number = block.fromFirstOccurrenceOf (head, false, false).getIntValue();
                const int index = number - 1;
                // A preset whose number has no factory program is dropped, as the block is never
                // added to the output.
                if (! juce::isPositiveAndBelow (index, names.size()))
                    continue;
                // Spreads the programs evenly over the rooms, so they must be listed room by room
                // in equal numbers. With 12 programs and 3 rooms, index 3 gives 3 * 3 / 12 = 0 and
                // index 4 gives 1.
                const int bank = index * rooms.size() / names.size();
                // Two digits make an alphabetical listing follow the program order: "preset3"
                // becomes "preset03", which sorts before "preset10". The closing bracket in the
                // pattern keeps preset 1 from matching preset 10.
                block = block.replace ("<" + head + juce::String (number) + ">",
                                       "<" + head + juce::String (number).paddedLeft ('0', 2) + ">")
                            .replace ("\trdfs:label \"" + names[index] + "\" ;",
                                      "\trdfs:label \"" + juce::String (number).paddedLeft ('0', 2) + " "
                                          + names[index] + "\" ;\n\tpset:bank <" + pluginUri + ":bank"
                                          + juce::String (bank + 1) + "> ;");
                ++presetsDone;
            }
            out.add (block);
        }
        // Defines the banks that the presets point to; both number them from 1, in the order of
        // the rooms.
        for (int bank = 0; bank < rooms.size(); ++bank)
            out.add ("<" + pluginUri + ":bank" + juce::String (bank + 1) + ">\n\ta pset:Bank ;\n\trdfs:label \""
                     + rooms[bank] + "\" .");
        if (presetsDone != names.size())
            error = "manifest.ttl holds " + juce::String (presetsDone) + " of the " + juce::String (names.size())
                    + " programs";
        return out.joinIntoString ("\n\n") + "\n";
    }

    // Runs an edit over the whole text of a file and saves it only if the edit reported no error.
    // A missing dsp.ttl loads as empty text and fails on the parameter count.
    bool rewrite (const juce::File& file, const std::function<juce::String (const juce::String&, juce::String&)>& edit)
    {
        juce::String error;
        const auto text = edit (file.loadFileAsString(), error);
        if (error.isNotEmpty() || ! file.replaceWithText (text, false, false, "\n"))
        {
            std::fprintf (stderr, "corvantis-lv2-metadata: %s: %s\n", file.getFullPathName().toRawUTF8(),
                          error.isNotEmpty() ? error.toRawUTF8() : "cannot write");
            return false;
        }
        return true;
    }
}
} // namespace corvantis

// Expects a bundle as JUCE wrote it: the lines searched for are still there after a pass, so a
// second one would insert units and banks again. Returns 2 for wrong usage and 1 if a file could
// not be completed.
int main (int argc, char** argv)
{
    using namespace corvantis;
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: corvantis-lv2-metadata BUNDLE.lv2\n");
        return 2;
    }
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    juce::OwnedArray<juce::RangedAudioParameter> all;
    // release hands each parameter over to the array, which deletes it at the end of main.
    for (auto& parameter : BrakmoorParameters::makeAll())
        all.add (parameter.release());

    // The manifest is edited only once dsp.ttl has been completed and saved.
    const bool ok = rewrite (bundle.getChildFile ("dsp.ttl"), [&] (const juce::String& t, juce::String& e)
                             { return completeDsp (t, all, e); })
                    && rewrite (bundle.getChildFile ("manifest.ttl"), completeManifest);
    return ok ? 0 : 1;
}
