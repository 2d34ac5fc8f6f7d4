// An imported impulse's file name on the GUITAR page after a state is restored
// into a processor that never ran (a standalone program with no audio device):
// the name comes from the state itself, before any decoding.
#include "editor/Editor.h"
#include "editor/EditorProbe.h"
#include "processor/Processor.h"
#include "support/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    void writeImpulse (const juce::File& file)
    {
        juce::AudioBuffer<float> b (1, 480);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (0, 40, -0.4f);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
}

TEST (GuitarSlotName, ImportedImpulseNameShowsAfterARestoreWithoutAudio)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto wav = folder.getFile().getChildFile ("Rosewood dreadnought.wav");
    writeImpulse (wav);

    juce::MemoryBlock state;
    {
        BrakmoorProcessor source;
        source.prepareToPlay (48000.0, 256);
        juce::String error;
        ASSERT_TRUE (source.importIR (wav, error, 0)) << error;
        source.getStateInformation (state);
    }
    // The file is gone: the state carries the impulse and its name.
    ASSERT_TRUE (folder.getFile().deleteRecursively());

    BrakmoorProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    juce::TemporaryFile favourites (".xml");
    BrakmoorEditor editor (restored, favourites.getFile());
    BrakmoorEditorProbe probe { editor };

    auto& page = probe.guitar();
    EXPECT_EQ (page.slotNameA.getText(), "Rosewood dreadnought.wav");
    EXPECT_TRUE (probe.shown (page.slotNameA));
    // An editor opened on an imported impulse names it in the chooser too.
    EXPECT_EQ (probe.guitarBox (0).getText(), juce::String ("Imported impulse"));
    // Single mode: slot B's line stays hidden whatever it holds.
    EXPECT_FALSE (probe.shown (page.slotNameB));
    EXPECT_EQ (page.slotNameA.getBounds(), juce::Rectangle<int> (76, 323, 310, 25));

    // Dual mode moves the name up with slot A; B plays a factory guitar and has none.
    restored.setParam (restored.typedParameters().dualGuitars, 1.0f);
    probe.tick();
    EXPECT_EQ (page.slotNameA.getBounds(), juce::Rectangle<int> (76, 228, 310, 25));
    EXPECT_TRUE (probe.shown (page.slotNameA));
    EXPECT_FALSE (probe.shown (page.slotNameB));

    const auto image = render (editor);
    auto file = reviewFolder ("editor").getChildFile ("guitar-restored-custom.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
}
