#include "editor/EditorHeader.h"

#include "processor/Processor.h"
#include "views/BrakmoorLook.h"
#include "views/Pelmarch.h"

namespace corvantis
{

using namespace Palette;

namespace
{
    const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
    const juce::String emptyStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
    const juce::String starPrefix = filledStar + " ";
}

EditorHeader::EditorHeader (const EditorContext& c, const juce::File& favouritesFile)
    : EditorPart (c), favourites (favouritesFile), attachments (c.processor)
{
    favourites.reload();
    favouriteButton.setButtonText (emptyStar);

    prevPresetButton.setName ("Previous preset");
    prevPresetButton.setTooltip ("Previous preset in the current list");
    prevPresetButton.onClick = [this] { stepPreset (-1); };

    presetBox.setName ("Presets");
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.onChange = [this] {
        lastPresetText = presetBox.getText();
        selectPreset (presetBox.getSelectedId() - 1);
    };

    nextPresetButton.setName ("Next preset");
    nextPresetButton.setTooltip ("Next preset in the current list");
    nextPresetButton.onClick = [this] { stepPreset (1); };

    favouriteButton.setName ("Favourite preset");
    favouriteButton.setTooltip ("Bookmark this preset. Edited factory presets should be saved first.");
    favouriteButton.onClick = [this] { toggleFavourite(); };

    filterButton.setName ("Favourite filter");
    filterButton.setTooltip ("Show all presets or favourites only");
    filterButton.onClick = [this] {
        favouritesOnly = ! favouritesOnly;
        rebuildPresets();
    };

    undoButton.setName ("Undo");
    redoButton.setName ("Redo");
    undoButton.onClick = [this] { context.host.stepHistory (false); };
    redoButton.onClick = [this] { context.host.stepHistory (true); };

    bypassToggle.setColour (juce::ToggleButton::tickColourId, accent);
    attachments.attach (params.bypass, bypassToggle);

    moreButton.setName ("More options");
    moreButton.setTooltip ("Import IR, load/save presets and advanced options");
    moreButton.onClick = [this] { context.host.showMenu(); };

    if (auto xml = juce::XmlDocument::parse (Pelmarch::logo))
        logo = juce::Drawable::createFromSVG (*xml);

    for (auto* control : std::initializer_list<juce::Component*> { &prevPresetButton, &presetBox, &nextPresetButton,
                                                                    &favouriteButton, &filterButton, &undoButton, &redoButton,
                                                                    &bypassToggle, &moreButton })
        add (*control);
    rebuildPresets();
}

void EditorHeader::layout()
{
    prevPresetButton.setBounds (294, 9, 32, 32);
    presetBox.setBounds (332, 9, 300, 32);
    nextPresetButton.setBounds (636, 9, 32, 32);
    favouriteButton.setBounds (678, 9, 34, 32);
    filterButton.setBounds (720, 9, 90, 32);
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
    font.setExtraKerningFactor (k);
    g.setFont (font);
    g.setColour (ink);
    g.drawFittedText (tagline, 20, 31, 146, 14, juce::Justification::centred, 1, 0.7f);
}

void EditorHeader::refresh (int tick)
{
    showHistory();
    if (tick >= 29 && favourites.reload())
        rebuildPresets();

    const bool starred = favourites.contains (processor.getPresetId());
    favouriteButton.setButtonText (starred ? filledStar : emptyStar);
    favouriteButton.setColour (juce::TextButton::textColourOffId, starred ? tints[2] : ink);

    // A name the user has just picked from the list, whose text is not the last one shown, is left alone.
    const auto name = processor.getPresetName();
    if (name != lastPresetText && (presetBox.getSelectedId() == 0 || presetBox.getText() == lastPresetText))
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

void EditorHeader::rebuildPresets()
{
    presetBox.clear (juce::dontSendNotification);
    presetIds.clear();
    const auto factory = BrakmoorProcessor::factoryPresets();

    if (! favouritesOnly)
        for (auto& name : factory)
        {
            if (! presetIds.empty() && presetIds.size() % 8 == 0)
                presetBox.addSeparator();
            const auto key = "factory:" + name;
            presetIds.push_back (key);
            presetBox.addItem (favourites.contains (key) ? starPrefix + name : name, (int) presetIds.size());
        }

    // A factory favourite shows in the factory section above, or, in the list of
    // favourites only, once under its stored name while the factory still has it.
    for (auto& entry : favourites.entries)
    {
        if (entry.id.startsWith ("factory:"))
            if (! favouritesOnly || ! factory.contains (entry.id.substring (8)))
                continue;
        presetIds.push_back (entry.id);
        presetBox.addItem (starPrefix + entry.name, (int) presetIds.size());
    }

    filterButton.setButtonText (favouritesOnly ? "Favourites" : "All");
    presetBox.setTextWhenNothingSelected (favouritesOnly ? "No favourites yet" : "Select preset");
    prevPresetButton.setEnabled (! presetIds.empty());
    nextPresetButton.setEnabled (! presetIds.empty());
    lastPresetText = processor.getPresetName();
    presetBox.setText (lastPresetText, juce::dontSendNotification);
}

void EditorHeader::selectPreset (int index)
{
    if (index < 0 || index >= (int) presetIds.size())
        return;
    const auto key = presetIds[(size_t) index];
    if (key.startsWith ("factory:"))
    {
        const int p = BrakmoorProcessor::factoryPresets().indexOf (key.substring (8));
        if (p >= 0)
        {
            const EditHistory::Snapshot step (processor.history(), "Load " + key.substring (8));
            processor.setCurrentProgram (p);
        }
    }
    else
        for (auto& entry : favourites.entries)
            if (entry.id == key)
            {
                const EditHistory::Snapshot step (processor.history(), "Load " + entry.name);
                juce::String error;
                processor.restoreSetting (entry.state.getData(), (int) entry.state.getSize(), error);
                break;
            }
    context.host.refreshNow();
}

void EditorHeader::stepPreset (int delta)
{
    if (presetIds.empty())
        return;
    const auto current = processor.getPresetId();
    int p = -1;
    for (size_t i = 0; i < presetIds.size(); ++i)
        if (presetIds[i] == current)
        {
            p = (int) i;
            break;
        }
    // Not in the list: next goes to the first entry, previous to the last.
    if (p < 0)
        p = delta > 0 ? -1 : 0;
    const int n = (int) presetIds.size();
    selectPreset (((p + delta) % n + n) % n);
}

void EditorHeader::clearPresetSelection()
{
    presetBox.setSelectedId (0, juce::dontSendNotification);
}

void EditorHeader::toggleFavourite()
{
    BrakmoorFavourites::Entry entry;
    entry.id = processor.getPresetId();
    entry.name = processor.getPresetName();
    if (processor.isModified() && entry.name.endsWith (" *"))
        entry.name = entry.name.dropLastCharacters (2);
    // A factory favourite is recalled by name; any other carries the whole state.
    if (! entry.id.startsWith ("factory:"))
        processor.getSettingInformation (entry.state);

    juce::String error;
    if (! favourites.toggle (entry, error))
        context.host.showError (error);
    rebuildPresets();
    context.host.refreshNow();
}

} // namespace corvantis
