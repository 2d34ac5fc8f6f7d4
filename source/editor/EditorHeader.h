#pragma once

#include "editor/EditorPart.h"
#include "editor/Favourites.h"
#include "editor/ParameterAttachments.h"

#include <memory>
#include <vector>

namespace corvantis
{

// The window's header: the logo, the preset browser (previous, the list, next),
// the favourite star and the list's filter, the plug-in bypass and the menu
// button. It keeps the favourites store and the list of presets it shows.
class EditorHeader : public EditorPart
{
public:
    static constexpr int height = 96;

    EditorHeader (const EditorContext&, const juce::File& favouritesFile);

    void layout() override;
    void paint (juce::Graphics&) override;
    // Polls the favourites file once a second (tick 29 of 30), then shows the star
    // of the current preset and its name.
    void refresh (int tick);

    // Refills the list: the factory presets in groups of eight (unless only
    // favourites show), then the favourites.
    void rebuildPresets();
    // Loads the preset of entry `index` of the list.
    void selectPreset (int index);
    // The neighbouring preset of the current one in the list, wrapping around.
    void stepPreset (int delta);
    // A preset was loaded or saved from a file: the box shows no entry, and the
    // next refresh writes the new preset's name into it.
    void clearPresetSelection();

    const std::vector<juce::String>& presetKeys() const noexcept { return presetIds; }

    juce::TextButton prevPresetButton { "<" };
    juce::ComboBox presetBox;
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton favouriteButton;
    juce::TextButton filterButton { "All" };
    // Undo and redo of the user's steps (also Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y).
    juce::TextButton undoButton, redoButton;
    juce::ToggleButton bypassToggle { "Bypass" };
    juce::TextButton moreButton { "..." };

    BrakmoorFavourites favourites;

private:
    void toggleFavourite();
    void showHistory();
    void paintTagline (juce::Graphics&);

    juce::String lastPresetText;
    std::vector<juce::String> presetIds;
    bool favouritesOnly = false;
    std::unique_ptr<juce::Drawable> logo;
    ParameterAttachments attachments;
};

} // namespace corvantis
