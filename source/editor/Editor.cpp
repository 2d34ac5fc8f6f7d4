/*
 * Builds and runs the plug-in's window: header, footer, pages, preset browser and job panel sit on
 * one canvas of fixed pixels, which is scaled to the window's size. The parts are kept up to date
 * by timerCallback, and actions that change what they show call it directly rather than wait for
 * the next tick. The menu's file entries and dropped files meet in chooserResult, keyed by a mode
 * number; captures and matches go on from there as background jobs and return through
 * captureFinished or matchFinished. These callbacks can arrive after the window has gone, so they
 * hold a SafePointer to it. Imports, preset loads, captures and matches each stand under a history
 * snapshot.
 */
#include "editor/Editor.h"

#include "processor/Processor.h"

#include <algorithm>
#include <cmath>

namespace corvantis
{

using namespace Palette;

namespace
{
    // Indexed by page number, as are tabBounds, pageTabs and the array pages() returns: a new or
    // moved page must change in all of them together.
    const char* const pageNames[EditorPage::count] { "GUITAR", "PEDALS", "EFFECTS", "STUDIO" };
    // The menu's window sizes, in %.
    const int windowSizes[] { 75, 100, 125, 150, 200 };
    // The tabs stand 130 pixels apart in another order than their indices: x = 260 is page 0, 390
    // is page 3, 520 is page 1 and 650 is page 2.
    const juce::Rectangle<int> tabBounds[EditorPage::count] { { 260, 54, 120, 37 }, { 520, 54, 120, 37 },
                                                              { 650, 54, 120, 37 }, { 390, 54, 120, 37 } };
}

//==============================================================================
BrakmoorEditor::BrakmoorEditor (BrakmoorProcessor& p, const juce::File& favouritesFile, const juce::File& settingsFile,
                                const juce::File& presetsFolder)
    : juce::AudioProcessorEditor (p),
      processor (p),
      context { p, p.typedParameters(), look, *this },
      header (context, favouritesFile,
              presetsFolder != juce::File() ? presetsFolder
                                            : favouritesFile.getSiblingFile (favouritesFile.getFileNameWithoutExtension() + " presets")),
      footer (context),
      guitarPage (context),
      pedalsPage (context),
      effectsPage (context),
      studioPage (context),
      browser (header.catalogue, header.filter,
               { [this] (int entry) { header.loadEntry (entry); },
                 [this] { return processor.getPresetId(); },
                 [this] { togglePresetBrowser(); },
                 [this] { header.rebuildPresets(); } }),
      settings (settingsFile != juce::File() ? settingsFile
                                             : favouritesFile.getSiblingFile (favouritesFile.getFileNameWithoutExtension() + " window.xml"))
{
    setLookAndFeel (&look);
    // Canvas::paint calls this function without testing it, so it must be set before the first
    // paint. It looks the page up at each paint, so a change of page needs just a repaint.
    canvas.painter = [this] (juce::Graphics& g)
    {
        g.fillAll (background);
        pages()[(size_t) page]->paintBackdrop (g);
    };
    // The canvas itself lets clicks through to the window behind it, while the controls on it
    // still receive theirs.
    canvas.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (canvas);

    // The footer lies under the pages: a pedal's shadow falls on its rule.
    canvas.addAndMakeVisible (header);
    canvas.addAndMakeVisible (footer);
    for (auto* part : pages())
        canvas.addAndMakeVisible (*part);
    for (int k = 0; k < EditorPage::count; ++k)
    {
        auto& tab = pageTabs[(size_t) k];
        const juce::String name (pageNames[k]);
        tab.setName (name);
        tab.setButtonText (name.substring (0, 1) + name.substring (1).toLowerCase());
        tab.onClick = [this, k] { selectPage (k); };
        canvas.addAndMakeVisible (tab);
    }
    // Over the pages and the tabs, under the header.
    canvas.addChildComponent (browser);
    canvas.addChildComponent (jobPanel);
    // Connected before the rebuild below, so a change reported during it already reaches the
    // browser's list.
    header.onCatalogueChanged = [this] { browser.refreshList(); };
    header.rebuildPresets();
    // The keyboard's order: the header, the tabs as they stand, the page, the footer.
    int order = 0;
    header.setExplicitFocusOrder (++order);
    // From left to right, not by index. The numbers come out as 1 for the header, 2 to 5 for the
    // tabs, 6 to 9 for the pages, 10 for the footer and 11 for the browser.
    for (int k : { EditorPage::guitar, EditorPage::studio, EditorPage::pedals, EditorPage::effects })
        pageTabs[(size_t) k].setExplicitFocusOrder (++order);
    for (auto* part : pages())
        part->setExplicitFocusOrder (++order);
    footer.setExplicitFocusOrder (++order);
    browser.setExplicitFocusOrder (++order);

    // Clicks outside any control give the window the keyboard, for its shortcuts.
    setWantsKeyboardFocus (true);

    const float aspect = (float) layoutWidth / (float) layoutHeight;
    aspectKept.setFixedAspectRatio (aspect);
    aspectKept.setSizeLimits (juce::roundToInt (layoutWidth * minimumScale), juce::roundToInt (layoutHeight * minimumScale),
                              juce::roundToInt (layoutWidth * maximumScale), juce::roundToInt (layoutHeight * maximumScale));
    // The same smallest size, but no fixed aspect and a far higher limit; resized() centres the
    // layout and stops its growth at 200 %.
    anySize.setSizeLimits (aspectKept.getMinimumWidth(), aspectKept.getMinimumHeight(), 16384, 16384);
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    setConstrainer (standalone ? &anySize : &aspectKept);
    // In a host the window is resized by its own corner (and the menu), which asks the
    // host for each size. A view the host may resize too hung a validator's editor test
    // now and then, in its X connection, under a window manager that maximises windows.
    setResizable (standalone, false);
    // The corner drags with aspectKept even in the standalone program, where the window itself
    // follows anySize.
    corner = std::make_unique<Corner> (*this, &aspectKept);
    corner->setAlwaysOnTop (true);
    addAndMakeVisible (*corner);

    userScale = initialScale();
    // setSize reaches resized(), which works out userScale again and stores it in the processor:
    // 1.25 asks for 1300 x 868, and the smaller ratio, 1300 / 1040, gives 1.25 back.
    setSize (juce::roundToInt (layoutWidth * userScale), juce::roundToInt (layoutHeight * userScale));
    colourTabs();
    layoutParts();
    timerCallback();
    repaint();
    startTimerHz (30);
    timerCallback();
}

BrakmoorEditor::~BrakmoorEditor()
{
    // The timer and the jobs stop first, while the parts they work with still exist.
    stopTimer();
    capture.reset();
    match.reset();
    // A menu of ours still open closes with the window, before the look it is drawn
    // with goes. It is the only menu open: a click anywhere else would have closed it.
    auto& desktop = juce::Desktop::getInstance();
    // Each editor has a look of its own, so comparing addresses finds this window's menu and not
    // one that another instance has open.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && &window->getLookAndFeel() == &look)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            break;
        }
    // look is a member, destroyed before the Component base, which must not be left pointing at
    // it.
    setLookAndFeel (nullptr);
}

