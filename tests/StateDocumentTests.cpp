/*
 * Builds small XML documents by hand and checks what reading and upgrading them yields. Text is
 * wrapped into the binary block a host would hold, parsed against the schema taken from the
 * parameter layout, and read back as the values the parameters would hold. The upgrade test adds a
 * migration step, which must come after parsing because it works on the parsed document. Neither
 * test applies a document to a plug-in.
 */
#include "processor/StateDocument.h"
#include "processor/StateMigration.h"
#include "processor/StateSchema.h"
#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

// The document read and brought forward on its own: the plug-in's parameter
// layout on a bare processor, no plug-in instance.
namespace
{
    // Bad XML text records a failure and yields an empty block; the check does not stop the
    // calling test.
    juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr) << xmlText;
        juce::MemoryBlock block;
        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    struct Layout
    {
        ParameterHost host;
        // Members initialise in declaration order, so the host must stay above the schema that is
        // read from it.
        StateSchema schema = StateSchema::of (host);

        // The value list runs parallel to schema.parameters, so the index of the matching id picks
        // the value. An unknown id fails the test and returns a number that no expectation here
        // uses.
        double valueOf (const StateDocument& d, const char* id) const
        {
            const auto values = d.parameterValues (schema);
            for (size_t i = 0; i < schema.parameters.size(); ++i)
                if (schema.parameters[i].id == id)
                    return values[i];
            ADD_FAILURE() << id;
            return -1.0e9;
        }
    };
}

TEST (StateDocument, ParseKeepsWhatTheDocumentWroteAndRefusesBeforeReadingImpulses)
{
    Layout layout;
    const auto wav = makeImpulseWav (1, 44100.0, 800);
    const auto xml = "<BRAKMOOR version=\"13x\" program=\"99\" presetName=\"Mine\" customWav=\"" + wav.toBase64Encoding()
                   + "\" customName=\"a.wav\">"
                     "<PARAM id=\"input\" value=\"40\"/><PARAM id=\"input\" value=\"junk\"/>"
                     "<PARAM id=\"model\" value=\"2 (old)\"/><PARAM id=\"roomSize\"/><PARAM id=\"nothing\" value=\"zz\"/>"
                     "<PARAM id=\"custom\" value=\"1\"/><PARAM id=\"customB\" value=\"1\"/></BRAKMOOR>";
    const auto block = wrap (xml);

    StateDocument d;
    juce::String error;
    ASSERT_TRUE (StateDocument::parse (block.getData(), (int) block.getSize(), layout.schema, d, error)) << error;
    // The integer at the front of "13x" counts and the rest is ignored.
    EXPECT_EQ (d.version, 13);
    EXPECT_EQ (d.program, 99);                          // clamped only when applied
    EXPECT_EQ (d.presetName, juce::String ("Mine"));
    EXPECT_FALSE (d.presetId.has_value());
    EXPECT_TRUE (d.wav[0] == wav);
    EXPECT_EQ (d.wavName[0], "a.wav");
    EXPECT_TRUE (d.wav[1].isEmpty());

    // Known parameters as written (the first PARAM of an id), unknown ones only leniently.
    EXPECT_EQ (d.values.at ("input"), 40.0);
    EXPECT_EQ (layout.valueOf (d, "input"), 24.0);      // in range once held
    // "2 (old)" is not a plain number, so the parameter does not count as set, yet the lenient
    // read still takes its leading 2.
    EXPECT_FALSE (d.sets ("model"));
    EXPECT_EQ (d.writtenValue ("model", 0.0), 2.0);
    EXPECT_EQ (d.writtenValue ("roomSize", 40.0), 40.0); // no value attribute
    EXPECT_EQ (layout.valueOf (d, "custom"), 1.0);
    EXPECT_EQ (layout.valueOf (d, "customB"), 0.0);     // no file for B
    EXPECT_EQ (layout.valueOf (d, "blend"), 100.0);     // default

    // A bad parameter is reported ahead of a bad impulse, and the output is left alone.
    const auto both = wrap ("<BRAKMOOR customWav=\"12.AAAA\"><PARAM id=\"output\" value=\"1 dB\"/></BRAKMOOR>");
    // The copy starts out filled, with program 99, so a failed parse that wrote or cleared
    // anything would show.
    StateDocument untouched = d;
    EXPECT_FALSE (StateDocument::parse (both.getData(), (int) both.getSize(), layout.schema, untouched, error));
    // Both parts of the document are bad, so the message shows which check ran first.
    EXPECT_EQ (error, "Preset has an invalid parameter.");
    EXPECT_EQ (untouched.program, 99);
}

