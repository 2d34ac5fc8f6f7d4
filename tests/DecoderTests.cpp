/*
 * Pins down which impulse WAVs are taken, the exact text given for each refusal, and what an
 * import leaves behind in the processor. Byte blocks go straight to the static decode, while files
 * written to a temporary folder go through importIR, which adds its own checks on extension, size
 * and slot. The later tests follow accepted impulses into the status text, the change count and
 * the saved state, with a wait for the impulses before states are compared.
 */
#include "processor/Processor.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // These texts are compared for equality, so rewording one in the decoder means changing it
    // here too. The 8 MB they speak of is counted as 8 MiB: a file of 8388608 bytes passes the
    // size check and one of 8388609 does not.
    const juce::String sizeMessage = "WAV must be smaller than 8 MB.";
    const juce::String formatMessage = "Use a mono/stereo WAV, 8-192 kHz, up to 500 ms.";
    const juce::String invalidMessage = "WAV contains invalid samples.";
    const juce::String silentMessage = "The impulse is silent.";

    // Depends only on channel and index and stays within 0.5, so each run decodes the same finite
    // samples.
    float noise (int c, int i) { return std::sin (0.37f * (float) i + (float) c) * 0.5f; }

    // The block is taken by value, so the caller's WAV stays whole. Growing adds zeros behind the
    // WAV data; shrinking keeps only the first bytes.
    juce::MemoryBlock withSize (juce::MemoryBlock block, size_t size)
    {
        block.setSize (size, true);
        return block;
    }

    struct DecodeCase
    {
        const char* what;
        // Called inside the loop, so the block of more than 8 MiB exists only while its own row is
        // decoded.
        std::function<juce::MemoryBlock()> bytes;
        juce::String expectedError;   // empty: accepted
    };
}

TEST (Decoder, LimitsAndMessages)
{
    // An empty block gets the size message, though it is not too large. The 20-byte stump and the
    // random bytes have an acceptable size and so fail on format. The length limit is inclusive:
    // 24000 samples at 48000 Hz last 500 ms and pass, 24005 last about 500.1 ms and fail. A single
    // NaN or infinity among 100 samples is enough for a refusal.
    const DecodeCase cases[] = {
        { "empty", [] { return juce::MemoryBlock(); }, sizeMessage },
        { "8 MiB + 1", [] { return withSize (makeWav (1, 48000, 100, noise), 8388609); }, sizeMessage },
        { "3 channels", [] { return makeWav (3, 48000, 100, noise); }, formatMessage },
        { "4 kHz", [] { return makeWav (1, 4000, 100, noise); }, formatMessage },
        { "384 kHz", [] { return makeWav (1, 384000, 100, noise); }, formatMessage },
        { "exactly 500 ms at 48 kHz", [] { return makeWav (1, 48000, 24000, noise); }, {} },
        { "24005 samples at 48 kHz", [] { return makeWav (1, 48000, 24005, noise); }, formatMessage },
        { "8 kHz and 192 kHz are in range", [] { return makeWav (2, 8000, 10, noise); }, {} },
        { "192 kHz", [] { return makeWav (1, 192000, 10, noise); }, {} },
        { "16-bit PCM", [] { return makeWav (2, 44100, 500, noise, 16); }, {} },
        { "NaN sample", [] { return makeWav (1, 48000, 100, [] (int, int i) { return i == 50 ? std::nanf ("") : 0.1f; }); },
          invalidMessage },
        { "infinite sample", [] { return makeWav (1, 48000, 100, [] (int, int i) { return i == 3 ? INFINITY : 0.1f; }); },
          invalidMessage },
        { "all zeros", [] { return makeWav (2, 48000, 100, [] (int, int) { return 0.0f; }); }, silentMessage },
        { "truncated header", [] { return withSize (makeWav (1, 48000, 100, noise), 20); }, formatMessage },
        { "random bytes", []
          {
              juce::MemoryBlock b (4000);
              // The fixed seed gives the same bytes on each run, so a failure can be repeated.
              juce::Random r (7);
              for (size_t i = 0; i < b.getSize(); ++i)
                  b[i] = (char) r.nextInt (256);
              return b;
          }, formatMessage },
    };

    for (const auto& c : cases)
    {
        BrakmoorProcessor::Decoded decoded;
        juce::String error;
        const bool ok = BrakmoorProcessor::decode (c.bytes(), decoded, error, true);
        // An empty expected text stands for acceptance, so one field settles both the return value
        // and the message.
        EXPECT_EQ (ok, c.expectedError.isEmpty()) << c.what;
        EXPECT_EQ (error, c.expectedError) << c.what;
    }
}