std::array<EditorPart*, EditorPage::count> BrakmoorEditor::pages() noexcept
{
    return { &guitarPage, &pedalsPage, &effectsPage, &studioPage };
}

//==============================================================================
void BrakmoorEditor::colourTabs()
{
    for (int k = 0; k < EditorPage::count; ++k)
        pageTabs[(size_t) k].setColour (juce::TextButton::buttonColourId, k == page ? selectedFill : panel);
}

void BrakmoorEditor::selectPage (int newPage)
{
    // The browser lies over the pages and would hide the chosen one. Clicking the current page's
    // own tab therefore closes it too.
    browser.setVisible (false);
    // The other methods index their arrays with page unchecked and rely on this clamp: -1 becomes
    // 0 and 7 becomes 3.
    page = juce::jlimit (0, EditorPage::count - 1, newPage);
    colourTabs();
    layoutParts();
    timerCallback();
    repaint();
}

// The state's size first (the session's), then the user's last, then 100 %.
float BrakmoorEditor::initialScale() const
{
    // A scale out of range is passed over, not clamped: a stored 0 or 3 falls through to the next
    // source.
    for (float s : { processor.getEditorScale(), settings.scale() })
        if (s >= minimumScale && s <= maximumScale)
            return s;
    return 1.0f;
}

