#pragma once

#include "editor/CaptureJob.h"
#include "editor/EditorFooter.h"
#include "editor/EditorHeader.h"
#include "editor/EditorPart.h"
#include "editor/EditorSettings.h"
#include "editor/PresetBrowser.h"
#include "editor/EffectsPage.h"
#include "editor/GuitarPage.h"
#include "editor/JobPanel.h"
#include "editor/MatchJob.h"
#include "editor/PedalsPage.h"
#include "editor/StudioPage.h"
#include "views/BrakmoorLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace corvantis
{

class BrakmoorProcessor;

// The plug-in's editor window: a 1040 x 694 layout of a header, four pages
// (GUITAR, PEDALS, EFFECTS, STUDIO) behind their tabs, and a footer with the
// level meters, drawn at any size from 75 % to 200 % (the corner resizes it,
// keeping its aspect; everything is drawn at the window's own resolution).
// Each part owns its controls; the window composes them, switches the pages,
// runs the menu and the file choosers, and polls the processor 30 times a
// second for what the parts show. It holds no sound state: controls reach
// parameters through attachments or setParam.
class BrakmoorEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::FileDragAndDropTarget,
                       private EditorHost
{
public:
    static constexpr int layoutWidth = 1040, layoutHeight = 694;
    static constexpr float minimumScale = 0.75f, maximumScale = 2.0f;

    // The window remembers its size for the user in settingsFile, and lists and
    // saves the user's presets in presetsFolder (by default a file and a folder
    // beside the favourites named after them).
    BrakmoorEditor (BrakmoorProcessor& processor, const juce::File& favouritesFile, const juce::File& settingsFile = {},
                    const juce::File& presetsFolder = {});
    ~BrakmoorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on a Mac).
    bool keyPressed (const juce::KeyPress&) override;

    // A WAV dropped on guitar A's or B's area of the GUITAR page is imported into that slot.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // The slot whose area holds (x, y) on the GUITAR page, or -1.
    int dropSlot (int x, int y) const;

    void selectPage (int newPage);
    // The window's size as a scale of its layout (the menu's "WINDOW SIZE" and the corner set it).
    void setUserScale (float scale);
    float getUserScale() const noexcept { return userScale; }
    void rebuildPresets() { header.rebuildPresets(); }
    void selectPreset (int index) { header.selectPreset (index); }
    void stepPreset (int delta) { header.stepPreset (delta); }
    void showMenu() override;
    void togglePresetBrowser() override;
    bool isBrowsingPresets() const { return browser.isVisible(); }
    void chooseFile (int mode);

    // What the asynchronous menu and chooser callbacks run once they arrive.
    // Modes 4 and 5 capture a body impulse from a take into slot A or B; modes 6
    // and 7 choose the DI and then the reference recording of a match.
    void menuResult (int result);
    void chooserResult (int mode, const juce::File& file);
    bool isCapturing() const { return capture != nullptr; }
    bool isMatching() const { return match != nullptr; }
    JobPanel& getJobPanel() noexcept { return jobPanel; }

private:
    friend struct BrakmoorEditorProbe;

    // What the parts ask of the window.
    void refreshNow() override { timerCallback(); }
    void showPage (int newPage) override { selectPage (newPage); }
    void showError (const juce::String& message) override;
    void stepHistory (bool redo) override;

    std::array<EditorPart*, EditorPage::count> pages() noexcept;
    void layoutParts();
    float initialScale() const;
    // The size the user chose (the corner, the menu) becomes the user's for new windows.
    void rememberScale();
    void colourTabs();
    void captureFinished (int slot, const juce::String& takeName, bool ok, const juce::MemoryBlock& wav, const juce::String& text);
    void matchFinished (const juce::String& referenceName, bool ok, const ReferenceMatch::Result&, const juce::String& error);
    // A job's error, in its panel rather than a box of its own.
    void jobFailed (const juce::String& title, const juce::String& message);

    // Everything the window shows, laid out in the layout's pixels and scaled to the window.
    struct Canvas : juce::Component
    {
        std::function<void (juce::Graphics&)> painter;
        void paint (juce::Graphics& g) override { painter (g); }
    };

    BrakmoorProcessor& processor;
    BrakmoorLook look;
    Canvas canvas;
    juce::TooltipWindow tooltips { &canvas, 650 };
    EditorContext context;
    EditorHeader header;
    EditorFooter footer;
    GuitarPage guitarPage;
    PedalsPage pedalsPage;
    EffectsPage effectsPage;
    StudioPage studioPage;
    // Tabs for pages 0 GUITAR ... 3 STUDIO; they stand GUITAR, STUDIO, PEDALS, EFFECTS.
    std::array<juce::TextButton, EditorPage::count> pageTabs;
    PresetBrowser browser;

    // The corner keeps the layout's aspect; hosts are held to it too, while the
    // standalone program's window takes any size (a maximised one) and the layout sits in its middle.
    juce::ComponentBoundsConstrainer aspectKept, anySize;
    struct Corner : juce::ResizableCornerComponent
    {
        Corner (BrakmoorEditor& e, juce::ComponentBoundsConstrainer* c) : juce::ResizableCornerComponent (&e, c), editor (e) {}
        void mouseUp (const juce::MouseEvent& m) override
        {
            juce::ResizableCornerComponent::mouseUp (m);
            editor.rememberScale();
        }
        BrakmoorEditor& editor;
    };
    std::unique_ptr<Corner> corner;
    EditorSettings settings;
    float userScale = 1.0f;

    int page = EditorPage::guitar;
    int tickCount = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<CaptureJob> capture;
    std::unique_ptr<MatchJob> match;
    juce::File matchDI;
    JobPanel jobPanel;
    // The message of the last error box, kept for the window's tests.
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorEditor)
};

} // namespace corvantis
