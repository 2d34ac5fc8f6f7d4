/*
 * Tests the binary state block that the processor writes and restores: its layout, what a restore
 * changes, which blocks it refuses, how older documents are converted, and the trip through a
 * hosted plug-in bundle. Most tests put a processor into a known state, take its block with
 * stateOf, edit the XML or the raw bytes, and give the result to restore. The wrap helpers turn
 * edited XML back into a block. Snapshot records what can be seen of a processor, so that a
 * refused restore can be shown to have left it alone. makeDistinct supplies a state far from the
 * defaults, because a field that is lost or merged would not show in a default one.
 */
#include "processor/Processor.h"
#include "processor/StateDocument.h"
#include "support/ParameterHost.h"
#include "support/HostedPlugin.h"
#include "support/TestProgram.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // Gives the element the same binary wrapper that a host block has, so edited XML reaches
    // restore past its header checks.
    juce::MemoryBlock wrap (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Text that does not parse is recorded as a non-fatal failure and gives an empty block, so a
    // typo in a case is reported with its text instead of dereferencing null.
    juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr) << xmlText;
        return xml != nullptr ? wrap (*xml) : juce::MemoryBlock();
    }

    // Everything a refused restore must leave alone.
    struct Snapshot
    {
        juce::MemoryBlock state;
        juce::String name, id;
        bool modified = false;
        // The change count and the slot versions are kept besides the state bytes because they
        // reveal a restore that altered something and then put the old values back, which a
        // comparison of blocks alone would miss.
        int changes = 0;
        int versions[BrakmoorProcessor::numSlots] {};

        // Reads only through the public getters, so the same constructor serves for the record
        // taken beforehand and for the one expectSame takes to compare with it.
        explicit Snapshot (BrakmoorProcessor& p)
            : state (stateOf (p)), name (p.getPresetName()), id (p.getPresetId()),
              modified (p.isModified()), changes (p.getChangeCount())
        {
            for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
                versions[i] = p.getSlot (i).version.load();
        }

        // Takes a second snapshot and compares field by field. The checks are non-fatal, so one
        // call reports each field that moved; `what` names the case in the message.
        void expectSame (BrakmoorProcessor& p, const juce::String& what) const
        {
            const Snapshot now (p);
            // Comparing inside EXPECT_TRUE keeps the bytes of both blocks, embedded WAVs included,
            // out of the failure message.
            EXPECT_TRUE (now.state == state) << what;
            EXPECT_EQ (now.name, name) << what;
            EXPECT_EQ (now.id, id) << what;
            EXPECT_EQ (now.modified, modified) << what;
            EXPECT_EQ (now.changes, changes) << what;
            for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
                EXPECT_EQ (now.versions[i], versions[i]) << what << " slot " << i;
        }
    };

    // A processor far from its defaults: a program, tweaks on top, both custom
    // impulses, a saved preset identity.
    void makeDistinct (BrakmoorProcessor& p, const TempFolder& folder)
    {
        p.setCurrentProgram (37);

        int i = 0;
        for (auto* parameter : p.getParameters())
        {
            // Spreads the normalised values over the range: 0.137, 0.428, 0.719, then 1.010, which
            // wraps to 0.010. A target within 0.05 of the present value moves by half the range,
            // so with a present value of 0.15 the first target becomes 0.637. Without this a
            // parameter could stay where the program had put it and a lost value would go
            // unnoticed.
            const float target = std::fmod (0.137f + 0.291f * (float) i++, 1.0f);
            parameter->setValueNotifyingHost (std::abs (target - parameter->getValue()) < 0.05f
                                                  ? std::fmod (target + 0.5f, 1.0f)
                                                  : target);
        }
        // Overrides whatever the loop gave this parameter, so the state has a fixed bypass value.
        setParameter (p, "bypass", 0.0f);

        juce::String error;
        // A fatal assertion returns from this helper only, not from the test that called it, and
        // needs the helper to return void. The imports come before the save, so the saved preset
        // already has both impulses.
        ASSERT_TRUE (p.importIR (folder.write ("Body A.wav", makeImpulseWav (1, 44100.0, 2000, 3)), error, 0)) << error;
        ASSERT_TRUE (p.importIR (folder.write ("Body B.wav", makeImpulseWav (2, 96000.0, 4000, 4)), error, 1)) << error;
        ASSERT_TRUE (p.savePreset (folder.file ("Warm Room.brakmoor"), error)) << error;
        setParameter (p, "input", 3.3f); // modified again after the save
    }

    const juce::String invalidSize = "Invalid preset size.";
    const juce::String unsupported = "Unsupported preset file.";
    const juce::String invalidParameter = "Preset has an invalid parameter.";
    // Only a prefix: when the embedded bytes decode from base-64 but are not a usable WAV, the
    // decoder's own message follows it. When the base-64 text itself is bad, nothing follows.
    const juce::String invalidIR = "Invalid embedded IR: ";
}