void BrakmoorEditor::setUserScale (float scale)
{
    scale = juce::jlimit (minimumScale, maximumScale, scale);
    // setSize must come first: through resized() it updates userScale, and rememberScale then
    // saves the scale the window really got, which need not be the one asked for.
    setSize (juce::roundToInt (layoutWidth * scale), juce::roundToInt (layoutHeight * scale));
    rememberScale();
}

// Sizes a host or a window manager gives the window stay the session's (the state's) only.
void BrakmoorEditor::rememberScale()
{
    settings.saveScale (userScale);
}

void BrakmoorEditor::resized()
{
    // The layout as large as the window holds, in its middle; the window's
    // background shows beside it when the window has another shape.
    const float w = (float) getWidth(), h = (float) getHeight();
    // The tighter direction decides. A 1600 x 900 window gives 1.538 across and 1.297 down, so the
    // scale is 1.297, the layout is about 1349 pixels wide and a strip of about 126 is left on
    // either side.
    const float scale = juce::jlimit (minimumScale, maximumScale, juce::jmin (w / layoutWidth, h / layoutHeight));
    // The canvas keeps these bounds at every window size and only its transform changes, so its
    // children can be placed in layout pixels once and for all.
    canvas.setBounds (0, 0, layoutWidth, layoutHeight);
    canvas.setTransform (juce::AffineTransform::scale (scale).translated ((w - layoutWidth * scale) / 2,
                                                                          (h - layoutHeight * scale) / 2));
    // The corner sits on the window, not on the canvas, so it stays 16 pixels wide at any scale.
    // It is null until the constructor makes it, and a resize before that has to skip it.
    if (corner != nullptr)
        corner->setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
    userScale = scale;
    // initialScale() looks at this value first when a window is next opened on the same processor.
    processor.setEditorScale (scale);
}

// Runs when the window is built and when the page changes, but not on a resize, as everything here
// is in layout pixels. It is also what shows the current page and hides the others.
void BrakmoorEditor::layoutParts()
{
    header.setBounds (0, 0, layoutWidth, EditorHeader::height);
    footer.setBounds (0, EditorFooter::top, layoutWidth, layoutHeight - EditorFooter::top);
    header.layout();
    footer.layout();
    // Each page covers the layout and is laid out in its pixels.
    const auto all = pages();
    for (int k = 0; k < EditorPage::count; ++k)
    {
        all[(size_t) k]->setBounds (canvas.getLocalBounds());
        all[(size_t) k]->setVisible (k == page);
        all[(size_t) k]->layout();
        pageTabs[(size_t) k].setBounds (tabBounds[k]);
    }
    browser.setBounds (0, EditorHeader::height, layoutWidth, EditorFooter::top - EditorHeader::height);
    jobPanel.setBounds (230, 170, 580, 340);
}

void BrakmoorEditor::togglePresetBrowser()
{
    const bool open = ! browser.isVisible();
    browser.setVisible (open);
    // The list is refreshed on each opening. Keyboard focus is moved only while the window is on
    // screen, since JUCE asserts when a component that isn't showing asks for it. On closing,
    // focus returns to the window so that the undo and redo keys keep working.
    if (open)
    {
        browser.toFront (false);
        browser.refreshList();
        if (isShowing())
            browser.focusSearch();
    }
    else if (isShowing())
        grabKeyboardFocus();
}

void BrakmoorEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

//==============================================================================
// The refresh: 30 times a second, at once after a change a control made, and
// whenever a page shows.
void BrakmoorEditor::timerCallback()
{
    // tick runs from 0 to 29 and wraps, which makes about one round a second. Refreshes called
    // directly advance it as well, so it is a rough divider for the parts that receive it and not
    // a clock.
    const int tick = tickCount;
    tickCount = tick >= 29 ? 0 : tick + 1;

    guitarPage.refresh();
    studioPage.refresh (tick);
    effectsPage.refresh();
    header.refresh (tick);
    if (browser.isVisible())
        browser.showCurrent();
    // A running job is asked for its progress here, at the timer's pace, and the panel is
    // repainted each time.
    if (capture != nullptr || match != nullptr)
    {
        jobPanel.setProgress (capture != nullptr ? capture->getProgress() : match->getProgress());
        jobPanel.repaint();
    }
    pedalsPage.refresh();
    footer.refresh();
}

//==============================================================================
void BrakmoorEditor::stepHistory (bool redo)
{
    auto& history = processor.history();
    // The parts are refreshed only if the history reports that it took a step.
    if (redo ? history.redo() : history.undo())
        timerCallback();
}

bool BrakmoorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Ctrl+Alt is left alone, since AltGr arrives that way on Windows and is used to type
    // characters. Returning false passes the key on.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    // The key code may stand for either case of the letter, so it is lowered before the
    // comparison; Shift is read from the modifiers instead.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (letter == 'z')
        stepHistory (mods.isShiftDown());
    else if (letter == 'y' && ! mods.isShiftDown())
        stepHistory (true);
    else
        return false;
    // The key counts as used even if there was nothing to undo or redo, so it goes no further.
    return true;
}

//==============================================================================
// The menu and the file choosers.

void BrakmoorEditor::showMenu()
{
    // The item numbers are a contract with menuResult. Window sizes use their own percentage as
    // the number, so an action must not be given 75, 100, 125, 150 or 200, nor 0, which JUCE
    // returns for a dismissed menu.
    const auto& params = processor.typedParameters();
    const bool custom = params.customA.get(), customB = params.customB.get();
    const bool dual = guitarPage.isDual();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader ("PRESETS");
    menu.addItem (1, "Load preset...");
    menu.addItem (2, "Save preset as...");
    menu.addSeparator();
    menu.addSectionHeader ("YOUR IMPULSES");
    menu.addItem (3, "Import WAV into A...");
    menu.addItem (4, "Import WAV into B...");
    menu.addItem (5, "Use imported IR A", processor.hasCustomIR (0), custom);
    menu.addItem (6, "Use imported IR B", processor.hasCustomIR (1), customB);
    {
        juce::PopupMenu captureMenu;
        captureMenu.addItem (9, "Into guitar A", ! isCapturing() && ! isMatching());
        captureMenu.addItem (10, "Into guitar B", ! isCapturing() && ! isMatching());
        menu.addSubMenu ("Capture IR from recording...", captureMenu);
    }
    menu.addItem (12, "Match a reference recording...", ! isCapturing() && ! isMatching());
    if (dual)
        menu.addItem (7, custom || customB ? "Imported IR alignment..." : "A/B alignment...");
    // Offered only with two guitars and neither import in use; item 7 above stays in both cases
    // and just changes its title.
    if (dual && ! custom && ! customB)
        menu.addItem (8, "Automatic guitar alignment", true, params.autoPair.get());
    menu.addSeparator();
    menu.addSectionHeader ("DRY / WET");
    menu.addItem (11, "Align dry to wet", true, params.alignDry.get());
    menu.addSeparator();
    menu.addSectionHeader ("WINDOW SIZE");
    // A size dragged with the corner is often none of the listed ones: a scale of 1.113 rounds to
    // 111 and no entry is ticked.
    const int current = (int) std::nearbyint (userScale * 100.0f);
    for (int size : windowSizes)
        menu.addItem (size, juce::String (size) + "%", true, current == size);

    juce::Component::SafePointer<BrakmoorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.moreButton).withMinimumWidth (260),
                        [safe] (int result) {
                            if (safe != nullptr)
                                safe->menuResult (result);
                        });
}

