#pragma once

// What the editor's tests share: a processor with an editor on it, a real
// window to show an editor in, and the message loop.

#include "editor/Editor.h"
#include "editor/EditorProbe.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvantis::test
{
    inline void run (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    inline void click (juce::Button& b)
    {
        b.triggerClick();
        run (10);
    }

    // A processor, a private favourites file and an editor on them, without a window.
    struct EditorFixture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::TemporaryFile favouritesFile { ".xml" };
        BrakmoorProcessor processor;
        std::unique_ptr<BrakmoorEditor> editor;
        std::unique_ptr<BrakmoorEditorProbe> probe;

        void SetUp() override
        {
            processor.prepareToPlay (48000.0, 256);
            open();
        }

        void TearDown() override
        {
            probe.reset();
            editor.reset();
        }

        void open()
        {
            probe.reset();
            editor.reset();
            editor = std::make_unique<BrakmoorEditor> (processor, favouritesFile.getFile());
            probe = std::make_unique<BrakmoorEditorProbe> (BrakmoorEditorProbe { *editor });
        }

        // A parameter by ID, as a test table names it; an unknown ID fails the test.
        void set (const char* id, float v)
        {
            const auto* handle = processor.typedParameters().find (id);
            ASSERT_NE (handle, nullptr) << id;
            processor.setParam (*handle, v);
        }

        float paramValue (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
    };

    // A top-level window around a component, closed on destruction.
    struct Window
    {
        explicit Window (juce::Component& content)
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&content, true);
            window.setVisible (true);
        }
        ~Window() { window.clearContentComponent(); }
        juce::DocumentWindow window { "Corvantis", juce::Colours::black, 0, true };
    };

    // A loaded machine may take a while to map a window.
    inline bool waitUntilShowing (juce::Component& c)
    {
        for (int i = 0; i < 100 && ! c.isShowing(); ++i)
            run (50);
        return c.isShowing();
    }
}
