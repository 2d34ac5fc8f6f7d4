/*
 * Shows the catalogue's filtered entries as a scrolling list with group headings and loads the one
 * picked. The controls and the list meet in a Filter held by reference: readFilters copies the
 * controls into it, refreshList rebuilds the rows from it and sets the controls to match, and
 * showCurrent selects the row of the processor's preset. Rows hold indices into the catalogue's
 * entries, so refreshList has to follow each rebuild of the catalogue before rows are drawn or
 * picked. Clicks and arrow keys both end in selectRow, which scrolls and calls the load link.
 */
#include "editor/PresetBrowser.h"

#include "editor/EditorArtwork.h"
#include "processor/Choices.h"
#include "views/BrakmoorLook.h"

namespace corvantis
{

using namespace Palette;

namespace
{
    // Drawing, hit tests and scrolling all work out a row's place from this height, so row 2
    // covers y 52 to 77.
    constexpr int rowHeight = 26;
    // Column positions in the list, from its left edge.
    constexpr int roomColumn = 430, guitarsColumn = 590, microphonesColumn = 700;

    const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));

    juce::String microphonesText (int technique)
    {
        // A negative technique stands for one microphone; the others index the technique names,
        // where a run of three spaces is cut to one for this column.
        if (technique < 0)
            return "One microphone";
        return BrakmoorChoices::techniques()[technique].replace ("   ", " ");
    }
}

// The rows, drawn and hit by the browser's own selection.
class PresetBrowser::List : public juce::Component
{
public:
    // The list leaves the keyboard focus to the browser, whose keyPressed moves the selection.
    explicit List (PresetBrowser& b) : browser (b) { setWantsKeyboardFocus (false); }