TEST (StateMigration, EachStepConvertsOnlyTheVersionsThatNeedIt)
{
    // The last three fields are the values held after migration. Where params leaves one out, the
    // layout's default is expected: space 1, extraIR 0, extraIRB 1.
    struct Case
    {
        const char* what;
        const char* params;
        int version;
        double space, extraIR, extraIRB;
    };

    // Before version 14, extraIR 0 deferred to the model switch and other numbers sat one higher:
    // 4 becomes 3, while 0.7 reads as 0 and model 1.9 as 1, giving 7. A switch at 2 gives 11.
    const Case cases[] = {
        { "version 11: space 2 was the concert hall", R"(<PARAM id="space" value="2"/>)", 11, 6.0, 0.0, 1.0 },
        { "version 11: a space that holds as 2", R"(<PARAM id="space" value="2.3"/>)", 11, 6.0, 0.0, 1.0 },
        { "version 11: other spaces stay", R"(<PARAM id="space" value="3"/>)", 11, 3.0, 0.0, 1.0 },
        { "version 10 had today's list", R"(<PARAM id="space" value="2"/>)", 10, 2.0, 0.0, 1.0 },
        { "version 12 had today's list", R"(<PARAM id="space" value="2"/>)", 12, 2.0, 0.0, 1.0 },
        { "version 11 also renumbers guitars",
          R"(<PARAM id="space" value="2"/><PARAM id="extraIR" value="4"/><PARAM id="extraIRB" value="1"/>)", 11, 6.0, 3.0, 0.0 },
        { "model switch read as an integer",
          R"(<PARAM id="extraIR" value="0.7"/><PARAM id="model" value="1.9"/><PARAM id="extraIRB" value="0"/><PARAM id="modelB" value="2"/>)",
          13, 1.0, 7.0, 11.0 },
        { "negative versions are old too", R"(<PARAM id="extraIR" value="3"/>)", -4, 1.0, 2.0, 1.0 },
        { "version 14 numbers as today", R"(<PARAM id="extraIR" value="0"/><PARAM id="model" value="2"/>)", 14, 1.0, 0.0, 1.0 },
        { "a guitar the document does not set keeps its default", R"(<PARAM id="model" value="2"/>)", 5, 1.0, 0.0, 1.0 },
    };

    // One layout serves all cases, since only the document changes and each case parses into a new
    // one.
    Layout layout;
    for (const auto& c : cases)
    {
        const auto block = wrap ("<BRAKMOOR version=\"" + juce::String (c.version) + "\">" + c.params + "</BRAKMOOR>");
        StateDocument d;
        juce::String error;
        ASSERT_TRUE (StateDocument::parse (block.getData(), (int) block.getSize(), layout.schema, d, error)) << c.what;
        StateMigration::migrate (d, layout.schema);
        EXPECT_EQ (d.version, StateDocument::currentVersion) << c.what;
        EXPECT_EQ (layout.valueOf (d, "space"), c.space) << c.what;
        EXPECT_EQ (layout.valueOf (d, "extraIR"), c.extraIR) << c.what;
        EXPECT_EQ (layout.valueOf (d, "extraIRB"), c.extraIRB) << c.what;
    }
}