// Checks the block at three levels: the raw wrapper bytes, the XML inside, and a second processor
// restored from it, whose own block must then match byte for byte.
TEST (State, BlockLayoutAndRoundTripOfEveryField)
{
    TempFolder folder;
    BrakmoorProcessor source;
    makeDistinct (source, folder);
    const auto block = stateOf (source);

    // JUCE's binary XML wrapper: magic, text length, one line of XML, a zero byte.
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // Eight header bytes and the final zero make nine. The check is fatal because the reads below
    // would run past a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    // The bytes 56 43 32 21 are the characters "VC2!", read here as one little-endian number.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text alone, without the 8 header bytes and the terminating zero,
    // hence the 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const juce::String text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BRAKMOOR");
    EXPECT_EQ (xml->getIntAttribute ("version"), StateDocument::currentVersion);
    EXPECT_EQ (xml->getIntAttribute ("program"), 37);
    EXPECT_EQ (xml->getStringAttribute ("customName"), "Body A.wav");
    EXPECT_EQ (xml->getStringAttribute ("customNameB"), "Body B.wav");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Warm Room");
    EXPECT_TRUE (xml->getStringAttribute ("presetId").startsWith ("user:"));

    juce::MemoryBlock embedded;
    ASSERT_TRUE (embedded.fromBase64Encoding (xml->getStringAttribute ("customWavB")));
    // The slot's WAV is stored as the imported file's bytes, not as decoded or resampled audio.
    EXPECT_TRUE (embedded == makeImpulseWav (2, 96000.0, 4000, 4));

    // PARAM children in parameter order, values in parameter units.
    const auto& params = source.getParameters();
    // Fatal because the loop uses each child by index without a null check.
    ASSERT_EQ (xml->getNumChildElements(), params.size());
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), ranged->getParameterID());
        // The value is read back from decimal text, so a small tolerance is allowed here.
        EXPECT_NEAR (child->getDoubleAttribute ("value"), ranged->convertFrom0to1 (ranged->getValue()), 1e-4);
    }

    BrakmoorProcessor copy;
    juce::String error;
    ASSERT_TRUE (copy.restore (block.getData(), (int) block.getSize(), error)) << error;

    for (int i = 0; i < params.size(); ++i)
    {
        auto* expected = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        auto* restored = dynamic_cast<juce::RangedAudioParameter*> (copy.getParameters()[i]);
        // Much stricter than the check against the text above: the restored value must match the
        // live one to within a few units in the last place.
        EXPECT_FLOAT_EQ (restored->convertFrom0to1 (restored->getValue()), expected->convertFrom0to1 (expected->getValue()))
            << expected->getParameterID();
    }
    EXPECT_TRUE (copy.hasCustomIR (0));
    EXPECT_TRUE (copy.hasCustomIR (1));
    EXPECT_EQ (copy.getPresetId(), source.getPresetId());
    EXPECT_EQ (copy.getPresetName(), "Warm Room"); // restoring clears the modified mark
    EXPECT_EQ (copy.getCurrentProgram(), 37);       // the program the state was made from, changed since
    // The source was changed after its save, yet the copy counts as unmodified: a restored state
    // is the new reference point.
    EXPECT_FALSE (copy.isModified());
    // The equal bytes also show that the modified mark is not part of the block, since source and
    // copy differ in it.
    EXPECT_TRUE (stateOf (copy) == block);
}

