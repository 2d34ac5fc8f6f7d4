// "..." -> "Match a reference recording...": the DI and the reference chosen in
// turn, the match running in the background with its progress in a panel (and
// Cancel), the result loaded as one undo step and summed up.

#include "DemoPerformance.h"
#include "editor/EditorFixture.h"
#include "support/BuildKind.h"
#include "support/ProgramRenderer.h"
#include "support/WavFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // Reads the caller's buffer through a per-sample callback. The rate is only handed to makeWav,
    // so nothing is resampled here.
    juce::File writeAudio (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        return folder.write (name, makeWav (audio.getNumChannels(), rate, audio.getNumSamples(),
                                            [&audio] (int c, int i) { return audio.getSample (c, i); }));
    }

    // Polls instead of blocking, because the match finishes in the background: 20 turns of run
    // (50) count as one second, so a limit of 240 allows 4800 turns.
    bool waitFor (const std::function<bool()>& done, int seconds)
    {
        for (int i = 0; i < seconds * 20 && ! done(); ++i)
            run (50);
        // Asked once more, so that a condition met during the last turn still counts.
        return done();
    }
}

TEST_F (EditorFixture, MatchesAReferenceInTheBackgroundAndLoadsItAsOneStep)
{
   #if defined (CORVANTIS_SANITIZER_BUILD)
    const double seconds = 1.2;
   #else
    const double seconds = 2.0;
   #endif
    TempFolder folder;
    auto performance = DemoPerformance::render (48000.0, 0);
    // Keeps the samples already rendered but only the first channel, cut to 96000 samples for 2.0
    // seconds or 57600 for 1.2.
    performance.setSize (1, (int) (seconds * 48000.0), true);
    const auto di = writeAudio (folder, "di.wav", performance, 48000.0);
    ProgramRenderer renderer;
    ASSERT_TRUE (renderer.isLoaded()) << renderer.loadError();
    // The reference is the DI itself played through program 22 with the EQ on, so a close match
    // exists and the result should have the EQ on.
    const auto reference = writeAudio (folder, "reference.wav",
                                       renderer.render (22, { { "eqOn", 1.0f }, { "midGain", 4.0f } }, performance, 0.0), 48000.0);

    // Moved off its default so that both the load and its undo show in the value.
    set ("drive", 9.0f);
    // Cleared after the change to drive, leaving the match as the only step; the canUndo check
    // after the undo depends on it.
    processor.history().clear();
    editor->chooserResult (6, di);
    editor->chooserResult (7, reference);
    ASSERT_TRUE (editor->isMatching());
    EXPECT_TRUE (editor->getJobPanel().isVisible());
    EXPECT_TRUE (editor->getJobPanel().isRunning());
    ASSERT_TRUE (waitFor ([&] { return ! editor->isMatching(); }, 240));

    const auto& panel = editor->getJobPanel();
    EXPECT_FALSE (panel.isRunning());
    EXPECT_EQ (panel.getTitle(), "Matched to reference");
    EXPECT_TRUE (panel.getText().startsWith ("Closest program: ")) << panel.getText();
    EXPECT_TRUE (processor.typedParameters().eqOn.get());
    auto& drive = processor.typedParameters().drive.parameter();
    // The default is stored as a 0 to 1 proportion, so it is converted to the knob's own range
    // before comparing.
    EXPECT_FLOAT_EQ (processor.typedParameters().drive.get(), drive.convertFrom0to1 (drive.getDefaultValue()));   // a program's defaults around the fit
    EXPECT_TRUE (processor.history().undoName().startsWith ("Match reference"));
    ASSERT_TRUE (processor.history().undo());
    EXPECT_FLOAT_EQ (processor.typedParameters().drive.get(), 9.0f);
    EXPECT_FALSE (processor.history().canUndo());

    // A reference that cannot be matched says why in the panel; Cancel stops a match and nothing arrives.
    juce::AudioBuffer<float> quiet (1, 48000);
    // A new AudioBuffer's samples are uninitialised, so silence has to be written.
    quiet.clear();
    const auto silence = writeAudio (folder, "silence.wav", quiet, 48000.0);
    editor->chooserResult (6, di);
    editor->chooserResult (7, silence);
    ASSERT_TRUE (waitFor ([&] { return ! editor->isMatching(); }, 60));
    EXPECT_FALSE (probe->lastError().isEmpty());
    EXPECT_EQ (panel.getText(), probe->lastError());
    EXPECT_EQ (panel.getTitle(), "Could not match silence");
    editor->chooserResult (6, di);
    editor->chooserResult (7, reference);
    ASSERT_TRUE (editor->isMatching());
    click (editor->getJobPanel().actionButton);
    EXPECT_FALSE (editor->isMatching());
    EXPECT_FALSE (editor->getJobPanel().isVisible());
    // Gives a late result time to arrive. The history was empty after the undo above, so a step
    // here would come from the failed or the cancelled match.
    run (200);
    EXPECT_FALSE (processor.history().canUndo());
}