// Turns a menu number into an action. For the file entries, 1, 2, 3 and 4 become modes 2, 3, 0 and
// 1 of chooseFile, 9 and 10 become 4 and 5, and 12 becomes 6. A dismissed menu gives 0, which
// matches no branch.
void BrakmoorEditor::menuResult (int r)
{
    const auto& params = processor.typedParameters();
    if (std::find (std::begin (windowSizes), std::end (windowSizes), r) != std::end (windowSizes))
        setUserScale ((float) r / 100.0f);
    else if (r >= 1 && r <= 4)
        chooseFile (r == 1 ? 2 : r == 2 ? 3 : r == 3 ? 0 : 1);
    else if (r == 9 || r == 10)
        chooseFile (r == 9 ? 4 : 5);
    else if (r == 12)
        chooseFile (6);
    else if (r == 5 || r == 6 || r == 11)
    {
        // The parameter is read again here, so the item flips its present value even if that
        // changed while the menu was open.
        const auto& toggle = r == 5 ? params.customA : r == 6 ? params.customB : params.alignDry;
        processor.setParam (toggle, toggle.get() ? 0.0f : 1.0f);
    }
    else if (r == 7)
    {
        // Called before selectPage, whose layout and refresh then take in whatever it changed on
        // the page.
        guitarPage.openAlignment();
        selectPage (EditorPage::guitar);
    }
    else if (r == 8)
        guitarPage.setAutomaticAlignment (! params.autoPair.get());
}

// Modes 0 and 1 import an impulse into slot A or B, 2 loads a preset and 3 saves one. Mode 7
// follows from mode 6 and has no menu entry of its own, as it needs matchDI to be set.
void BrakmoorEditor::chooseFile (int mode)
{
    const bool preset = mode == 2 || mode == 3;
    const bool take = mode == 4 || mode == 5;
    // Presets open and save in the plug-in's own folder, made when first needed;
    // a new preset is proposed under the current program's name.
    const auto folder = header.catalogue.folder();
    folder.createDirectory();
    auto name = processor.getPresetName();
    // A trailing " *" is a mark on the name and not part of it, so "Warm *" is proposed as
    // "Warm.brakmoor".
    if (name.endsWith (" *"))
        name = name.dropLastCharacters (2);
    // createLegalFileName drops characters that files can't have in their names, such as a slash.
    // A name with nothing but spaces is replaced first, so that the proposal isn't a bare
    // extension.
    const auto fileName = juce::File::createLegalFileName (name.trim().isEmpty() ? "pelmarch preset" : name.trim()) + ".brakmoor";
    const auto initial = mode == 3 ? folder.getChildFile (fileName) : preset ? folder : juce::File();
    const juce::String slot = (mode == 0 || mode == 4) ? "A" : "B";
    const bool recording = take || mode == 6 || mode == 7;
    const juce::String title = mode == 2 ? "Load pelmarch preset"
                             : mode == 3 ? "Save pelmarch preset"
                             : mode == 6 ? "Match: the DI (pickup) recording to match"
                             : mode == 7 ? "Match: the reference recording to sound like"
                             : take      ? "Capture into guitar " + slot + " from a take: pickup left, microphone right"
                                         : "Import impulse response into guitar " + slot;
    // The chooser is a member because launchAsync returns at once and the object has to outlive
    // the call. The second file of a match is looked for first beside the DI just chosen.
    chooser = std::make_unique<juce::FileChooser> (title, mode == 7 ? matchDI.getParentDirectory() : initial,
                                                   preset ? "*.brakmoor" : recording ? "*.wav;*.aif;*.aiff" : "*.wav",
                                                   true, false, nullptr);

    const int chooserFlags = mode == 3 ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<BrakmoorEditor> safe (this);
    chooser->launchAsync (chooserFlags, [safe, mode] (const juce::FileChooser& fc) {
        if (safe != nullptr)
            safe->chooserResult (mode, fc.getResult());
    });
}