    void paint (juce::Graphics& g) override
    {
        const auto& rows = browser.shownRows;
        // Asked once for the whole pass, as each visible row compares its key with it.
        const auto current = browser.links.currentKey();
        const auto clip = g.getClipBounds();
        // Draws just the rows that touch the clip: for a clip from y 52 to 130 these are rows 2 to
        // 4.
        for (int r = juce::jmax (0, clip.getY() / rowHeight); r < (int) rows.size() && r * rowHeight < clip.getBottom(); ++r)
        {
            const juce::Rectangle<int> area (0, r * rowHeight, getWidth(), rowHeight);
            const auto& row = rows[(size_t) r];
            if (row.entry < 0)
            {
                g.setColour (tints[2]);
                g.setFont (ui (12.0f, "Semibold", 0.04f));
                g.drawText (row.heading.toUpperCase(), area.withTrimmedLeft (12).withTrimmedTop (6), juce::Justification::centredLeft, true);
                g.setColour (line);
                g.fillRect (area.getX() + 12, area.getBottom() - 1, area.getWidth() - 24, 1);
                continue;
            }
            const auto& e = browser.catalogue.entries()[(size_t) row.entry];
            const bool isCurrent = e.key == current;
            // The selection and the current preset are separate marks: the tinted band shows the
            // row last picked, the dot and bold name show what the processor holds. They part when
            // the current preset is not in the filtered list.
            if (r == browser.selected)
            {
                g.setColour (accent.withAlpha (0.14f));
                g.fillRoundedRectangle (area.toFloat().reduced (4, 1), 6.0f);
            }
            if (isCurrent)
            {
                g.setColour (accent);
                g.fillEllipse ((float) area.getX() + 8, (float) area.getCentreY() - 3.5f, 7, 7);
            }
            g.setColour (isCurrent ? accent : ink);
            g.setFont (ui (14.5f, isCurrent ? "Bold" : "Semibold", 0.0f));
            // Each column ends 8 pixels before the next begins, so a long text is shortened
            // instead of running into its neighbour; names get x 24 to 422.
            g.drawText (e.name, area.withX (24).withRight (roomColumn - 8), juce::Justification::centredLeft, true);
            g.setColour (muted);
            g.setFont (ui (13.0f, "Semibold", 0.0f));
            // A room of -1 is unknown (a favourite whose stored state could not be read) and must
            // not index the names, so the column stays blank.
            if (e.room >= 0)
                g.drawText (BrakmoorChoices::spaces()[e.room], area.withX (roomColumn).withRight (guitarsColumn - 8),
                            juce::Justification::centredLeft, true);
            g.drawText (e.dual ? "Dual" : "Single", area.withX (guitarsColumn).withRight (microphonesColumn - 8),
                        juce::Justification::centredLeft, true);
            g.drawText (microphonesText (e.technique), area.withX (microphonesColumn).withRight (getWidth() - 40),
                        juce::Justification::centredLeft, true);
            if (e.favourite)
            {
                juce::Path star;
                // The microphone text stops 40 pixels from the right edge, which leaves this star,
                // 7 pixels in radius, its own space.
                star.addStar ({ (float) getWidth() - 22, (float) area.getCentreY() }, 5, 3.6f, 7.0f, 0.0f);
                g.setColour (tints[2]);
                g.fillPath (star);
            }
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // A click at y 60 is on row 2. Headings and the space below the last row are ignored,
        // since they have no entry to load.
        const int r = e.y / rowHeight;
        if (r >= 0 && r < (int) browser.shownRows.size() && browser.shownRows[(size_t) r].entry >= 0)
            browser.selectRow (r, true);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        const int r = e.y / rowHeight;
        // The first press of the double-click has already loaded the row through mouseDown, so all
        // that is left is to close.
        if (r >= 0 && r < (int) browser.shownRows.size() && browser.shownRows[(size_t) r].entry >= 0)
            browser.links.close();
    }

private:
    PresetBrowser& browser;
};

// The catalogue and the filter are kept by reference and must outlive the browser. The rows stay
// empty until refreshList is called; the constructor only sets up the controls.
PresetBrowser::PresetBrowser (PresetCatalogue& shownCatalogue, PresetCatalogue::Filter& f, Links l)
    : catalogue (shownCatalogue), filter (f), links (std::move (l)), list (std::make_unique<List> (*this))
{
    setWantsKeyboardFocus (true);

    search.setName ("Search presets");
    search.setTextToShowWhenEmpty ("Search", muted);
    search.setFont (ui (15.0f, "Semibold", 0.0f));
    search.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFAF7F0));
    search.setColour (juce::TextEditor::outlineColourId, line);
    search.setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha (0.6f));
    search.setIndents (8, 6);
    search.onTextChange = [this] { readFilters(); };
    search.onReturnKey = [this] { links.close(); };
    search.onEscapeKey = [this] { links.close(); };

    roomBox.setName ("Browser room");
    guitarsBox.setName ("Browser guitars");
    microphonesBox.setName ("Browser microphones");
    // Item ids carry the filter values, and id 0 is not allowed because a ComboBox uses it for
    // "nothing selected". A room is its id less 2: "All rooms" gives -1 and the first space 0.
    // readFilters and refreshList must keep to the same offsets.
    roomBox.addItem ("All rooms", 1);
    roomBox.addItemList (BrakmoorChoices::spaces(), 2);
    guitarsBox.addItemList ({ "Single and dual", "Single guitar", "Dual guitars" }, 1);
    microphonesBox.addItem ("Any microphones", 1);
    microphonesBox.addItem ("One microphone", 2);
    // Technique ids start at 3, so id less 3 is the technique; id 2 then gives -1, one microphone.
    // The first technique gets a wording of its own, picked by comparing the text.
    int id = 3;
    for (const auto& technique : BrakmoorChoices::techniques())
        microphonesBox.addItem (technique == BrakmoorChoices::techniques()[0] ? "Two, placed by hand" : technique, id++);
    roomBox.setTooltip ("Presets recorded in one studio room");
    guitarsBox.setTooltip ("Presets with one guitar, or two blended");
    microphonesBox.setTooltip ("Presets with one microphone, or a pair in a stereo technique");
    favouritesToggle.setTooltip ("Only the presets you starred");
    for (auto* box : { &roomBox, &guitarsBox, &microphonesBox })
        box->onChange = [this] { readFilters(); };
    favouritesToggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    favouritesToggle.onClick = [this] { readFilters(); };

    countLabel.setFont (ui (13.0f, "Semibold", 0.0f));
    countLabel.setColour (juce::Label::textColourId, muted);
    showFolderButton.setName ("Mode");
    showFolderButton.setTooltip ("Open the folder your presets are saved in");
    showFolderButton.onClick = [this] {
        // The folder may not exist before the first preset is saved, so it is made before it is
        // revealed.
        catalogue.folder().createDirectory();
        catalogue.folder().revealToUser();
    };
    closeButton.setName ("Mode");
    closeButton.onClick = [this] { links.close(); };

    // The viewport does not own the list (false); the unique_ptr does.
    viewport.setViewedComponent (list.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (10);
    viewport.setWantsKeyboardFocus (false);

    for (auto* c : std::initializer_list<juce::Component*> { &search, &roomBox, &guitarsBox, &microphonesBox,
                                                             &favouritesToggle, &viewport, &countLabel,
                                                             &showFolderButton, &closeButton })
        addAndMakeVisible (*c);
    // The order counts from 1, as JUCE takes 0 to mean no explicit order. The viewport and the
    // count are left out because they take no input from the keyboard.
    int order = 0;
    for (auto* c : std::initializer_list<juce::Component*> { &search, &roomBox, &guitarsBox, &microphonesBox,
                                                             &favouritesToggle, &showFolderButton, &closeButton })
        c->setExplicitFocusOrder (++order);
}

