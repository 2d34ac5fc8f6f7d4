// The keyboard visits the window's controls in the order each part adds them:
// the header, the tabs as they stand, the page that shows, the footer.
#include "editor/Editor.h"
#include "editor/EditorProbe.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace
{
    // The controls the keyboard visits, a knob's value box counted as its knob.
    std::vector<juce::Component*> keyboardOrder (BrakmoorEditor& editor)
    {
        std::vector<juce::Component*> order;
        for (auto* c : juce::KeyboardFocusTraverser().getAllComponents (&editor))
            order.push_back (dynamic_cast<juce::Slider*> (c->getParentComponent()) != nullptr ? c->getParentComponent() : c);
        return order;
    }
}

TEST (EditorFocusOrder, HeaderTabsPageFooterEachInItsOwnOrder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml");
    BrakmoorProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto& params = processor.typedParameters();
    processor.setParam (params.mic1On, 1.0f);
    processor.setParam (params.mic2On, 1.0f);
    BrakmoorEditor editor (processor, favourites.getFile());
    BrakmoorEditorProbe probe { editor };
    editor.selectPage (EditorPage::studio);
    // Switching the microphones on made two steps: undo is there, redo is not (a disabled control is skipped).
    ASSERT_TRUE (probe.header().undoButton.isEnabled());
    ASSERT_FALSE (probe.header().redoButton.isEnabled());

    auto& h = probe.header();
    auto& s = probe.studio();
    auto& f = probe.footer();
    const std::vector<juce::Component*> expected {
        &h.prevPresetButton, &h.presetBox, &h.nextPresetButton, &h.favouriteButton, &h.compareA, &h.compareB, &h.copyAToB, &h.undoButton, &h.bypassToggle,
        &h.moreButton,
        &probe.tab (EditorPage::guitar), &probe.tab (EditorPage::studio), &probe.tab (EditorPage::pedals),
        &probe.tab (EditorPage::effects),
        &s.techniqueBox, &s.stereoPairButton, &s.mic1Toggle, &s.micBox, &s.position1.slider, &s.distance1.slider,
        &s.level1.slider, &s.pan1.slider, &s.roomBox, &s.stereoWidth.slider, &s.room.slider, &s.alignToggle,
        &s.flipToggle, &s.mic2Toggle, &s.mic2Box, &s.position2.slider, &s.distance2.slider, &s.level2.slider,
        &s.pan2.slider,
        &f.input.slider, &f.output.slider };
    EXPECT_EQ (keyboardOrder (editor), expected);

    // Another page: its own order between the tabs and the footer.
    editor.selectPage (EditorPage::pedals);
    auto& p = probe.pedals();
    const std::vector<juce::Component*> pedals {
        &p.drive.slider, &p.tone.slider, &p.preampBlend.slider, &p.preampOutput.slider, &p.preampToggle,
        &p.threshold.slider, &p.ratio.slider, &p.attack.slider, &p.release.slider, &p.makeup.slider,
        &p.compBlend.slider, &p.compToggle, &p.doubleAmount.slider, &p.doubleTiming.slider, &p.doubleDetune.slider,
        &p.doubleWidth.slider, &p.doublerToggle };
    const auto visited = keyboardOrder (editor);
    ASSERT_EQ (visited.size(), 14 + pedals.size() + 2);
    EXPECT_EQ (std::vector<juce::Component*> (visited.begin() + 14, visited.end() - 2), pedals);
}
