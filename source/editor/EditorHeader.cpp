/*
 * Loads and steps through presets, marks favourites, switches the compare settings and shows what
 * can be undone. Presets carry two numberings: a position in the filtered list, taken by
 * selectPreset and stepPreset, and an index into the whole catalogue, taken by loadEntry. Loading
 * a preset, switching A/B and copying A to B each run inside a history snapshot that ends before
 * the host is asked to refresh. The star and the compare colours are set from the processor's
 * state in refresh, so the click handlers leave them alone.
 */
#include "editor/EditorHeader.h"

#include "processor/Processor.h"
#include "views/BrakmoorLook.h"
#include "views/Pelmarch.h"

namespace corvantis
{

using namespace Palette;

namespace
{
    // The bytes go through CharPointer_UTF8 because a String built from a plain char pointer
    // expects ASCII.
    const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
    const juce::String emptyStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
}

EditorHeader::EditorHeader (const EditorContext& c, const juce::File& favouritesFile, const juce::File& presetsFolder)
    : EditorPart (c), favourites (favouritesFile), catalogue (presetsFolder), attachments (c.processor)
{
    favourites.reload();
    favouriteButton.setButtonText (emptyStar);

    prevPresetButton.setName ("Previous preset");
    prevPresetButton.setTooltip ("Previous preset in the browser's list");
    prevPresetButton.onClick = [this] { stepPreset (-1); };

    presetBox.setName ("Presets");
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setTooltip ("Browse the presets: search, filter by room, guitars and microphones");
    presetBox.onOpen = [this] { context.host.togglePresetBrowser(); };

    nextPresetButton.setName ("Next preset");
    nextPresetButton.setTooltip ("Next preset in the browser's list");
    nextPresetButton.onClick = [this] { stepPreset (1); };

    favouriteButton.setName ("Favourite preset");
    favouriteButton.setTooltip ("Bookmark this preset. Edited factory presets should be saved first.");
    favouriteButton.onClick = [this] { toggleFavourite(); };

    compareA.setName ("Compare A");
    compareB.setName ("Compare B");
    compareA.setTooltip ("Setting A. A and B are two complete settings to compare; the session keeps both.");
    compareB.setTooltip ("Setting B. A and B are two complete settings to compare; the session keeps both.");
    copyAToB.setName ("Copy A to B");
    copyAToB.setTooltip ("copy A to B");
    for (int slot = 0; slot < 2; ++slot)
        (slot == 0 ? compareA : compareB).onClick = [this, slot] {
            // A click on the live slot ends here, before a snapshot is made for a change that does
            // not happen.
            if (processor.getCompareSlot() == slot)
                return;
            {
                // The inner block destroys the snapshot before refreshNow is called, so the
                // refresh sees the history with this step closed. copyAToB and loadEntry use the
                // same order.
                const EditHistory::Snapshot step (processor.history(), slot == 0 ? "Compare A" : "Compare B");
                processor.selectCompareSlot (slot);
            }
            context.host.refreshNow();
        };
    copyAToB.onClick = [this] {
        {
            const EditHistory::Snapshot step (processor.history(), "Copy A to B");
            processor.copyAToB();
        }
        context.host.refreshNow();
    };

    undoButton.setName ("Undo");
    redoButton.setName ("Redo");
    undoButton.onClick = [this] { context.host.stepHistory (false); };
    redoButton.onClick = [this] { context.host.stepHistory (true); };

    bypassToggle.setColour (juce::ToggleButton::tickColourId, accent);
    bypassToggle.setTooltip ("Bypass the whole plug-in (on: the input passes unprocessed). The GUITAR page's footswitch does "
                             "the same; its LED is lit while the plug-in processes.");
    // attachments is declared after the toggle in the class, so it is destroyed first and the
    // toggle outlives its binding.
    attachments.attach (params.bypass, bypassToggle);

    moreButton.setName ("More options");
    moreButton.setTooltip ("Import IR, load/save presets and advanced options");
    moreButton.onClick = [this] { context.host.showMenu(); };

    // parse returns null for malformed XML. logo then stays null, and paint leaves it out.
    if (auto xml = juce::XmlDocument::parse (Pelmarch::logo))
        logo = juce::Drawable::createFromSVG (*xml);

    for (auto* control : std::initializer_list<juce::Component*> { &prevPresetButton, &presetBox, &nextPresetButton,
                                                                    &favouriteButton, &compareA, &compareB, &copyAToB,
                                                                    &undoButton, &redoButton, &bypassToggle, &moreButton })
        add (*control);
    // onCatalogueChanged is still empty during construction, so this first fill notifies nobody.
    // An owner that sets the callback later has to read the list itself once.
    rebuildPresets();
}

void EditorHeader::layout()
{
    prevPresetButton.setBounds (294, 9, 32, 32);
    presetBox.setBounds (332, 9, 300, 32);
    nextPresetButton.setBounds (636, 9, 32, 32);
    favouriteButton.setBounds (678, 9, 34, 32);
    compareA.setBounds (722, 9, 28, 32);
    compareB.setBounds (752, 9, 28, 32);
    copyAToB.setBounds (782, 9, 32, 32);
    undoButton.setBounds (826, 9, 28, 32);
    redoButton.setBounds (856, 9, 28, 32);
    bypassToggle.setBounds (888, 10, 84, 30);
    moreButton.setBounds (976, 9, 44, 32);
}

void EditorHeader::paint (juce::Graphics& g)
{
    g.setColour (background);
    g.fillRect (0, 0, 1040, height);
    g.setColour (line);
    g.fillRect (20, 50, 1000, 1);
    g.fillRect (20, 95, 1000, 1);
    if (logo != nullptr)
        logo->drawWithin (g, { 20.0f, 5.0f, 146.0f, 28.0f }, juce::RectanglePlacement::centred, 1.0f);
    paintTagline (g);

    // The waves beside the logo.
    g.setColour (accent);
    // Nine curves share the start (180, 25) and the end (279, 25) and fan out between them. As t
    // goes from 0 to 1 in eighths, the first bend moves from y = 9 down to 39 while the second
    // moves from 30 up to 20; at t = 0.5 they lie at 24 and 25, almost a flat line.
    for (int i = 0; i <= 8; ++i)
    {
        const float t = (float) i * 0.125f;
        juce::Path wave;
        wave.startNewSubPath (180, 25);
        wave.cubicTo (201, 25, 201, 9 + 30 * t, 217, 9 + 30 * t);
        wave.cubicTo (237, 9 + 30 * t, 245, 30 - 10 * t, 261, 30 - 10 * t);
        wave.quadraticTo (270, 30 - 10 * t, 279, 25);
        g.strokePath (wave, juce::PathStrokeType (0.75f));
    }

    // The preset browser's plate and its separators.
    g.setColour (panel);
    g.fillRoundedRectangle (289, 7, 425, 36, 9);
    g.setColour (line);
    g.fillRect (674, 14, 1, 22);
    g.fillRect (819, 14, 1, 22);
}

void EditorHeader::paintTagline (juce::Graphics& g)
{
    const juce::String tagline ("acoustic guitar studio");
    juce::Font font ("Verdana", "Regular", 10.0f);
    // Spread to the logo's width, within reason.
    const float k = juce::jlimit (0.0f, 0.158f, (143.0f - font.getStringWidthFloat (tagline))
                                                    / ((float) tagline.length() * font.getHeight()));
    // The kerning factor is a fraction of the font height added to each character. If the 22
    // characters measured 121 pixels at height 10, k would be (143 - 121) / 220 = 0.1, one extra
    // pixel each. Text already wider than 143 gets 0 and is left to drawFittedText, which may
    // squeeze it to 0.7 of its width.
    font.setExtraKerningFactor (k);
    g.setFont (font);
    g.setColour (ink);
    g.drawFittedText (tagline, 20, 31, 146, 14, juce::Justification::centred, 1, 0.7f);
}

void EditorHeader::refresh (int tick)
{
    showHistory();
    showCompare();
    if (tick >= 29)
    {
        favourites.reload();
        // The catalogue refresh stands first in the condition, so it runs even when no callback is
        // set.
        if (catalogue.refresh (favourites) && onCatalogueChanged)
            onCatalogueChanged();
    }

    const bool starred = favourites.contains (processor.getPresetId());
    favouriteButton.setButtonText (starred ? filledStar : emptyStar);
    favouriteButton.setColour (juce::TextButton::textColourOffId, starred ? tints[2] : ink);

    const auto name = processor.getPresetName();
    // The box is written only when the name differs from the last one shown, not on every tick.
    if (name != lastPresetText)
    {
        lastPresetText = name;
        presetBox.setText (name, juce::dontSendNotification);
    }
}

// The buttons say what they would undo and redo.
void EditorHeader::showHistory()
{
    const auto& history = processor.history();
    const bool canUndo = history.canUndo(), canRedo = history.canRedo();
    undoButton.setEnabled (canUndo);
    redoButton.setEnabled (canRedo);
    undoButton.setTooltip (canUndo ? "Undo " + history.undoName() + " (Ctrl+Z)" : "Nothing to undo");
    redoButton.setTooltip (canRedo ? "Redo " + history.redoName() + " (Ctrl+Shift+Z)" : "Nothing to redo");
}

// The live setting's button is filled.
void EditorHeader::showCompare()
{
    const int live = processor.getCompareSlot();
    compareA.setColour (juce::TextButton::buttonColourId, live == 0 ? selectedFill : panel);
    compareB.setColour (juce::TextButton::buttonColourId, live == 1 ? selectedFill : panel);
}

// Favourites are reloaded before the catalogue because the catalogue is built from them. The step
// buttons are then enabled by the filtered list, not the whole one: a filter that matches nothing
// disables both. Setting lastPresetText together with the box keeps the next refresh from writing
// the same name again.
void EditorHeader::rebuildPresets()
{
    favourites.reload();
    catalogue.refresh (favourites);
    // The list changes with the favourites even when the folder does not.
    if (onCatalogueChanged)
        onCatalogueChanged();
    const bool any = ! catalogue.filtered (filter).empty();
    prevPresetButton.setEnabled (any);
    nextPresetButton.setEnabled (any);
    lastPresetText = processor.getPresetName();
    presetBox.setText (lastPresetText, juce::dontSendNotification);
}

std::vector<juce::String> EditorHeader::presetKeys() const
{
    std::vector<juce::String> keys;
    // filtered yields indices into entries(), in the order shown, so the keys come out in that
    // order too.
    for (int i : catalogue.filtered (filter))
        keys.push_back (catalogue.entries()[(size_t) i].key);
    return keys;
}

// Turns a position in the filtered list into a catalogue index. With a filtered list of 4, 7, 9,
// index 1 loads catalogue entry 7. An index outside the list does nothing.
void EditorHeader::selectPreset (int index)
{
    const auto shown = catalogue.filtered (filter);
    if (index >= 0 && index < (int) shown.size())
        loadEntry (shown[(size_t) index]);
}

void EditorHeader::loadEntry (int index)
{
    if (index < 0 || index >= (int) catalogue.entries().size())
        return;
    // A copy, not a reference, so the entry stays valid if the catalogue is rebuilt while the
    // preset loads or the host refreshes.
    const auto e = catalogue.entries()[(size_t) index];
    juce::String error;
    {
        const EditHistory::Snapshot step (processor.history(), "Load " + e.name);
        switch (e.source)
        {
            case PresetCatalogue::Source::factory:
                processor.setCurrentProgram (e.program);
                break;
            case PresetCatalogue::Source::file:
                processor.loadPreset (e.file, error);
                break;
            case PresetCatalogue::Source::favourite:
                // The state is looked up by key in the favourites store at load time. If no entry
                // has that key, nothing is restored and error stays empty.
                for (auto& entry : favourites.entries)
                    if (entry.id == e.key)
                    {
                        processor.restoreSetting (entry.state.getData(), (int) entry.state.getSize(), error);
                        break;
                    }
                break;
        }
    }
    // The message waits until the snapshot's block has ended, so no history step is open while the
    // host shows it. The refresh follows after a failure as well.
    if (error.isNotEmpty())
        context.host.showError (error);
    context.host.refreshNow();
}

// Finds the current preset's position in the filtered list and moves delta places from there,
// wrapping at both ends. Only the filtered list counts: a current preset that the filter hides is
// treated as not in the list.
void EditorHeader::stepPreset (int delta)
{
    const auto shown = catalogue.filtered (filter);
    if (shown.empty())
        return;
    const int current = catalogue.indexOf (processor.getPresetId());
    int p = -1;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == current)
        {
            p = (int) i;
            break;
        }
    // Not in the list: next goes to the first entry, previous to the last.
    if (p < 0)
        p = delta > 0 ? -1 : 0;
    const int n = (int) shown.size();
    // Adding n before the second % keeps the result positive, since % of a negative number is
    // negative or zero in C++. With n = 5, previous from 0 gives (-1 % 5 + 5) % 5 = 4 and next
    // from 4 gives 0. The start values for a preset not in the list give 0 for next and 4 for
    // previous.
    selectPreset (((p + delta) % n + n) % n);
}

// Nothing is deselected here: the box takes its text from the processor's preset name, so
// rebuilding the list is enough.
void EditorHeader::clearPresetSelection()
{
    rebuildPresets();
}

void EditorHeader::toggleFavourite()
{
    BrakmoorFavourites::Entry entry;
    entry.id = processor.getPresetId();
    entry.name = processor.getPresetName();
    // The mark is cut only while the setting is modified, so "Warm *" is stored as "Warm", but an
    // unmodified preset whose own name ends that way keeps it.
    if (processor.isModified() && entry.name.endsWith (" *"))
        entry.name = entry.name.dropLastCharacters (2);
    // A factory favourite is recalled by name; any other carries the whole state.
    if (! entry.id.startsWith ("factory:"))
        processor.getSettingInformation (entry.state);

    juce::String error;
    // A failed toggle shows its error and still falls through to rebuildPresets, which reloads the
    // store, so the list is built from what was read back.
    if (! favourites.toggle (entry, error))
        context.host.showError (error);
    rebuildPresets();
    context.host.refreshNow();
}

} // namespace corvantis