void BrakmoorEditor::chooserResult (int mode, const juce::File& file)
{
    // A cancelled chooser gives an empty file, which ends the action without a message or a
    // history step.
    if (file == juce::File())
        return;
    juce::String error;
    bool ok = false;
    switch (mode)
    {
        case 0:
        case 1:
        {
            // The snapshot is a named object, so it lives until the end of the block and spans the
            // import. The mode serves as the slot number here: 0 is A and 1 is B.
            const EditHistory::Snapshot step (processor.history(), "Import into guitar " + juce::String (mode == 0 ? "A" : "B"));
            ok = processor.importIR (file, error, mode);
            break;
        }
        case 2:
        {
            const EditHistory::Snapshot step (processor.history(), "Load preset " + file.getFileNameWithoutExtension());
            ok = processor.loadPreset (file, error);
            break;
        }
        case 3: ok = processor.savePreset (file, error); break;
        case 4:
        case 5:
        {
            // Assigning a new job would destroy the one still running. The menu greys its entry
            // out, but a chooser opened earlier can still answer now.
            if (isCapturing())
                return;
            // The estimate takes seconds on a long take: it runs off the message thread.
            juce::Component::SafePointer<BrakmoorEditor> safe (this);
            const int slot = mode - 4;
            const auto name = file.getFileNameWithoutExtension();
            capture = std::make_unique<CaptureJob> (file, [safe, slot, name] (bool done, const juce::MemoryBlock& wav, const juce::String& message) {
                if (safe != nullptr)
                    safe->captureFinished (slot, name, done, wav, message);
            });
            // The function given to the panel ends the job by destroying it, after which
            // isCapturing() is false again.
            jobPanel.start ("Capturing guitar " + juce::String (slot == 0 ? "A" : "B") + " from " + file.getFileName(),
                            [safe] { if (safe != nullptr) safe->capture.reset(); });
            return;
        }
        case 6:
            // Kept in a member because the second file comes from another chooser, in a later
            // callback.
            matchDI = file;
            chooseFile (7);
            return;
        case 7:
        {
            if (isMatching() || isCapturing())
                return;
            // The match renders the DI through every program: it runs off the message thread.
            juce::Component::SafePointer<BrakmoorEditor> safe (this);
            const auto name = file.getFileNameWithoutExtension();
            match = std::make_unique<MatchJob> (matchDI, file, [safe, name] (bool done, const ReferenceMatch::Result& result,
                                                                              const juce::String& message) {
                if (safe != nullptr)
                    safe->matchFinished (name, done, result, message);
            });
            jobPanel.start ("Matching " + matchDI.getFileName() + " to " + file.getFileName(),
                            [safe] { if (safe != nullptr) safe->match.reset(); });
            return;
        }
        default: return;
    }
    // Only modes 0 to 3 get this far; the others have returned. Of these, a preset loaded or saved
    // also clears the header's selection, while an import leaves it.
    if (! ok)
        showError (error);
    else if (mode >= 2)
        header.clearPresetSelection();
}