// Restores a processor's own unchanged block. Even then each slot version must rise by exactly one
// and the change count by at least one, so code that watches these counters sees a restore whether
// or not the contents differ.
TEST (State, RestoreBumpsEveryImpulseVersionAndTheChangeCount)
{
    BrakmoorProcessor p;
    Snapshot before (p);
    const auto block = stateOf (p);

    juce::String error;
    ASSERT_TRUE (p.restore (block.getData(), (int) block.getSize(), error)) << error;
    EXPECT_GT (p.getChangeCount(), before.changes);
    for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
        EXPECT_EQ (p.getSlot (i).version.load(), before.versions[i] + 1) << i;
}

// Each edited block starts from a valid one and has one thing broken, so the expected message can
// be pinned to that cause. All cases run against the same processor, which must still match the
// first snapshot after each.
TEST (State, RefusedBlocksLeaveEverythingAsItWas)
{
    TempFolder folder;
    BrakmoorProcessor p;
    makeDistinct (p, folder);
    const Snapshot before (p);

    auto withAttribute = [&] (const char* name, const juce::String& text)
    {
        auto xml = xmlOf (before.state);
        xml->setAttribute (name, text);
        return wrap (*xml);
    };
    // Changes the PARAM with this id and leaves the rest valid. An id that matched nothing would
    // give back an acceptable block, and the case would then fail because restore succeeds.
    auto withParamValue = [&] (const char* id, const juce::String& text)
    {
        auto xml = xmlOf (before.state);
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == id)
                child->setAttribute ("value", text);
        return wrap (*xml);
    };
    auto b64 = [] (const juce::MemoryBlock& bytes) { return bytes.toBase64Encoding(); };

    // Has the RIFF and WAVE tags in the right places but no chunks after them, so a check of the
    // tags alone would let it through.
    const juce::MemoryBlock notAWav ("RIFF....WAVEjunkjunkjunk", 24);
    // 8000 samples at 8000 Hz last one second, twice the 500 ms limit.
    const auto tooLong = makeImpulseWav (1, 8000.0, 8000);
    // The reasons are taken from the decoder itself, so the cases check that restore passes them
    // on and do not depend on their wording.
    juce::String notAWavMessage, tooLongMessage;
    {
        BrakmoorProcessor::Decoded d;
        EXPECT_FALSE (BrakmoorProcessor::decode (notAWav, d, notAWavMessage, true));
        EXPECT_FALSE (BrakmoorProcessor::decode (tooLong, d, tooLongMessage, true));
    }

    const juce::String plainXml = "<BRAKMOOR version=\"16\"><PARAM id=\"input\" value=\"1\"/></BRAKMOOR>";
    // 24 * 1024 * 1024 is 25165824, so this is one byte over the limit.
    juce::MemoryBlock oversize ((size_t) 25165825, true);
    {
        // A valid block is placed at the start, which leaves the size as the reason to refuse; the
        // rest stays zero.
        auto valid = stateOf (p);
        oversize.copyFrom (valid.getData(), 0, valid.getSize());
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        juce::String message;
    };
    // The order matters: the host entry point is tried below with cases[6], the value "3 dB". A
    // case inserted before it would change which block that is.
    const Case cases[] = {
        { "one byte", juce::MemoryBlock ("x", 1), unsupported },
        { "over 24 MiB", oversize, invalidSize },
        { "plain XML without the header", juce::MemoryBlock (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8()), unsupported },
        { "another root tag", wrap ("<OTHER version=\"16\"/>"), unsupported },
        { "broken XML in the wrapper", [&] {
              auto b = before.state;
              auto* text = static_cast<char*> (b.getData());
              // The index is in characters but is used as a byte offset, which works because the
              // text before the root is plain ASCII. Replacing one byte with another keeps the
              // length field correct, so the refusal comes from the XML.
              const auto root = juce::String::fromUTF8 (text + 8, (int) b.getSize() - 9).indexOf ("<BRAKMOOR");
              text[8 + root] = '#'; // no root element any more
              return b; }(), unsupported },
        { "length field larger than the block", [&] { auto b = before.state; b.setSize (b.getSize() / 2); return b; }(), unsupported },
        { "a unit after the number", withParamValue ("input", "3 dB"), invalidParameter },
        { "NaN", withParamValue ("output", "nan"), invalidParameter },
        { "infinity", withParamValue ("output", "inf"), invalidParameter },
        { "overflowing exponent", withParamValue ("blend", "1e999"), invalidParameter },
        { "empty value", withParamValue ("pos1", ""), invalidParameter },
        { "value of the last parameter", withParamValue ("autoPair", "on"), invalidParameter },
        { "base-64 without a byte count", withAttribute ("customWav", "AAAA"), invalidIR },
        { "negative byte count", withAttribute ("customWav", "-1.AAAA"), invalidIR },
        { "byte count beyond the data", withAttribute ("customWavB", "2000000000.AAAA"), invalidIR },
        { "bytes that are not a WAV", withAttribute ("customWav", b64 (notAWav)), invalidIR + notAWavMessage },
        { "WAV B over 500 ms", withAttribute ("customWavB", b64 (tooLong)), invalidIR + tooLongMessage },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (p.restore (c.block.getData(), (int) c.block.getSize(), error)) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        before.expectSame (p, c.what);
    }

    juce::String error;
    // A size of zero is refused with a valid pointer and with a null one, both with the size
    // message.
    EXPECT_FALSE (p.restore (before.state.getData(), 0, error));
    EXPECT_EQ (error, invalidSize);
    EXPECT_FALSE (p.restore (nullptr, 0, error));
    EXPECT_EQ (error, invalidSize);
    before.expectSame (p, "empty block");

    // The host's entry point refuses the same way, silently.
    p.setStateInformation (cases[6].block.getData(), (int) cases[6].block.getSize());
    // This call returns nothing and gives no error text, so an unchanged snapshot is the only sign
    // of the refusal.
    before.expectSame (p, "setStateInformation");
}

