// An imported impulse's file name on the GUITAR page after a state is restored
// into a processor that never ran (a standalone program with no audio device):
// the name comes from the state itself, before any decoding.
#include "editor/Editor.h"
#include "editor/EditorProbe.h"
#include "processor/Processor.h"
#include "support/ViewFixtures.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

TEST (GuitarSlotName, ImportedImpulseNameShowsAfterARestoreWithoutAudio)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock state;
    {
        const TempFolder folder;
        const auto wav = folder.write ("Rosewood dreadnought.wav", makeImpulseWav());
        BrakmoorProcessor source;
        source.prepareToPlay (48000.0, 256);
        juce::String error;
        ASSERT_TRUE (source.importIR (wav, error, 0)) << error;
        source.getStateInformation (state);
    }
    // The file is gone with its folder: the state carries the impulse and its name.

    BrakmoorProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    juce::TemporaryFile favourites (".xml");
    BrakmoorEditor editor (restored, favourites.getFile());
    BrakmoorEditorProbe probe { editor };

    auto& page = probe.guitar();
    EXPECT_EQ (page.slotNameA.getText(), "Rosewood dreadnought.wav");
    EXPECT_TRUE (probe.shown (page.slotNameA));
    // An editor opened on an imported impulse names it in the chooser too, as the list's last item.
    EXPECT_EQ (probe.guitarBox (0).getText(), juce::String ("Rosewood dreadnought"));
    EXPECT_EQ (probe.guitarBox (0).getNumItems(), 13);
    // Single mode: slot B's line stays hidden whatever it holds.
    EXPECT_FALSE (probe.shown (page.slotNameB));
    EXPECT_EQ (page.slotNameA.getBounds(), juce::Rectangle<int> (90, 320, 620, 30));

    // Dual mode moves the name up with slot A; B plays a factory guitar and has none.
    restored.setParam (restored.typedParameters().dualGuitars, 1.0f);
    probe.tick();
    EXPECT_EQ (page.slotNameA.getBounds(), juce::Rectangle<int> (90, 225, 620, 30));
    EXPECT_TRUE (probe.shown (page.slotNameA));
    EXPECT_FALSE (probe.shown (page.slotNameB));

    const auto image = render (editor);
    auto file = reviewFolder ("editor").getChildFile ("guitar-restored-custom.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
}
