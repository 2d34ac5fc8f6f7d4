/*
 * Checks how the render tool reads its options, on two levels. Program names and --set values are
 * tested in this process by calling RenderOptions directly, where a refusal arrives as a
 * RenderFailure and refusal() turns it into its message. The parameter list, the output folder and
 * the guitar impulses are tested by running the built tool and looking at its exit code, its text
 * and the files it writes. For the impulses, the same import done on a BrakmoorProcessor and saved
 * as a preset gives the render to compare with.
 */
#include "RenderOptions.h"

#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"

#include "support/ParameterHost.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    ToolRun runTool (const juce::String& arguments, const TempFolder& folder)
    {
        return runProgram (CORVANTIS_RENDER_TOOL, arguments, folder);
    }

    juce::String q (const juce::File& f) { return quoted (f); }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Buffers of different shape count as hugely different, which fails both the exact and the
        // tolerant comparison below and keeps the loop from reading past the shorter one.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return 1.0e9f;
        float largest = 0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    // A sine that dies away, the same in each channel. At 48 kHz, 0.02 radians a sample is about
    // 153 Hz; after 20000 samples the level has fallen from 0.4 to about 0.15.
    float pluckedTone (int, int i) { return 0.4f * std::sin (0.02f * (float) i) * std::exp (-(float) i / 20000.0f); }

    // Runs f and returns the message of the RenderFailure it throws. An f that is not refused
    // gives an empty string, so the checks for a message fail then. Other exceptions pass through.
    juce::String refusal (const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const RenderFailure& failure)
        {
            return failure.message;
        }
        return {};
    }

    // The value a --set gives the parameter, in its own units.
    float setting (const BrakmoorProcessor& p, const juce::String& text)
    {
        // Fresh options hold this one setting, so the first entry of the job is the one it made: a
        // parameter index with a value from 0 to 1. Converting that back through the parameter's
        // range gives the units the tests are written in. A refused text leaves through the
        // exception, which refusal() catches.
        RenderOptions o;
        o.settings.add (text);
        RenderJob job;
        o.addSettings (p, job);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[job.settings.getFirst().first]);
        return parameter->convertFrom0to1 (job.settings.getFirst().second);
    }
}

TEST (RenderToolOptions, ProgramNamesInAnyCaseAndSpacing)
{
    // The last name is just the beginning of a program's name; it is enough because one program
    // alone starts that way.
    for (const auto* name : { "Chapel 2  LKW D32", "chapel 2 lkw d32", "CHAPEL 2 LKW D32", "Chapel2LKWD32", " chapel  2   lkw d32 ", "chapel 2" })
        EXPECT_EQ (RenderOptions::programIndex (name), 41) << name;
    EXPECT_EQ (RenderOptions::programIndex ("studio a 7"), 22);

    // Spacing and case never make two programs one.
    juce::StringArray keys;
    // Strips the names of case and spaces and counts those that remain distinct. Two programs with
    // the same key would make the count fall short and a typed name ambiguous.
    for (const auto& name : FactoryPrograms::names())
        keys.addIfNotAlreadyThere (name.toLowerCase().removeCharacters (" "));
    EXPECT_EQ (keys.size(), FactoryPrograms::numPrograms);

    // A wrong name is answered with the closest ones.
    const auto message = refusal ([] { RenderOptions::programIndex ("LKW D32"); });
    EXPECT_TRUE (message.startsWith ("no factory program named \"LKW D32\"; did you mean ")) << message;
    EXPECT_EQ (message.fromFirstOccurrenceOf ("did you mean ", false, false).upToFirstOccurrenceOf ("?", false, false),
               "\"Chapel 2  LKW D32\", \"Concert Hall 3  LKW D32\" or \"Chapel 5  MRT 000+LKW D32\"") << message;
    EXPECT_TRUE (refusal ([] { RenderOptions::programIndex ("Chapel 9  LKW D32"); }).contains ("\"Chapel 2  LKW D32\"")) << "one character off";
    // A beginning that fits eight programs: three of them are offered.
    const auto several = refusal ([] { RenderOptions::programIndex ("Studio A"); });
    const auto offered = several.fromFirstOccurrenceOf ("did you mean ", false, false).upToFirstOccurrenceOf ("?", false, false);
    // The message reads "A", "B" or "C". With " or " turned into a comma it splits into three, and
    // a comma inside the quotation marks would not split a name. The pieces keep a leading space,
    // hence the trim() before unquoted().
    const auto names = juce::StringArray::fromTokens (offered.replace (" or ", ", "), ",", "\"");
    EXPECT_EQ (names.size(), 3) << several;
    for (const auto& name : names)
        EXPECT_TRUE (name.trim().unquoted().startsWith ("Studio A ")) << several;
    // A bare number is taken as an index. The 64 programs count from 0, so 64 is the first index
    // past the end.
    EXPECT_TRUE (refusal ([] { RenderOptions::programIndex ("64"); }).contains ("no factory program 64"));
}