// Each case restores a minimal document and checks only the parameters it lists. Some rules depend
// on the version number, others on a parameter being absent: without autoPair, an inverted B or a
// B offset gives 0 and otherwise 1; without dual, a mix of 30 switches it on; without reverbType,
// a room size of 60 gives 1 and 49.9 gives 0. A stored value wins over such a derived one.
TEST (State, OlderDocumentsAreConverted)
{
    struct Case
    {
        const char* what;
        const char* xml;
        std::vector<std::pair<const char*, float>> expected;
    };

    // In the version 0, 12 and 13 cases, guitar numbers above 0 move down by one: 5 becomes 4 and
    // 12 becomes 11. Number 0 is split by the model switch: 1 gives 7 and 2 gives 11. A missing
    // switch differs by side, giving 3 for extraIR but 7 for extraIRB. From version 14 the numbers
    // are taken as they stand. The custom value "0." is base-64 text for zero bytes, so the slot
    // has no WAV and its switch is turned off.
    const Case cases[] = {
        { "old guitar numbering, model switch 1",
          R"(<BRAKMOOR version="12"><PARAM id="extraIR" value="0"/><PARAM id="model" value="1"/></BRAKMOOR>)",
          { { "extraIR", 7.0f } } },
        { "old guitar numbering shifts down",
          R"(<BRAKMOOR version="12"><PARAM id="extraIR" value="5"/><PARAM id="extraIRB" value="12"/></BRAKMOOR>)",
          { { "extraIR", 4.0f }, { "extraIRB", 11.0f } } },
        { "old model 2 and missing models",
          R"(<BRAKMOOR version="13"><PARAM id="extraIR" value="0"/><PARAM id="extraIRB" value="0"/><PARAM id="modelB" value="2"/></BRAKMOOR>)",
          { { "extraIR", 3.0f }, { "extraIRB", 11.0f } } },
        { "missing model B counts as 1",
          R"(<BRAKMOOR version="0"><PARAM id="extraIRB" value="0"/></BRAKMOOR>)",
          { { "extraIRB", 7.0f } } },
        { "version 14 guitars are current",
          R"(<BRAKMOOR version="14"><PARAM id="extraIR" value="5"/><PARAM id="extraIRB" value="0"/></BRAKMOOR>)",
          { { "extraIR", 5.0f }, { "extraIRB", 0.0f } } },
        { "version 11 space 2 is the concert hall",
          R"(<BRAKMOOR version="11"><PARAM id="space" value="2"/></BRAKMOOR>)",
          { { "space", 6.0f } } },
        { "version 11 other spaces stay",
          R"(<BRAKMOOR version="11"><PARAM id="space" value="3"/></BRAKMOOR>)",
          { { "space", 3.0f } } },
        { "version 16 space 2 stays",
          R"(<BRAKMOOR version="16"><PARAM id="space" value="2"/></BRAKMOOR>)",
          { { "space", 2.0f } } },
        { "no autoPair, inverted B",
          R"(<BRAKMOOR version="16"><PARAM id="invertB" value="1"/></BRAKMOOR>)",
          { { "autoPair", 0.0f } } },
        { "no autoPair, B offset",
          R"(<BRAKMOOR version="16"><PARAM id="bOffset" value="-2.5"/></BRAKMOOR>)",
          { { "autoPair", 0.0f } } },
        { "no autoPair, nothing set",
          R"(<BRAKMOOR version="16"/>)",
          { { "autoPair", 1.0f }, { "dual", 0.0f }, { "reverbType", 0.0f } } },
        { "no dual, A/B mix 30",
          R"(<BRAKMOOR version="16"><PARAM id="irMix" value="30"/></BRAKMOOR>)",
          { { "dual", 1.0f }, { "irMix", 30.0f } } },
        { "stored dual wins over the mix",
          R"(<BRAKMOOR version="16"><PARAM id="irMix" value="30"/><PARAM id="dual" value="0"/></BRAKMOOR>)",
          { { "dual", 0.0f } } },
        { "no reverbType, room size 60",
          R"(<BRAKMOOR version="16"><PARAM id="roomSize" value="60"/></BRAKMOOR>)",
          { { "reverbType", 1.0f } } },
        { "no reverbType, room size 49.9",
          R"(<BRAKMOOR version="16"><PARAM id="roomSize" value="49.9"/></BRAKMOOR>)",
          { { "reverbType", 0.0f } } },
        { "custom switch without a file",
          R"(<BRAKMOOR version="16" customWav="0." customName="x.wav"><PARAM id="custom" value="1"/><PARAM id="customB" value="1"/></BRAKMOOR>)",
          { { "custom", 0.0f }, { "customB", 0.0f } } },
        { "values are clamped and choices rounded",
          R"(<BRAKMOOR version="16"><PARAM id="input" value="40"/><PARAM id="output" value="-1e6"/><PARAM id="mic" value="2.6"/><PARAM id="bypass" value="0.7"/></BRAKMOOR>)",
          { { "input", 24.0f }, { "output", -24.0f }, { "mic", 3.0f }, { "bypass", 1.0f } } },
        { "unknown parameters and attributes are ignored, missing ones take defaults",
          R"(<BRAKMOOR version="16" future="1"><PARAM id="nothing" value="zz"/><OTHER id="input" value="5"/><PARAM id="lowCut" value=" 120"/></BRAKMOOR>)",
          { { "input", 0.0f }, { "lowCut", 120.0f }, { "blend", 100.0f }, { "dist2", 50.0f } } },
        { "first of two PARAMs with one id wins",
          R"(<BRAKMOOR version="16"><PARAM id="early" value="12"/><PARAM id="early" value="80"/></BRAKMOOR>)",
          { { "early", 12.0f } } },
    };

    for (const auto& c : cases)
    {
        BrakmoorProcessor p;
        setParameter (p, "early", 55.0f); // every parameter is replaced, not merged
        const auto block = wrap (juce::String (c.xml));
        juce::String error;
        ASSERT_TRUE (p.restore (block.getData(), (int) block.getSize(), error)) << c.what << ": " << error;
        for (const auto& [id, expected] : c.expected)
            EXPECT_NEAR (parameterValue (p, id), expected, 1e-4) << c.what << ": " << id;
        // A document that sets this parameter itself cannot be used for the leftover check below.
        if (juce::String (c.xml).contains ("early"))
            continue;
        // The default is 0, so 55 here would mean that a parameter missing from the document had
        // kept its old value.
        EXPECT_EQ (parameterValue (p, "early"), 0.0f) << c.what;
    }
}

