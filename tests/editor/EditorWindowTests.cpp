#include "editor/PluginEntry.h"
#include "processor/Processor.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    struct EditorWindow : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;

        // Shows an editor in a real top-level window, lets the message loop run, then closes it.
        // scale: the size the editor should open at, as a scale of its layout.
        static void showAndClose (juce::AudioProcessorEditor* editor, int milliseconds, float scale = 1.0f)
        {
            ASSERT_NE (editor, nullptr);
            // The window manager under test may maximise windows, so check the size the editor asks for first.
            EXPECT_EQ (editor->getWidth(), juce::roundToInt (1040 * scale));
            EXPECT_EQ (editor->getHeight(), juce::roundToInt (694 * scale));
            juce::DocumentWindow window ("Corvantis", juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (editor, true);
            window.setVisible (true);
            window.toFront (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
            EXPECT_TRUE (window.isShowing());
            EXPECT_TRUE (editor->isShowing());
            window.clearContentComponent();
        }
    };
}

TEST_F (EditorWindow, InProcessEditorOpensAndCloses)
{
    installBrakmoorEditor();
    BrakmoorProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    for (int i = 0; i < 3; ++i)
    {
        // A fresh processor opens at 100 %; later windows at the size the last one had (the session's).
        const float scale = i == 0 ? 1.0f : processor.getEditorScale();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        showAndClose (editor.get(), 300, scale);
    }
}

TEST_F (EditorWindow, HostedBundleEditorOpensAndCloses)
{
    juce::String error;
    auto plugin = loadBundle (error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    showAndClose (editor.get(), 500);
    // The editor goes first, while the plugin that created it is still alive.
    editor.reset();
    plugin->releaseResources();
}