// Defined here because the unique_ptr needs the complete List, which the header only declares.
PresetBrowser::~PresetBrowser() = default;

// Runs after each change of a control. The filter is written first, then the rows are rebuilt from
// it, and only then is the owner told, so it finds both up to date.
void PresetBrowser::readFilters()
{
    filter.search = search.getText();
    filter.room = roomBox.getSelectedId() - 2;
    // With nothing selected the id is 0, which would give -1; the limit turns that into 0, any
    // guitars.
    filter.guitars = juce::jmax (0, guitarsBox.getSelectedId() - 1);
    // Ids below 2 all mean any microphones; a plain id less 3 would turn an empty selection into
    // -3, which matches no entry.
    filter.microphones = microphonesBox.getSelectedId() >= 2 ? microphonesBox.getSelectedId() - 3 : -2;
    filter.favouritesOnly = favouritesToggle.getToggleState();
    refreshList();
    if (links.filterChanged)
        links.filterChanged();
}

void PresetBrowser::refreshList()
{
    // The controls show the filter (it outlives the panel, and the arrows of the header use it).
    if (search.getText() != filter.search)
        search.setText (filter.search, false);
    // None of these updates notifies. A reported change would run readFilters, which calls this
    // method again.
    roomBox.setSelectedId (filter.room + 2, juce::dontSendNotification);
    guitarsBox.setSelectedId (filter.guitars + 1, juce::dontSendNotification);
    microphonesBox.setSelectedId (filter.microphones == -2 ? 1 : filter.microphones + 3, juce::dontSendNotification);
    favouritesToggle.setToggleState (filter.favouritesOnly, juce::dontSendNotification);

    shownRows.clear();
    juce::String group;
    const auto indices = catalogue.filtered (filter);
    for (int i : indices)
    {
        const auto& e = catalogue.entries()[(size_t) i];
        // A heading is added whenever the group differs from the one before, so the entries of a
        // group must stand together, as the catalogue lists them. A group with no match gets no
        // heading.
        if (e.group != group)
        {
            group = e.group;
            shownRows.push_back ({ -1, group });
        }
        shownRows.push_back ({ i, {} });
    }
    const int total = (int) catalogue.entries().size();
    // Headings are not counted: with 5 matches among 60 entries it reads "5 of 60 presets".
    countLabel.setText (indices.empty() ? juce::String ("No preset matches")
                        : filter.isEmpty() ? juce::String (total) + " presets"
                                           : juce::String ((int) indices.size()) + " of " + juce::String (total) + " presets",
                        juce::dontSendNotification);
    list->setSize (juce::jmax (1, viewport.getMaximumVisibleWidth()), juce::jmax (1, (int) shownRows.size() * rowHeight));
    // The old number refers to the rows just replaced. Dropping it makes showCurrent select and
    // scroll to the current preset even if its row number is unchanged; if the filter hides that
    // preset, nothing is selected.
    selected = -1;
    showCurrent();
}

void PresetBrowser::showCurrent()
{
    const auto key = links.currentKey();
    for (int r = 0; r < (int) shownRows.size(); ++r)
        if (shownRows[(size_t) r].entry >= 0 && catalogue.entries()[(size_t) shownRows[(size_t) r].entry].key == key)
        {
            // Scrolls only when the row changes, so repeated calls leave the user's own scrolling
            // alone. It does not load, since the processor already has this preset.
            if (r != selected)
                selectRow (r, false);
            break;
        }
    // Needed even when the selection stays, because the dot follows the processor's key.
    list->repaint();
}

void PresetBrowser::focusSearch()
{
    // Focus goes only to what is on the screen.
    if (search.isShowing())
        search.grabKeyboardFocus();
}