// A missing name becomes "Imported preset". Without an id, a name that exactly matches a factory
// preset gives a "factory:" id and another gives "user:" plus the name; the lower-case "chapel"
// shows that case counts. A stored factory id decides the name too, so "whatever" is dropped, and
// its old guitar name is replaced in both.
TEST (State, IdentityAndProgramOfRestoredDocuments)
{
    struct Case
    {
        const char* xml;
        const char* name;
        const char* id;
        int program;   // the block's program attribute, as restored and saved again
    };

    // The program is brought into 0 to 63: 99 becomes 63 and -3 becomes 0. A missing attribute
    // gives 0, not the program selected before.
    const Case cases[] = {
        { R"(<BRAKMOOR/>)", "Imported preset", "user:Imported preset", 0 },
        { R"(<BRAKMOOR presetName="Chapel 3  MRT OM28" program="42"/>)", "Chapel 3  MRT OM28", "factory:Chapel 3  MRT OM28", 42 },
        { R"(<BRAKMOOR presetName="chapel 3  MRT OM28"/>)", "chapel 3  MRT OM28", "user:chapel 3  MRT OM28", 0 },
        { R"(<BRAKMOOR presetName="Mine" presetId="user:0123456789abcdef0123456789abcdef" program="99"/>)",
          "Mine", "user:0123456789abcdef0123456789abcdef", 63 },
        { R"(<BRAKMOOR presetName="whatever" presetId="factory:Studio A 3  OLD GUITAR" program="-3"/>)",
          "Studio A 3  TLR 614", "factory:Studio A 3  TLR 614", 0 },
    };

    for (const auto& c : cases)
    {
        BrakmoorProcessor p;
        // Program 9 and the changed input are there to be overwritten, so anything left from
        // before the restore would show in the checks.
        p.setCurrentProgram (9);
        setParameter (p, "input", 1.0f);
        const auto block = wrap (juce::String (c.xml));
        juce::String error;
        ASSERT_TRUE (p.restore (block.getData(), (int) block.getSize(), error)) << c.xml << error;
        EXPECT_EQ (p.getPresetName(), c.name) << c.xml;
        EXPECT_EQ (p.getPresetId(), c.id) << c.xml;
        const auto saved = stateOf (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("program"), c.program) << c.xml;
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.xml;
        EXPECT_FALSE (p.isModified());
    }
}