TEST (Decoder, KeepsChannelsLengthAndRateAndNormalisesMeanEnergy)
{
    // Channel energies 3 and 1 (three and one samples of 1.0): mean 2, scaled by 1/sqrt(2).
    const auto wav = makeWav (2, 44100, 4, [] (int c, int i) { return c == 0 ? (i < 3 ? 1.0f : 0.0f) : (i == 0 ? 1.0f : 0.0f); });
    BrakmoorProcessor::Decoded d;
    juce::String error;
    ASSERT_TRUE (BrakmoorProcessor::decode (wav, d, error, true)) << error;
    EXPECT_EQ (d.buffer.getNumChannels(), 2);
    EXPECT_EQ (d.buffer.getNumSamples(), 4);
    EXPECT_DOUBLE_EQ (d.sampleRate, 44100.0);

    auto energy = [&d] (int c)
    {
        double e = 0;
        for (int i = 0; i < d.buffer.getNumSamples(); ++i)
            e += d.buffer.getSample (c, i) * d.buffer.getSample (c, i);
        return e;
    };
    // The gain of 1/sqrt(2) halves each energy: 3 becomes 1.5 and 1 becomes 0.5. The mean is then
    // 1 and the 3:1 balance between the channels is kept; a separate gain per channel would give 1
    // and 1.
    EXPECT_NEAR (energy (0), 1.5, 1e-6);
    EXPECT_NEAR (energy (1), 0.5, 1e-6);

    // With the last argument false the level is left alone: the first sample stays 1.0 instead of
    // about 0.707.
    BrakmoorProcessor::Decoded plain;
    ASSERT_TRUE (BrakmoorProcessor::decode (wav, plain, error, false));
    EXPECT_FLOAT_EQ (plain.buffer.getSample (0, 0), 1.0f);
}

TEST (Decoder, ImportRulesAndMessages)
{
    TempFolder folder;
    const auto good = makeImpulseWav();
    BrakmoorProcessor p;

    struct ImportCase
    {
        const char* what;
        juce::File file;
        int slot;
        juce::String expectedError;
    };

    // The .aif and slot 2 rows hold the same good bytes as the accepted row, so only the extension
    // or the slot can refuse them.
    const ImportCase cases[] = {
        { "upper-case extension", folder.write ("Body.WAV", good), 0, {} },
        { "aif extension", folder.write ("body.aif", good), 0, "Choose a WAV smaller than 8 MB." },
        { "wrong slot", folder.write ("slot.wav", good), 2, "Choose a WAV smaller than 8 MB." },
        { "8 MiB + 1", folder.write ("big.wav", withSize (good, 8388609)), 1, "Choose a WAV smaller than 8 MB." },
        // Exactly 8 MiB passes the size checks and fails on length instead.
        { "exactly 8 MiB", folder.write ("full.wav", makeWav (1, 48000, (8388608 - 44) / 4, noise)), 1, formatMessage },
        { "missing file", folder.file ("missing.wav"), 1, "Could not open WAV." },
        { "silent file", folder.write ("silent.wav", makeWav (1, 48000, 10, [] (int, int) { return 0.0f; })), 1,
          silentMessage },
    };

    // 44 header bytes plus 2097141 samples of 4 bytes make 8388608. The index follows the row
    // order, so a row inserted above that one must change it here.
    ASSERT_EQ (cases[4].file.getSize(), 8388608);

    for (const auto& c : cases)
    {
        // Leftover text shows that an accepted import clears the string rather than leaving it
        // untouched.
        juce::String error = "stale text";
        EXPECT_EQ (p.importIR (c.file, error, c.slot), c.expectedError.isEmpty()) << c.what;
        EXPECT_EQ (error, c.expectedError) << c.what;
    }
}