TEST (RenderToolOptions, ChoicesByTextAndSwitchesInWords)
{
    const BrakmoorProcessor p;
    // Part of a choice's name is enough if it fits one choice alone: "U87" finds "NMN U87 Ai". A
    // whole number, as in "mic=2", is the choice's index.
    EXPECT_EQ (setting (p, "mic=U87"), 1.0f);
    EXPECT_EQ (setting (p, "mic=nmn u87 ai"), 1.0f);
    EXPECT_EQ (setting (p, "mic=2"), 2.0f);
    EXPECT_EQ (setting (p, "technique=ORTF"), 3.0f);
    // The degree sign is two bytes in UTF-8, so the text goes through CharPointer_UTF8;
    // juce::String takes a plain char pointer as ASCII.
    EXPECT_EQ (setting (p, juce::String ("technique=") + juce::String (juce::CharPointer_UTF8 ("x/y 90\xc2\xb0"))), 1.0f);
    EXPECT_EQ (setting (p, "extraIR=J-45"), 4.0f);
    EXPECT_EQ (setting (p, "space=chapel"), 5.0f);
    for (const auto* on : { "on", "ON", "yes", "true", "1" })
        EXPECT_EQ (setting (p, juce::String ("eqOn=") + on), 1.0f) << on;
    for (const auto* off : { "off", "No", "false", "0" })
        EXPECT_EQ (setting (p, juce::String ("alignOn=") + off), 0.0f) << off;

    const auto refused = [&p] (const juce::String& text) { return refusal ([&] { setting (p, text); }); };
    // A text that fits two choices is refused with both of them, while one that fits none, a
    // fraction or an index past the end brings the whole numbered list.
    EXPECT_EQ (refused ("mic=NMN"), "\"NMN\" fits several choices of mic: \"NMN U87 Ai\", \"NMN KM184\"");
    EXPECT_TRUE (refused ("mic=Neumann").startsWith ("mic is one of 0 \"Original IR\", 1 \"NMN U87 Ai\"")) << refused ("mic=Neumann");
    EXPECT_TRUE (refused ("mic=4.5").startsWith ("mic is one of")) << refused ("mic=4.5");
    EXPECT_TRUE (refused ("mic=9").startsWith ("mic is one of"));
    EXPECT_EQ (refused ("eqOn=maybe"), "eqOn is a switch: give on or off (or 1/0, yes/no, true/false), not \"maybe\"");
    EXPECT_EQ (refused ("eqOn=0.5"), "eqOn is a switch: give on or off (or 1/0, yes/no, true/false), not \"0.5\"");
}