// Damages a valid block in two ways, by cutting it short and by flipping single bits. A cut block
// must be refused; a flipped one may be accepted, but a refusal must give a known message and
// change nothing.
TEST (State, TruncatedAndBitFlippedBlocksAreRefusedCleanly)
{
    // JUCE's XML parser takes some flipped bytes as attribute names that its own
    // element then asserts are invalid; the block is refused all the same.
    const ToleratedAssertion flippedNames ("juce_XmlElement.cpp:72");
    TempFolder folder;
    BrakmoorProcessor p;
    makeDistinct (p, folder);
    const auto valid = stateOf (p);
    // The embedded IR message is left out on purpose of this list: a truncated block has to be
    // refused before its WAV data is looked at.
    const juce::StringArray known { invalidSize, unsupported, invalidParameter };

    const Snapshot before (p);
    // Steps by one up to length 16 and then by about a sixteenth of the length, so the header is
    // covered byte by byte while a large block needs few rounds. The bound leaves out the whole
    // block and the one that lacks just its last byte.
    for (size_t length = 0; length + 1 < valid.getSize(); length += 1 + length / 16)
    {
        juce::String error;
        EXPECT_FALSE (p.restore (valid.getData(), (int) length, error)) << length;
        EXPECT_TRUE (known.contains (error)) << length << ": " << error;
        before.expectSame (p, "truncated to " + juce::String ((int) length));
    }

    // The fixed seed makes each run flip the same bits, so a failure can be repeated.
    juce::Random random (7);
    for (int trial = 0; trial < 400; ++trial)
    {
        // A fresh copy for each trial, so that flips do not add up.
        auto block = valid;
        // Half the flips land in the XML outside the embedded WAV text.
        const size_t at = trial % 2 == 0 ? (size_t) random.nextInt ((int) block.getSize())
                                         : (size_t) random.nextInt (8 + 6000) % block.getSize();
        // XOR with a single set bit always changes the byte, so no trial tests an undamaged block.
        static_cast<juce::uint8*> (block.getData())[at] ^= (juce::uint8) (1 << random.nextInt (8));

        // Taken anew in each trial because an earlier flip may have been accepted and have changed
        // the processor; the snapshot from before the loop would then no longer apply.
        const Snapshot now (p);
        juce::String error;
        if (p.restore (block.getData(), (int) block.getSize(), error))
            continue; // a flip inside a value can still be a valid document

        EXPECT_TRUE (known.contains (error) || error.startsWith (invalidIR)) << error;
        now.expectSame (p, "bit flip at " + juce::String ((int) at));
    }

    // Whatever was accepted, the processor still writes a block it can read back.
    const auto after = stateOf (p);
    juce::String error;
    EXPECT_TRUE (p.restore (after.getData(), (int) after.getSize(), error)) << error;
}

