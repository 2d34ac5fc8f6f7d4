#pragma once

#include "editor/PresetCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace corvantis
{

// The preset browser, a panel over the page that the program name opens: a
// search field, filters by room, by single or dual guitars, by one microphone
// or a pair's technique and by favourites, and one list of the factory programs
// in their banks, the user's presets and the other favourites, with what each is
// made of and the current one marked. A click or the arrow keys load an entry
// (Return and Escape close the panel, a double-click loads and closes); typing
// goes to the search field.
class PresetBrowser : public juce::Component
{
public:
    struct Links
    {
        std::function<void (int entry)> load;       // an index into the catalogue's entries
        std::function<juce::String()> currentKey;   // the processor's preset key
        std::function<void()> close;
        std::function<void()> filterChanged;
    };

    PresetBrowser (PresetCatalogue&, PresetCatalogue::Filter&, Links);
    ~PresetBrowser() override;

    // The list again from the catalogue and the filter; keeps the selection on the current preset.
    void refreshList();
    // The mark follows the processor's preset (a load from elsewhere, undo).
    void showCurrent();
    void focusSearch();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The rows the list shows: a group heading (entry -1) or an entry.
    struct Row
    {
        int entry = -1;
        juce::String heading;
    };
    const std::vector<Row>& rows() const noexcept { return shownRows; }
    int selectedRow() const noexcept { return selected; }
    // Selects a row (an entry's), scrolls to it and, when asked, loads it.
    void selectRow (int row, bool load);
    // Moves the selection by delta entries (headings skipped) and loads it.
    void moveSelection (int delta);

    juce::TextEditor search;
    juce::ComboBox roomBox, guitarsBox, microphonesBox;
    juce::ToggleButton favouritesToggle { "Favourites" };
    juce::Label countLabel;
    juce::TextButton showFolderButton { "Show folder" }, closeButton { "Close" };

private:
    class List;
    void readFilters();

    PresetCatalogue& catalogue;
    PresetCatalogue::Filter& filter;
    Links links;
    std::vector<Row> shownRows;
    int selected = -1;
    juce::Viewport viewport;
    std::unique_ptr<List> list;
};

} // namespace corvantis
