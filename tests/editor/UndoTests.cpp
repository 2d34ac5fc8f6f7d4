// Undo and redo through the window: a drag is one step, a program or an import
// is one step, a technique is one step, host automation is none, and the keys
// and the header's buttons walk the history.

#include "editor/EditorFixture.h"
#include "support/ViewFixtures.h"
#include "support/WavFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // Drags a knob upwards by `pixels` in a few moves, as a hand would: one gesture.
    void drag (juce::Slider& slider, float pixels)
    {
        const juce::Point<float> start { (float) slider.getWidth() / 2.0f, (float) slider.getHeight() / 2.0f };
        slider.mouseDown (mouseAt (slider, start));
        for (int i = 1; i <= 4; ++i)
            slider.mouseDrag (mouseAt (slider, start.translated (0, -pixels * (float) i / 4.0f), start));
        slider.mouseUp (mouseAt (slider, start.translated (0, -pixels), start));
    }

    juce::KeyPress command (char letter, bool shift = false)
    {
        return juce::KeyPress (letter, juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
    }

    struct Undo : EditorFixture
    {
        EditHistory& history() { return processor.history(); }
        juce::TextButton& undoButton() { return probe->header().undoButton; }
        juce::TextButton& redoButton() { return probe->header().redoButton; }
    };
}

TEST_F (Undo, OneDragIsOneStepAndHostAutomationIsNone)
{
    auto& input = probe->footer().input.slider;
    const float before = paramValue ("input");
    drag (input, 60.0f);
    const float after = paramValue ("input");
    ASSERT_GT (after, before);
    probe->tick();
    EXPECT_TRUE (undoButton().isEnabled());
    EXPECT_EQ (undoButton().getTooltip(), "Undo Input (Ctrl+Z)");

    // The host's automation changes the output; that is not the user's step.
    auto& output = processor.typedParameters().output.parameter();
    output.setValueNotifyingHost (output.convertTo0to1 (-6.0f));

    EXPECT_TRUE (editor->keyPressed (command ('z')));
    EXPECT_FLOAT_EQ (paramValue ("input"), before);
    EXPECT_FLOAT_EQ (paramValue ("output"), -6.0f);
    EXPECT_FALSE (history().canUndo());
    probe->tick();
    EXPECT_FALSE (undoButton().isEnabled());

    EXPECT_TRUE (editor->keyPressed (command ('z', true)));
    EXPECT_FLOAT_EQ (paramValue ("input"), after);
    click (undoButton());
    EXPECT_FLOAT_EQ (paramValue ("input"), before);
    EXPECT_TRUE (editor->keyPressed (command ('y')));
    EXPECT_FLOAT_EQ (paramValue ("input"), after);
    click (undoButton());
    click (redoButton());
    EXPECT_FLOAT_EQ (paramValue ("input"), after);
    EXPECT_FALSE (history().canRedo());
}

TEST_F (Undo, ProgramLoadsAndImportsRestoreEverything)
{
    set ("drive", 9.0f);
    const auto nameBefore = processor.getPresetName();
    click (probe->nextPreset());
    ASSERT_EQ (processor.getPresetName(), "Bedroom 1  MRT 000");
    const float mic = paramValue ("mic");
    click (probe->nextPreset());
    ASSERT_EQ (processor.getPresetName(), "Bedroom 2  GBS J45");
    EXPECT_EQ (paramValue ("drive"), processor.typedParameters().drive.parameter().convertFrom0to1 (
                                         processor.typedParameters().drive.parameter().getDefaultValue()));

    ASSERT_TRUE (history().undo());
    EXPECT_EQ (processor.getPresetName(), "Bedroom 1  MRT 000");
    EXPECT_EQ (paramValue ("mic"), mic);
    ASSERT_TRUE (history().undo());
    EXPECT_EQ (processor.getPresetName(), nameBefore);
    EXPECT_FLOAT_EQ (paramValue ("drive"), 9.0f);
    ASSERT_TRUE (history().redo());
    EXPECT_EQ (processor.getPresetName(), "Bedroom 1  MRT 000");

    // An import: the impulse, its name and the switch come and go together.
    const TempFolder folder;
    const auto wav = folder.write ("Spruce top.wav", makeImpulseWav());
    editor->chooserResult (0, wav);
    ASSERT_TRUE (processor.hasCustomIR (0));
    ASSERT_TRUE (processor.typedParameters().customA.get());
    ASSERT_TRUE (history().undo());
    EXPECT_FALSE (processor.hasCustomIR (0));
    EXPECT_FALSE (processor.typedParameters().customA.get());
    EXPECT_EQ (processor.getPresetName(), "Bedroom 1  MRT 000");
    ASSERT_TRUE (history().redo());
    EXPECT_TRUE (processor.hasCustomIR (0));
    EXPECT_TRUE (processor.typedParameters().customA.get());
    EXPECT_TRUE (processor.getStatus (0).contains ("Spruce top"));
}

TEST_F (Undo, ATechniqueIsOneStepAndUndoRestoresTheMicrophones)
{
    editor->selectPage (3);
    set ("mic", 7.0f);
    set ("mic2", 2.0f);
    set ("dist1", 61.0f);
    while (history().canUndo())
        history().undo();
    set ("mic", 7.0f);
    set ("mic2", 2.0f);
    set ("dist1", 61.0f);

    auto& box = probe->studio().techniqueBox;
    box.setSelectedId (4, juce::sendNotificationSync);   // ORTF
    ASSERT_EQ (processor.typedParameters().technique.index(), 3);
    ASSERT_NE (paramValue ("mic"), 7.0f);
    EXPECT_TRUE (history().undoName().startsWith ("Technique"));

    ASSERT_TRUE (history().undo());
    EXPECT_EQ (processor.typedParameters().technique.index(), 0);
    EXPECT_EQ (paramValue ("mic"), 7.0f);
    EXPECT_EQ (paramValue ("mic2"), 2.0f);
    EXPECT_EQ (paramValue ("dist1"), 61.0f);
    // The step before the technique is the distance alone.
    EXPECT_EQ (history().undoName(), processor.typedParameters().dist1.parameter().getName (64));
}

// The history belongs to the processor: a closed and reopened window undoes what the first one did.
TEST_F (Undo, HistoryOutlivesTheWindowAndAHostStateClearsIt)
{
    click (probe->dual());
    ASSERT_TRUE (processor.typedParameters().dualGuitars.get());
    open();
    ASSERT_TRUE (editor->keyPressed (command ('z')));
    EXPECT_FALSE (processor.typedParameters().dualGuitars.get());
    EXPECT_EQ (paramValue ("irMix"), 0.0f);   // the blend the Dual button set went with it

    click (probe->dual());
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (history().canUndo());
}