// Passes the state from a directly built processor into one loaded bundle, saves it there, loads
// that into a second bundle, and compares what the second one saves with the original.
TEST (State, HostedBundleRoundTrip)
{
    // Declared first so that it is destroyed last: JUCE's message handling must outlive both
    // plug-in instances.
    juce::ScopedJuceInitialiser_GUI juce;

    // The hosting layer keeps the plug-in's own block inside its "VST3PluginState" document.
    auto toHosted = [] (const juce::MemoryBlock& block)
    {
        juce::XmlElement outer ("VST3PluginState");
        outer.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
        juce::MemoryBlock hosted;
        juce::AudioProcessor::copyXmlToBinary (outer, hosted);
        return hosted;
    };
    auto fromHosted = [] (const juce::MemoryBlock& hosted)
    {
        // Stays empty if the outer document or its IComponent element is missing.
        juce::MemoryBlock component;
        if (auto outer = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize()))
            if (auto* c = outer->getChildByName ("IComponent"))
                component.fromBase64Encoding (c->getAllSubText());
        return xmlOf (component);
    };

    TempFolder folder;
    BrakmoorProcessor source;
    makeDistinct (source, folder);
    const auto expected = xmlOf (stateOf (source));

    juce::String error;
    auto first = loadBundle (error);
    ASSERT_NE (first, nullptr) << error;
    // The block is wrapped by hand because the source is not hosted, while the instances expect
    // the hosting layer's form.
    const auto given = toHosted (stateOf (source));
    first->setStateInformation (given.getData(), (int) given.getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto second = loadBundle (error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    const auto restored = fromHosted (again);
    ASSERT_NE (restored, nullptr);
    // With false, the order of the attributes counts as well, so this compares the documents
    // strictly. The checks after it repeat a few fields by name, which tells more than a bare
    // false when one of them is lost.
    EXPECT_TRUE (restored->isEquivalentTo (expected.get(), false));
    EXPECT_EQ (restored->getStringAttribute ("customName"), "Body A.wav");
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Warm Room");
    EXPECT_EQ (restored->getIntAttribute ("program"), 37);

    // The host sees the same parameter values on both instances.
    ASSERT_GE (second->getParameters().size(), 73);
    for (int i = 0; i < 73; ++i)
    {
        auto* a = first->getParameters()[i];
        auto* b = second->getParameters()[i];
        EXPECT_EQ (b->getText (b->getValue(), 100), a->getText (a->getValue(), 100)) << a->getName (100);
        // The shown text is compared with the source as well, so two instances that agree on a
        // wrong value still fail. It relies on the hosted parameters having the same order as the
        // processor's own.
        EXPECT_EQ (b->getText (b->getValue(), 100), source.getParameters()[i]->getCurrentValueAsText()) << a->getName (100);
    }
}
