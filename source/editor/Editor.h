#pragma once

#include "editor/CaptureJob.h"
#include "editor/Favourites.h"
#include "views/BrakmoorEQDisplay.h"
#include "views/BrakmoorLook.h"
#include "views/StudioScene.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace corvantis
{

class BrakmoorProcessor;

// The plug-in's editor window: a fixed 1040 x 694 layout with a header, four
// pages (GUITAR, PEDALS, EFFECTS, STUDIO) and a footer with the level meters.
// It holds no sound state: widgets reach parameters through attachments or
// setParam, and everything else is polled from the processor 30 times a second.
class BrakmoorEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::FileDragAndDropTarget
{
public:
    BrakmoorEditor (BrakmoorProcessor& processor, const juce::File& favouritesFile);
    ~BrakmoorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // A WAV dropped on guitar A's or B's area of the GUITAR page is imported into that slot.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // The slot whose area holds (x, y) on the GUITAR page, or -1.
    int dropSlot (int x, int y) const;

    struct Control
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void selectPage (int newPage);
    void rebuildPresets();
    void selectPreset (int index);
    void stepPreset (int delta);
    void showMenu();
    void chooseFile (int mode);

    // What the asynchronous menu and chooser callbacks run once they arrive.
    // Modes 4 and 5 capture a body impulse from a take into slot A or B.
    void menuResult (int result);
    void chooserResult (int mode, const juce::File& file);
    bool isCapturing() const { return capture != nullptr; }

    static constexpr int numKnobs = 45;

private:
    friend struct BrakmoorEditorProbe;

    void addControl (const char* id, const char* label, const char* suffix);
    void colourTabs();
    void toggleFavourite();
    void showError (const juce::String& message);
    void captureFinished (int slot, const juce::String& takeName, bool ok, const juce::MemoryBlock& wav, const juce::String& error);
    void microphoneToggled (int mic);
    void applyStereoPair();
    void guitarChosen (int slot);
    void stepGuitar (int arrow);
    void bandChosen();
    void bandSelected (int band);
    void stepEqPreset (bool forward);
    bool on (const char* id) const;
    float raw (const char* id) const;
    juce::String currentPresetId() const;
    Control& knob (int index) { return *controls[(size_t) index]; }

    void placePedals();
    void paintGuitarPage (juce::Graphics&);
    void paintPedalsPage (juce::Graphics&);
    void paintEffectsPage (juce::Graphics&);
    void paintStudioPage (juce::Graphics&);
    // The description under microphone 0 or 1 on the STUDIO page.
    juce::String microphoneLine (int mic) const;

    BrakmoorFavourites favourites;
    juce::String lastPresetText;
    int shownSpace = -1, shownTechnique = -1, shownGuitarA = -1, shownGuitarB = -1;
    std::vector<juce::String> presetIds;
    juce::TextButton favouriteButton { juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")) };
    juce::TextButton filterButton { "All" };
    std::array<juce::TextButton, 4> pageTabs;
    juce::ToggleButton legacyCutToggle { "Legacy cut" }, spectrumToggle { "Spectrum" };
    juce::ComboBox bandBox, eqPresetBox;
    juce::TextButton eqPrevButton { "<" }, eqNextButton { ">" };
    int shownEqPreset = -2;
    int currentBand = 2;
    StudioScene scene;
    juce::ComboBox mic2Box, roomBox, techniqueBox;
    juce::TextButton singleButton { "Single" }, dualButton { "Dual" }, stereoPairButton { "Stereo pair" };
    juce::ToggleButton mic1Toggle { "Mic 1" }, mic2Toggle { "Mic 2" };
    juce::ToggleButton alignToggle { "Align" }, flipToggle { "Flip 2" };
    bool shownDual = false;
    juce::ToggleButton preampToggle { "Preamp" }, doublerToggle { "Doubler" };
    bool favouritesOnly = false;
    int page = 0;
    int tickCount = 0;
    BrakmoorProcessor& processor;
    BrakmoorEQDisplay eqDisplay;
    BrakmoorLook look;
    juce::TooltipWindow tooltips { this, 650 };
    juce::ComboBox guitarBoxA, guitarBoxB, micBox, presetBox, reverbBox;
    juce::ToggleButton bypassToggle { "Bypass" };
    juce::ToggleButton guitarBypassToggle { "Guitar bypass" };
    juce::ToggleButton eqToggle, compToggle, reverbToggle;
    juce::ToggleButton timingToggle { "Timing" }, invertToggle { "Invert B" };
    juce::TextButton moreButton { "..." };
    juce::TextButton prevPresetButton { "<" }, nextPresetButton { ">" };
    juce::TextButton backToMixButton { "Back to mix" };
    juce::TextButton autoAlignButton { "Auto align" }, resetAlignButton { "Reset" };
    juce::Label grLabel, clipLabel, alignStatusLabel;
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::FileChooser> chooser;
    bool alignView = false;
    int clipHold = 0;
    float grShown = 0.0f, outputHold = 0.0f, inputHold = 0.0f;
    std::unique_ptr<juce::Drawable> logo;
    juce::Image feltImage, sunsetImage, analogImage;
    juce::Image guitarSheetA, guitarSheetB;
    int guitarKeyA = -2, guitarKeyB = -2;
    std::array<juce::TextButton, 4> guitarArrows;
    // The seven shadow copies under each guitar, composed once per guitar and
    // pixel scale: drawing them one by one costs most of a full paint.
    juce::Image guitarShadow[2];
    int shadowKey[2] { -3, -3 };
    float shadowScale[2] { 0.0f, 0.0f };
    std::unique_ptr<CaptureJob> capture;
    // The message of the last error box, kept for the window's tests.
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorEditor)
};

} // namespace corvantis