void PresetBrowser::selectRow (int row, bool load)
{
    // Headings and numbers outside the list are refused, so the selection is either -1 or the row
    // of an entry.
    if (row < 0 || row >= (int) shownRows.size() || shownRows[(size_t) row].entry < 0)
        return;
    selected = row;
    // Keep the row and its heading in view; a row far away comes to the middle.
    const int top = juce::jmax (0, (row - 1) * rowHeight), bottom = (row + 1) * rowHeight;
    const auto view = viewport.getViewArea();
    // More than one row outside the view counts as far. In a view 388 high at 0, row 30 ends at
    // 806, beyond 414, and the view moves to 780 - 194 = 586. Row 14 ends at 390, only just
    // outside, and the view moves by 2.
    if (top < view.getY() - rowHeight || bottom > view.getBottom() + rowHeight)
        viewport.setViewPosition (0, juce::jmax (0, row * rowHeight - view.getHeight() / 2));
    else if (top < view.getY())
        viewport.setViewPosition (0, top);
    else if (bottom > view.getBottom())
        viewport.setViewPosition (0, bottom - view.getHeight());
    list->repaint();
    // The link takes the index of the entry, not of the row: in an unfiltered list row 1, below
    // the first heading, is entry 0.
    if (load)
        links.load (shownRows[(size_t) row].entry);
}

void PresetBrowser::moveSelection (int delta)
{
    const int n = (int) shownRows.size();
    if (n == 0)
        return;
    int r = selected;
    // With nothing selected the walk starts just outside the list, so that the first step down
    // lands on row 0 and the first step up on the last row.
    if (r < 0)
        r = delta > 0 ? -1 : n;
    const int step = delta > 0 ? 1 : -1;
    // Walks one row at a time and counts only entries: with a heading at row 4, one step down from
    // row 3 ends on row 5.
    for (int moved = 0; moved < std::abs (delta);)
    {
        const int next = r + step;
        if (next < 0 || next >= n)
            break;
        r = next;
        if (shownRows[(size_t) r].entry >= 0)
            ++moved;
    }
    if (r >= 0 && r < n && shownRows[(size_t) r].entry >= 0 && r != selected)
        selectRow (r, true);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Shortcuts with Command or Alt are handed back, so they can reach the parents and are not
    // typed into the search.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    if (code == juce::KeyPress::downKey)              moveSelection (1);
    else if (code == juce::KeyPress::upKey)           moveSelection (-1);
    else if (code == juce::KeyPress::pageDownKey)     moveSelection (12);
    else if (code == juce::KeyPress::pageUpKey)       moveSelection (-12);
    else if (code == juce::KeyPress::homeKey)         moveSelection (-100000);
    else if (code == juce::KeyPress::endKey)          moveSelection (100000);
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
        links.close();
    else if (key.getTextCharacter() >= ' ')
    {
        // Typing anywhere in the panel searches.
        focusSearch();
        // Moving the focus does not repeat the key press, so the character that started the search
        // is inserted by hand.
        search.insertTextAtCaret (juce::String::charToString (key.getTextCharacter()));
        // Filters at once instead of leaving it to the field's change callback.
        readFilters();
    }
    else
        return false;
    return true;
}

void PresetBrowser::resized()
{
    search.setBounds (128, 18, 232, 30);
    roomBox.setBounds (372, 18, 150, 30);
    guitarsBox.setBounds (532, 18, 150, 30);
    microphonesBox.setBounds (692, 18, 180, 30);
    favouritesToggle.setBounds (884, 18, 124, 30);
    viewport.setBounds (28, 76, 984, 388);
    // The list does not follow the viewport by itself, and its columns run to its own right edge.
    list->setSize (viewport.getMaximumVisibleWidth(), juce::jmax (1, (int) shownRows.size() * rowHeight));
    countLabel.setBounds (36, 472, 400, 30);
    showFolderButton.setBounds (770, 472, 120, 30);
    closeButton.setBounds (900, 472, 108, 30);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // Opaque over the page below it.
    g.fillAll (background);
    EditorArtwork::panel (g, { 18, 8, 1004, 506 });
    g.setColour (accent);
    g.setFont (ui (14.0f, "Semibold", 0.0f));
    g.drawText ("PRESETS", juce::Rectangle<int> (36, 18, 90, 30), juce::Justification::centredLeft, false);
    g.setColour (muted);
    g.setFont (ui (11.0f, "Semibold", 0.0f));
    // The titles use the same column offsets as the rows, measured from the viewport's left edge,
    // so both stay in line: ROOM starts at 28 + 430 = 458.
    const int x = viewport.getX();
    g.drawText ("NAME", juce::Rectangle<int> (x + 24, 56, 200, 18), juce::Justification::centredLeft, false);
    g.drawText ("ROOM", juce::Rectangle<int> (x + roomColumn, 56, 150, 18), juce::Justification::centredLeft, false);
    g.drawText ("GUITARS", juce::Rectangle<int> (x + guitarsColumn, 56, 100, 18), juce::Justification::centredLeft, false);
    g.drawText ("MICROPHONES", juce::Rectangle<int> (x + microphonesColumn, 56, 200, 18), juce::Justification::centredLeft, false);
    g.setColour (line);
    g.fillRect (30, 466, 980, 1);
}

} // namespace corvantis
