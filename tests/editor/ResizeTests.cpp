// The window at 75 % to 200 %: every control inside it, drawn at the window's
// own resolution (a one-pixel rule stays one device row at 200 %), the size
// remembered for the user and in the state, and the standalone program's
// maximised window filled.

#include "editor/EditorFixture.h"
#include "support/ViewFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    juce::Image renderWindow (BrakmoorEditor& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    }

    // Every control that shows lies inside the window.
    void expectUnclipped (BrakmoorEditor& editor, BrakmoorEditorProbe& probe, const juce::String& where)
    {
        int checked = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (! probe.shown (*child))
                    continue;
                const auto area = editor.getLocalArea (child, child->getLocalBounds().toFloat());
                EXPECT_TRUE (editor.getLocalBounds().toFloat().expanded (0.5f).contains (area))
                    << where << ": " << child->getName() << " at " << area.toString();
                ++checked;
                visit (*child);
            }
        };
        visit (editor);
        EXPECT_GT (checked, 30) << where;
    }

    // The header's rule at layout row 50, one layout pixel high: at scale s it
    // covers device rows 50 s ... 51 s, and the rows beside it are the plain background.
    void expectCrispRule (const juce::Image& image, float scale, const juce::String& where)
    {
        const int x = juce::roundToInt (500 * scale);
        const float top = 50 * scale, bottom = 51 * scale;
        const int full = (int) std::ceil (top);   // the first row the rule covers whole
        EXPECT_LE (colourDistance (image.getPixelAt (x, full), Palette::line), 2) << where;
        EXPECT_LE (colourDistance (image.getPixelAt (x, (int) std::floor (top) - 1), Palette::background), 2) << where;
        EXPECT_LE (colourDistance (image.getPixelAt (x, (int) std::ceil (bottom)), Palette::background), 2) << where;
    }
}

TEST_F (EditorFixture, ResizedWindowIsSharpAndUnclippedOnEveryPage)
{
    const char* const pageNames[] { "guitar", "pedals", "effects", "studio" };
    set ("dual", 1.0f);
    for (int percent : { 75, 150, 200 })
    {
        editor->setUserScale ((float) percent / 100.0f);
        const float scale = (float) percent / 100.0f;
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (1040 * scale));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (694 * scale));
        EXPECT_NEAR (editor->getUserScale(), scale, 1e-3f);
        for (int page = 0; page < 4; ++page)
        {
            editor->selectPage (page);
            probe->tick (2);
            const juce::String where = juce::String (pageNames[page]) + " at " + juce::String (percent) + " %";
            expectUnclipped (*editor, *probe, where);
            const auto image = renderWindow (*editor);
            if (percent >= 150)
                expectCrispRule (image, scale, where);
            saveReview (image, "resized-" + juce::String (pageNames[page]) + "-" + juce::String (percent).paddedLeft ('0', 3));
        }
    }
}

TEST_F (EditorFixture, SizeIsRememberedForTheUserAndInTheState)
{
    juce::TemporaryFile settings (".xml");
    editor = std::make_unique<BrakmoorEditor> (processor, favouritesFile.getFile(), settings.getFile());
    probe = std::make_unique<BrakmoorEditorProbe> (BrakmoorEditorProbe { *editor });
    editor->menuResult (150);
    EXPECT_EQ (editor->getWidth(), 1560);
    EXPECT_EQ (EditorSettings (settings.getFile()).scale(), 1.5f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // A new instance opens at the user's size; a restored session at its own.
    {
        BrakmoorProcessor fresh;
        BrakmoorEditor second (fresh, favouritesFile.getFile(), settings.getFile());
        EXPECT_EQ (second.getWidth(), 1560);
        second.menuResult (75);
        EXPECT_EQ (second.getWidth(), 780);
    }
    BrakmoorProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.getEditorScale(), 1.5f);
    BrakmoorEditor third (restored, favouritesFile.getFile(), settings.getFile());
    EXPECT_EQ (third.getWidth(), 1560);
}

// The standalone program's window takes any size; a maximised one is filled, the layout in its middle.
TEST (EditorStandalone, MaximisedWindowIsFilled)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml"), settings (".xml");
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BrakmoorProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    BrakmoorEditor editor (processor, favourites.getFile(), settings.getFile());
    editor.setBoundsConstrained ({ 0, 0, 1600, 1170 });
    EXPECT_EQ (editor.getWidth(), 1600);
    EXPECT_EQ (editor.getHeight(), 1170);
    const float scale = 1600.0f / 1040.0f;
    EXPECT_NEAR (editor.getUserScale(), scale, 1e-4f);
    const auto image = renderWindow (editor);
    saveReview (image, "resized-standalone-maximised");
    // Above and below the layout: the window's background; the header's rule spans the width.
    const float top = (1170 - 694 * scale) / 2;
    EXPECT_LE (colourDistance (image.getPixelAt (800, juce::roundToInt (top / 2)), Palette::background), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (800, juce::roundToInt (top + 50.5f * scale)), Palette::line), 40);
    // A host is held to the layout's aspect.
    BrakmoorProcessor hosted;
    BrakmoorEditor inHost (hosted, favourites.getFile(), settings.getFile());
    inHost.setBoundsConstrained ({ 0, 0, 1600, 1170 });
    EXPECT_NEAR ((float) inHost.getWidth() / (float) inHost.getHeight(), 1040.0f / 694.0f, 0.01f);
}
