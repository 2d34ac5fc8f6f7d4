#pragma once

#include "editor/EditorPart.h"
#include "editor/Favourites.h"
#include "editor/ParameterAttachments.h"
#include "editor/PresetCatalogue.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvantis
{

// The window's header: the logo, the program name (which opens the preset
// browser) between previous and next, the favourite star, A/B compare (A, B and
// copy A to B), undo and redo, the plug-in bypass and the menu button. It keeps
// the favourites store, the catalogue of presets and the browser's filter, which
// previous and next step through.
class EditorHeader : public EditorPart
{
public:
    static constexpr int height = 96;

    EditorHeader (const EditorContext&, const juce::File& favouritesFile, const juce::File& presetsFolder);

    void layout() override;
    void paint (juce::Graphics&) override;
    // Polls the favourites file and the presets folder once a second (tick 29 of
    // 30), then shows the star of the current preset, its name, A/B and the history.
    void refresh (int tick);

    // Reads the favourites and the presets folder again into the catalogue.
    void rebuildPresets();
    // Loads entry `index` of the filtered list.
    void selectPreset (int index);
    // Loads a catalogue entry, as one undo step.
    void loadEntry (int entry);
    // The neighbouring preset of the current one in the filtered list, wrapping around.
    void stepPreset (int delta);
    // A preset was loaded or saved from a file: the list may hold it now.
    void clearPresetSelection();

    // The keys of the filtered list, in order.
    std::vector<juce::String> presetKeys() const;

    // The program name, a box whose list is the preset browser.
    struct NameBox : juce::ComboBox
    {
        std::function<void()> onOpen;
        void showPopup() override
        {
            if (onOpen)
                onOpen();
        }
    };

    juce::TextButton prevPresetButton { "<" };
    NameBox presetBox;
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton favouriteButton;
    // A/B compare.
    juce::TextButton compareA { "A" }, compareB { "B" }, copyAToB;
    // Undo and redo of the user's steps (also Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y).
    juce::TextButton undoButton, redoButton;
    juce::ToggleButton bypassToggle { "Bypass" };
    juce::TextButton moreButton { "..." };

    BrakmoorFavourites favourites;
    PresetCatalogue catalogue;
    PresetCatalogue::Filter filter;
    // Called when the catalogue's list changed (the browser shows it again).
    std::function<void()> onCatalogueChanged;

private:
    void toggleFavourite();
    void showHistory();
    void showCompare();
    void paintTagline (juce::Graphics&);

    juce::String lastPresetText;
    std::unique_ptr<juce::Drawable> logo;
    ParameterAttachments attachments;
};

} // namespace corvantis