void BrakmoorEditor::captureFinished (int slot, const juce::String& takeName, bool ok, const juce::MemoryBlock& wav,
                                      const juce::String& text)
{
    capture.reset();
    const juce::String letter (slot == 0 ? "A" : "B");
    if (! ok)
    {
        jobFailed ("Could not capture guitar " + letter, text);
        return;
    }
    // importIR takes a file, and its name becomes the slot's status text.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Corvantis capture");
    // Named after the take because of the status text: a take "Bridge" gives "Bridge body.wav".
    const auto file = folder.getChildFile (takeName + " body.wav");
    juce::String error;
    // createDirectory also succeeds when the folder is already there, so a second capture passes
    // this test.
    if (! folder.createDirectory() || ! file.replaceWithData (wav.getData(), wav.getSize()))
        error = "Could not write the captured impulse.";
    else
    {
        const EditHistory::Snapshot step (processor.history(), "Capture into guitar " + juce::String (slot == 0 ? "A" : "B"));
        processor.importIR (file, error, slot);
    }
    file.deleteFile();
    // From here on an empty text means success, for the writing and the import alike: the bool
    // from importIR isn't looked at.
    if (error.isNotEmpty())
        jobFailed ("Could not capture guitar " + letter, error);
    else
    {
        jobPanel.finish (true, "Captured guitar " + letter + " from " + takeName,
                         "Imported into guitar " + letter + " as " + file.getFileName() + ".\n\n" + text);
        timerCallback();
    }
}

void BrakmoorEditor::matchFinished (const juce::String& referenceName, bool ok, const ReferenceMatch::Result& result,
                                    const juce::String& error)
{
    match.reset();
    // An empty list of programs has to be caught here, since front() below is undefined on one.
    if (! ok || result.programs.empty())
    {
        jobFailed ("Could not match " + referenceName, error);
        return;
    }
    {
        // The closest program, then the fitted equalizer over it: one step, as a program is.
        const EditHistory::Snapshot step (processor.history(), "Match " + referenceName);
        processor.setCurrentProgram (result.program);
        ReferenceMatch::apply (result, processor);
    }
    juce::String text;
    const auto& best = result.programs.front();
    text << "Closest program: " << best.name << " (" << juce::String (best.distanceDb, 2) << " dB apart).\n";
    juce::StringArray next;
    // Lists at most four runners-up, at indices 1 to 4. With three programs it names two, and with
    // a single one the "Then" sentence is left out.
    for (size_t i = 1; i < juce::jmin ((size_t) 5, result.programs.size()); ++i)
        next.add (result.programs[i].name + " (" + juce::String (result.programs[i].distanceDb, 2) + " dB)");
    if (! next.isEmpty())
        text << "Then " << next.joinIntoString (", ") << ".\n";
    text << "The equalizer" << (result.notchUsed ? " and the notch were" : " was") << " fitted to what was left: the matched "
         << "sound lies " << juce::String (result.residualDb, 2) << " dB (RMS) from the reference, at most "
         << juce::String (result.largestBandDb, 1) << " dB in a third-octave band from 100 Hz to 10 kHz.\n\n"
         << "Undo (Ctrl+Z) brings your settings back; save it as a preset to keep it.";
    jobPanel.finish (true, "Matched to " + referenceName, text);
    timerCallback();
}

void BrakmoorEditor::jobFailed (const juce::String& title, const juce::String& message)
{
    lastError = message;
    jobPanel.finish (false, title, message);
}

void BrakmoorEditor::showError (const juce::String& message)
{
    lastError = message;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "pelmarch.", message, {}, nullptr, nullptr);
}

//==============================================================================
bool BrakmoorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // JUCE ignores case in the extension, so "Body.WAV" is accepted as well. Several files at once
    // are refused, as one drop fills one slot.
    return page == EditorPage::guitar && files.size() == 1 && juce::File (files[0]).hasFileExtension ("wav");
}

int BrakmoorEditor::dropSlot (int x, int y) const
{
    // x and y are window pixels; getLocalPoint undoes the canvas's scale and offset. In a 2080 x
    // 1388 window, (600, 400) becomes (300, 200) in the layout.
    const auto at = canvas.getLocalPoint (this, juce::Point<int> (x, y));
    return page == EditorPage::guitar ? guitarPage.slotAt (at.x, at.y) : -1;
}

void BrakmoorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    const int slot = dropSlot (x, y);
    // Slots 0 and 1 are also the import modes, so a drop takes the same path as the menu, with the
    // same history step and error box.
    if (slot >= 0 && isInterestedInFileDrag (files))
        chooserResult (slot, juce::File (files[0]));
}

} // namespace corvantis