TEST (Decoder, FailedImportChangesNothingAndSuccessSwitchesCustomOn)
{
    TempFolder folder;
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);

    const auto first = folder.write ("First Body.wav", makeImpulseWav (1, 48000, 2400, 3));
    juce::String error;
    const int changesBefore = p.getChangeCount();
    ASSERT_TRUE (p.importIR (first, error, 1)) << error;
    EXPECT_GT (p.getChangeCount(), changesBefore);
    EXPECT_TRUE (p.hasCustomIR (1));
    EXPECT_FALSE (p.hasCustomIR (0));
    EXPECT_GT (p.parameters.getRawParameterValue ("customB")->load(), 0.5f);
    // The first import must have settled before the baseline below is taken, or its late effects
    // could pass for those of the failed one.
    ASSERT_TRUE (p.waitForImpulses (30000));
    EXPECT_EQ (p.getStatus (1), "First Body.wav");

    juce::MemoryBlock stateBefore;
    p.getStateInformation (stateBefore);
    const int changes = p.getChangeCount();

    const auto bad = folder.write ("bad.wav", makeWav (1, 48000, 10, [] (int, int) { return 0.0f; }));
    // Slot 1 already holds an impulse, so a refusal that cleared or replaced it would show in the
    // checks below.
    EXPECT_FALSE (p.importIR (bad, error, 1));
    EXPECT_EQ (error, silentMessage);
    // Gives anything the refused import might have queued time to land before the states are
    // compared.
    ASSERT_TRUE (p.waitForImpulses (30000));

    juce::MemoryBlock stateAfter;
    p.getStateInformation (stateAfter);
    EXPECT_EQ (stateBefore, stateAfter);
    EXPECT_EQ (p.getChangeCount(), changes);
    EXPECT_EQ (p.getStatus (1), "First Body.wav");
    EXPECT_GT (p.parameters.getRawParameterValue ("customB")->load(), 0.5f);
}

// A processor that has not been prepared (a standalone program without an audio
// device) has no worker to decode with: a slot still shows the user's file name,
// after an import and after a restore, as it does once running.
TEST (Decoder, CustomNamesShowBeforeAnyDecoding)
{
    TempFolder folder;
    BrakmoorProcessor source;
    juce::String error;
    ASSERT_TRUE (source.importIR (folder.write ("My Body.wav", makeImpulseWav()), error, 0)) << error;
    ASSERT_TRUE (source.importIR (folder.write ("Second.wav", makeImpulseWav (2, 44100.0, 3000, 7)), error, 1)) << error;
    EXPECT_EQ (source.getStatus (0), "My Body.wav");
    EXPECT_EQ (source.getStatus (1), "Second.wav");

    juce::MemoryBlock state;
    source.getStateInformation (state);

    BrakmoorProcessor restored;
    // Empty before the restore, so the names read afterwards can only come from the state.
    EXPECT_EQ (restored.getStatus (0), "");
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getStatus (0), "My Body.wav");
    EXPECT_EQ (restored.getStatus (1), "Second.wav");

    restored.prepareToPlay (48000.0, 256);
    // Read with no wait after prepareToPlay, so the names must hold whether or not decoding has
    // finished.
    EXPECT_EQ (restored.getStatus (0), "My Body.wav");
    EXPECT_EQ (restored.getStatus (1), "Second.wav");
}
