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
        static void showAndClose (juce::AudioProcessorEditor* editor, int milliseconds)
        {
            ASSERT_NE (editor, nullptr);
            // The window manager under test may maximise windows, so check the size the editor asks for first.
            EXPECT_EQ (editor->getWidth(), 1040);
            EXPECT_EQ (editor->getHeight(), 694);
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
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        showAndClose (editor.get(), 300);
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
    editor.reset();
    plugin->releaseResources();
}