// Every range end --list-parameters shows is accepted as typed (a float range
// starts at 0.1f, not at 0.1), and just beyond it is refused with the range.
TEST (RenderToolOptions, EveryRangeEndAsListedIsAccepted)
{
    const BrakmoorProcessor p;
    int floats = 0;
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        // Choices and switches are other parameter classes and have no range to type, so they are
        // passed over.
        if (ranged == nullptr)
            continue;
        ++floats;
        const auto id = ranged->getParameterID();
        const auto& r = ranged->getNormalisableRange();
        // The value goes to the 0 to 1 scale and back, which may round it; the tolerance is a
        // millionth of the range's width.
        EXPECT_NEAR (setting (p, id + "=" + juce::String (r.start)), r.start, 1.0e-6f * (r.end - r.start)) << id;
        EXPECT_NEAR (setting (p, id + "=" + juce::String (r.end)), r.end, 1.0e-6f * (r.end - r.start)) << id;
        // One hundredth of the width below the start: for attack, from 0.1 to 100, that is 0.1 -
        // 0.999 = -0.899.
        const auto beyond = refusal ([&] { setting (p, id + "=" + juce::String (r.start - 0.01f * (r.end - r.start))); });
        EXPECT_TRUE (beyond.startsWith ("the value of " + id + " must lie from " + juce::String (r.start))) << beyond;
    }
    // Shows that the loop really met float parameters and did not pass by skipping them all.
    EXPECT_GT (floats, 40);
    // As floats, 0.1 and 0.3 are slightly above the decimal numbers (0.1f is about 0.1000000015),
    // so a typed 0.1 compared in double precision would fall below the range. The result must
    // equal the float exactly.
    EXPECT_EQ (setting (p, "attack=0.1"), 0.1f);
    EXPECT_EQ (setting (p, "midQ=0.3"), 0.3f);
    EXPECT_EQ (refusal ([&] { setting (p, "attack=0.05"); }), "the value of attack must lie from 0.1 to 100 ms, not 0.05");
}

