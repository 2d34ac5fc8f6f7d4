// The concurrency soak with the editor open in a real window: its 30 Hz timer,
// meters, spectrum and widgets follow the processor while the audio thread runs
// and everything else changes underneath (see support/ConcurrencySoak.h).
#include "editor/Editor.h"
#include "processor/Processor.h"
#include "support/ConcurrencySoak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

TEST (EditorSoak, EverythingAtOnceWithTheEditorOpen)
{
    const double seconds = soakSeconds (15.0);
    const auto seed = soakSeed() + 7;

    const juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml");
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);

    auto editor = std::make_unique<BrakmoorEditor> (p, favourites.getFile());
    juce::DocumentWindow window { "Corvantis", juce::Colours::black, 0, true };
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    auto run = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    for (int i = 0; i < 100 && ! editor->isShowing(); ++i)
        run (50);
    ASSERT_TRUE (editor->isShowing());

    // The editor's own pages are visited too, while the soak runs.
    int ticks = 0;
    const auto r = runConcurrencySoak (p, 256, seconds, seed, [&] (int ms)
    {
        if (++ticks % 25 == 0)
            editor->selectPage ((ticks / 25) % 4);
        run (ms);
    });
    std::printf ("editor open, %s\n", r.describe (seconds, seed).toRawUTF8());

    EXPECT_TRUE (editor->isShowing());
    EXPECT_FALSE (r.audioStalled);
    EXPECT_GT (r.blocks, 100);
    EXPECT_EQ (r.failedOperations, 0);
    EXPECT_EQ (r.allocations, 0) << "the audio thread allocated";
    EXPECT_EQ (r.nonFinite, 0);
    EXPECT_LE (r.peak, r.bound);

    window.clearContentComponent();
    editor.reset();
}