TEST (RenderToolOptions, ListsParametersWithUnitsRangesDefaultsAndChoices)
{
    TempFolder folder;
    const auto r = runTool ("--list-parameters", folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    juce::StringArray lines;
    lines.addLines (r.out.trim());
    ASSERT_EQ (lines.size(), 73);
    // Finds a line by its first word, the parameter ID, and returns the rest without the padding
    // between them. An ID that is not listed gives an empty string, which fails the comparison.
    const auto line = [&lines] (const juce::String& id) {
        for (const auto& l : lines)
            if (l.upToFirstOccurrenceOf (" ", false, false) == id)
                return l.fromFirstOccurrenceOf (" ", false, false).trim();
        return juce::String();
    };
    EXPECT_EQ (line ("attack"), "Attack                          0.1 to 100 ms, default 15 ms");
    EXPECT_EQ (line ("ratio"), "Ratio                           1:1 to 12:1, default 3:1");
    EXPECT_EQ (line ("irMix"), "IR A / B                        0 to 100 % B, default 0 % B");
    EXPECT_EQ (line ("midQ"), "Mid Q                           0.3 to 4, default 1");
    EXPECT_EQ (line ("reverbOn"), "Reverb enabled                  switch on/off, default off");
    EXPECT_EQ (line ("alignOn"), "IR timing enabled               switch on/off, default on");
    EXPECT_TRUE (line ("space").startsWith ("Studio space                    choice, default 1 \"Wooden Room\": 0 \"Bedroom\", 1 \"Wooden Room\", 2 \"Studio A\"")) << line ("space");
}

TEST (RenderToolOptions, OutputFolderIsCreatedWithItsParents)
{
    TempFolder folder;
    const auto take = folder.write ("take.wav", makeWav (1, 48000.0, 4800, pluckedTone));
    // Three folder levels are missing here. With -o a missing folder is refused instead, as
    // tests/RenderToolTests.cpp checks.
    const auto r = runTool (q (take) + " -q --no-tail --output-dir " + q (folder.file ("miked/and/deeper")), folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (folder.file ("miked/and/deeper/take-corvantis.wav").existsAsFile());
}

// --guitar-a and --guitar-b import as the editor does: the render equals the one
// of a preset saved after the same import in the plug-in, in-process and hosted.
TEST (RenderToolOptions, GuitarImpulsesGoInThroughTheProcessorsImport)
{
    TempFolder folder;
    const auto take = folder.write ("take.wav", makeWav (1, 48000.0, 24000, pluckedTone));
    const auto body = folder.write ("my-body.wav", makeImpulseWav (1, 48000.0, 4800, 3));
    const auto other = folder.write ("other-body.wav", makeImpulseWav (2, 44100.0, 6000, 8));

    // One set of tool arguments, and what the processor must do to match it: the program to choose
    // and whether slot A, slot B or both get an impulse.
    struct Case
    {
        juce::String arguments;
        int program;
        bool a, b;
    };
    // Two of the cases name the impulse before the program. The import must still come after the
    // program, as it does on the processor below.
    const Case cases[] = {
        { "-p 12 --guitar-a " + q (body), 12, true, false },
        { "--guitar-b " + q (other) + " -p 3", 3, false, true },
        { "--guitar-a " + q (body) + " --guitar-b " + q (other) + " -p 30", 30, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.toStdString());
        const auto preset = folder.file ("imported.brakmoor");
        {
            BrakmoorProcessor p;
            p.setCurrentProgram (c.program);
            juce::String error;
            if (c.a)
            {
                ASSERT_TRUE (p.importIR (body, error, 0)) << error;
            }
            if (c.b)
            {
                ASSERT_TRUE (p.importIR (other, error, 1)) << error;
                // Importing into slot B does not finish the job for the comparison: --guitar-b
                // must also give the render that "dual" switched on gives.
                setParameter (p, "dual", 1.0f);
            }
            ASSERT_TRUE (p.savePreset (preset, error)) << error;
        }
        // Float output keeps the rounding of an integer format out of the comparison, and
        // --no-tail keeps the files short.
        const auto common = q (take) + " -q --float --no-tail -o ";
        const auto direct = folder.file ("direct.wav"), viaPreset = folder.file ("preset.wav"), hosted = folder.file ("hosted.wav");
        ASSERT_EQ (runTool (common + q (direct) + " " + c.arguments, folder).exitCode, 0);
        ASSERT_EQ (runTool (common + q (viaPreset) + " --preset " + q (preset), folder).exitCode, 0);
        const auto h = runTool (common + q (hosted) + " " + c.arguments + " --vst3 " + juce::String (CORVANTIS_VST3_BUNDLE).quoted(), folder);
        ASSERT_EQ (h.exitCode, 0) << h.err;

        const auto x = readWavFile (direct);
        // Two silent files would be equal as well, so the render must first be shown to hold
        // sound.
        EXPECT_GT (x.getRMSLevel (0, 0, x.getNumSamples()), 0.001f);
        // The preset goes the same way through the tool, so the samples must match to the bit in
        // value; the hosted plug-in is allowed a tiny difference.
        EXPECT_EQ (largestDifference (x, readWavFile (viaPreset)), 0.0f);
        EXPECT_LT (largestDifference (x, readWavFile (hosted)), 1.0e-6f);
    }

    // The import's own checks and messages; nothing is written.
    folder.write ("long.wav", makeImpulseWav (1, 48000.0, 30000, 1));
    folder.write ("silent.wav", makeWav (1, 48000.0, 480, [] (int, int) { return 0.0f; }));
    folder.write ("body.aif", juce::MemoryBlock ("FORM", 4));
    // The long impulse has 30000 samples at 48 kHz, which is 625 ms against the 500 ms allowed.
    // The last file is not written at all.
    const struct { const char* option; const char* file; const char* message; } wrong[] = {
        { "--guitar-a", "long.wav", "--guitar-a long.wav: Use a mono/stereo WAV, 8-192 kHz, up to 500 ms." },
        { "--guitar-b", "silent.wav", "--guitar-b silent.wav: The impulse is silent." },
        { "--guitar-a", "body.aif", "--guitar-a body.aif: Choose a WAV smaller than 8 MB." },
        { "--guitar-b", "none.wav", "--guitar-b impulse file not found: " },
    };
    const auto out = folder.file ("refused.wav");
    for (const auto& w : wrong)
    {
        const auto r = runTool (q (take) + " -q -o " + q (out) + " " + w.option + " " + q (folder.file (w.file)), folder);
        EXPECT_EQ (r.exitCode, 1) << w.file;
        EXPECT_TRUE (r.err.contains (juce::String ("corvantis-render: ") + w.message)) << r.err;
        EXPECT_FALSE (out.exists()) << w.file;
    }

    // An output that is one of the impulses is refused too.
    const auto r = runTool (q (take) + " -q -o " + q (body) + " --guitar-a " + q (body), folder);
    EXPECT_TRUE (r.err.contains ("is the guitar A file")) << r.err;
}
