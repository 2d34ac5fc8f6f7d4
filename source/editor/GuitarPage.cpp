/*
 * Puts the choice of one or two guitars, their mix and the alignment of B against A on screen.
 * Clicks write processor parameters, mostly inside a named history step, and refresh() reads the
 * parameters back and brings boxes, pictures and buttons into line, so a change from elsewhere
 * shows up the same way. Two flags, shownDual and alignView, decide the geometry: layout(), the
 * paint methods and slotAt() read them, so they must be set before a layout or repaint. Each slot
 * remembers the keys and version it last showed, which lets refresh() run often while pictures,
 * lists and envelopes are rebuilt only on a change.
 */
#include "editor/GuitarPage.h"

#include "editor/EditorArtwork.h"
#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "resources/Assets.h"
#include "views/ArtLayout.h"
#include "views/Boutique.h"

#include <BinaryData.h>

#include <algorithm>

namespace corvantis
{

using namespace Palette;

namespace
{
    const juce::Colour nameColour { 0xFFFFB28Au };
}

// The slots hold references to the boxes, name texts and parameters and own none of them. The
// class declares those boxes and texts before the slots, so they already exist when the references
// are bound; keep that order.
GuitarPage::GuitarPage (const EditorContext& c)
    : EditorPart (c),
      slotNameA (ui (22.0f, "Semibold", 0.0f), background),
      slotNameB (ui (22.0f, "Semibold", 0.0f), background),
      guitarBlend (c, c.params.guitarBlend, "A / B", ""),
      dryWet (c, c.params.blend, "DRY / WET", " %"),
      guitarBOffset (c, c.params.guitarBOffset, "B OFFSET", " ms"),
      slots { { Slot (guitarBoxA, slotNameA, c.params.guitarA, c.params.customA),
                Slot (guitarBoxB, slotNameB, c.params.guitarB, c.params.customB) } },
      attachments (c.processor)
{
    for (auto* b : { &singleButton, &dualButton })
    {
        b->setName ("Mode");
        b->setColour (juce::TextButton::buttonColourId, panel);
    }
    singleButton.onClick = [this] { chooseDual (false); };
    dualButton.onClick = [this] { chooseDual (true); };

    const auto guitars = BrakmoorLibrary::choices();
    for (int slot = 0; slot < 2; ++slot)
    {
        // Item ids start at 1 because a combo box uses 0 for "nothing selected". The id is
        // therefore always the guitar's index plus one, which guitarChosen() and showSlot() both
        // rely on.
        auto& box = slots[(size_t) slot].box;
        box.setName (slot == 0 ? "Guitar A" : "Guitar B");
        box.addItemList (guitars, 1);
        box.setTooltip ("Choose a guitar. Import your own impulse from the ... menu.");
        box.setColour (juce::ComboBox::textColourId, background);
        box.setJustificationType (juce::Justification::centred);
        box.onChange = [this, slot] { guitarChosen (slot); };
    }
    for (int k = 0; k < 4; ++k)
    {
        // The index holds both facts: odd means forward, and 2 or more means slot B. Arrow 3 is
        // thus "Next guitar B". stepGuitar() decodes it the same way.
        auto& arrow = guitarArrows[(size_t) k];
        arrow.setButtonText ((k % 2) != 0 ? ">" : "<");
        arrow.setName (juce::String ((k % 2) != 0 ? "Next guitar " : "Previous guitar ") + (k < 2 ? "A" : "B"));
        arrow.onClick = [this, k] { stepGuitar (k); };
    }

    guitarBlend.light ("A / B", background, true).withPanelRadius (28);
    // The blend as both shares: "A 53 / 47 B".
    guitarBlend.slider.textFromValueFunction = [] (double v)
    {
        // A's share is taken from the rounded B, so the two numbers add up to 100: 46.6 shows as
        // "A 53 / 47 B".
        const int b = juce::roundToInt (v);
        return "A " + juce::String (100 - b) + " / " + juce::String (b) + " B";
    };
    guitarBlend.slider.valueFromTextFunction = [] (const juce::String& text)
    {
        // The last number given is B's share.
        const auto numbers = juce::StringArray::fromTokens (text.retainCharacters ("0123456789. "), " ", "");
        // Searched from the end, because the text the box itself shows must read back to the same
        // value: "A 53 / 47 B" leaves 53 and 47 among empty tokens, and 47 is returned. A lone
        // "30" gives 30.
        for (int i = numbers.size(); --i >= 0;)
            if (numbers[i].isNotEmpty())
                return numbers[i].getDoubleValue();
        // Text without any number means A alone.
        return 0.0;
    };
    // The slider made its text before these functions were assigned, so it has to be rendered
    // again.
    guitarBlend.slider.updateText();
    guitarBlend.withTooltip ("How much of guitar B is heard against A: A 100 / 0 B is A alone, A 50 / 50 B an even blend. "
                             "Double-click to reset; click the value to type.");
    dryWet.light ("Dry / Wet", background, true).withPanelRadius (28);

    guitarBypassToggle.setName ("Guitar bypass");
    guitarBypassToggle.getProperties().set ("pedal", true);
    // The button follows the bypass parameter, so its "on" state means bypassed, while its LED is
    // to mean the opposite.
    guitarBypassToggle.getProperties().set ("activeLow", true);
    guitarBypassToggle.setTooltip ("Bypass the entire plug-in, as the header's Bypass does. LED on = processing enabled.");
    attachments.attach (params.bypass, guitarBypassToggle);

    guitarBOffset.slider.setNumDecimalPlacesToDisplay (3);
    guitarBOffset.withTooltip ("Relative timing: positive delays B, negative delays A. Fractional delay; double-click for zero.");
    autoAlignButton.setTooltip ("Compare the selected IR files and apply relative timing and B polarity. Does not listen to the live input.");
    autoAlignButton.onClick = [this] { processor.requestAlignment(); };
    resetAlignButton.onClick = [this] {
        // The step lives until the end of the handler, so both parameter changes fall inside it.
        const EditHistory::Step step (processor.history(), "Reset alignment");
        processor.setParam (params.guitarBOffset, 0.0f);
        processor.setParam (params.invertB, 0.0f);
    };
    timingToggle.setTooltip ("Compare timing correction on/off. B polarity is controlled separately.");
    attachments.attach (params.alignOn, timingToggle);
    attachments.attach (params.invertB, invertToggle);
    autoPairToggle.setTooltip ("Two factory guitars: their timing and polarity come from the factory's own measurement. "
                               "Switch it off to set them yourself.");
    // Not attached to its parameter like the toggles above, because switching off must also clear
    // the offset and the polarity. The button has already flipped when onClick runs, so its state
    // is the one wanted.
    autoPairToggle.onClick = [this] { setAutomaticAlignment (autoPairToggle.getToggleState()); };
    alignStatusLabel.setFont (ui (12.0f, "Semibold", 0.04f));
    alignStatusLabel.setJustificationType (juce::Justification::topLeft);
    for (auto* b : { &applyAlignmentButton, &keepAlignmentButton })
        b->setName ("Mode");
    applyAlignmentButton.onClick = [this] {
        processor.confirmAlignment();
        context.host.refreshNow();
    };
    keepAlignmentButton.onClick = [this] {
        processor.dismissAlignment();
        context.host.refreshNow();
    };
    alignmentButton.setTooltip ("Time and polarity of guitar B against A");
    alignmentButton.onClick = [this] {
        // Set before the page is shown, so that the page comes up with the panel already chosen.
        alignView = true;
        context.host.showPage (EditorPage::guitar);
    };
    backToMixButton.onClick = [this] {
        // This button is visible only while the panel is open, so flipping the flag closes it.
        alignView = ! alignView;
        context.host.showPage (EditorPage::guitar);
    };

    sunsetImage = Assets::image (BinaryData::sunset_png, BinaryData::sunset_pngSize);
    analogImage = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    feltImage = Assets::image (BinaryData::felt_png, BinaryData::felt_pngSize);

    // The keyboard's order: mode, slot A, slot B, the mixer, the alignment panel.
    add (singleButton);
    add (dualButton);
    add (guitarArrows[0]);
    add (guitarBoxA);
    add (guitarArrows[1]);
    add (slotNameA);
    add (guitarArrows[2]);
    add (guitarBoxB);
    add (guitarArrows[3]);
    add (slotNameB);
    add (guitarBlend);
    add (dryWet);
    add (alignmentButton);
    add (guitarBypassToggle);
    add (autoPairToggle);
    add (guitarBOffset);
    add (autoAlignButton);
    add (resetAlignButton);
    add (timingToggle);
    add (invertToggle);
    add (alignStatusLabel);
    add (applyAlignmentButton);
    add (keepAlignmentButton);
    add (backToMixButton);
}

//==============================================================================
void GuitarPage::chooseDual (bool dual)
{
    const EditHistory::Step step (processor.history(), dual ? "Dual guitars" : "Single guitar");
    // Going dual with B silent in the mix starts from an even blend.
    if (dual && ! shownDual && params.guitarBlend.get() == 0.0f)
        processor.setParam (params.guitarBlend, 50.0f);
    // shownDual still holds the mode from the last refresh, which is how the test above tells a
    // real switch from a click on Dual when it is already on. A blend of 0 that the user set in
    // dual mode therefore survives a second click.
    processor.setParam (params.dualGuitars, dual ? 1.0f : 0.0f);
    context.host.refreshNow();
}

void GuitarPage::guitarChosen (int slot)
{
    auto& s = slots[(size_t) slot];
    const int id = s.box.getSelectedId();
    // No item is selected, as when the box shows plain text, so there is nothing to write.
    if (id < 1)
        return;
    const EditHistory::Step step (processor.history(), slot == 0 ? "Guitar A" : "Guitar B");
    // The imported impulse's item goes back to it; a factory guitar leaves it.
    if (id == importedId)
    {
        // The guitar parameter keeps its value here, so the last factory choice is not lost while
        // the impulse is in use.
        processor.setParam (s.custom, 1.0f);
        return;
    }
    // Id 5 is the guitar with index 4.
    processor.setParam (s.guitar, (float) (id - 1));
    processor.setParam (s.custom, 0.0f);
}

void GuitarPage::stepGuitar (int arrow)
{
    auto& box = slots[arrow < 2 ? 0 : 1].box;
    const bool forward = (arrow % 2) != 0;
    // Separators are not counted, so with an imported impulse the list has 13 items and stepping
    // wraps through it: forward from index 12 gives (13 + 12 + 1) % 13 = 0, back from 0 gives 12.
    const int n = box.getNumItems();
    const int i = box.getSelectedItemIndex();
    int next;
    if (i < 0)
        next = forward ? 0 : n - 1;
    else
        next = forward ? (n + i + 1) % n : (n + i - 1) % n;
    // The notification runs the box's onChange, so an arrow reaches the parameters through
    // guitarChosen() just as a pick from the list does.
    box.setSelectedItemIndex (next, juce::sendNotificationAsync);
}

int GuitarPage::slotAt (int x, int y) const
{
    // The right and bottom limits are exclusive. Slot B starts at 357, the same height slotTop()
    // gives it; the point (400, 500) is slot 1 in dual mode and slot 0 in single mode.
    if (x < 0 || x >= 800 || y < 96 || y >= 625)
        return -1;
    return shownDual && y >= 357 ? 1 : 0;
}

//==============================================================================
void GuitarPage::refresh()
{
    const bool d = params.dualGuitars.get();
    if (d != shownDual)
    {
        shownDual = d;
        // One guitar has nothing to align: the panel closes with the second guitar.
        alignView = alignView && d;
        layout();
        repaint();
    }

    // Called on each refresh and not only from layout(), since the alignment state and the
    // parameters can change while the mode stays the same.
    showAlignmentControls();

    showSlot (0);
    showSlot (1);
}

void GuitarPage::showSlot (int slot)
{
    auto& s = slots[(size_t) slot];
    // Must come first: it may rebuild the list and reset shownKey, and the code below then selects
    // the right item again.
    showImported (slot);
    const bool isCustom = s.custom.get();
    const int i = juce::jlimit (0, BrakmoorLibrary::numGuitars - 1, (int) s.guitar.raw());
    // Guitar 0 has key 3 and guitar 4 has key 7, while -1 stands for the imported impulse. The
    // initial -2 matches no key, so the first comparison always finds a change.
    const int key = isCustom ? -1 : i + 3;
    // Sheets load only while the page shows.
    if (isVisible() && key != s.sheetKey)
    {
        // sheetKey is kept apart from shownKey so that a hidden page can update its box at once
        // and still load the picture later, when it becomes visible.
        s.sheet = Boutique::guitar (key);
        s.sheetKey = key;
        showName (slot);
        repaint();
    }
    // The box is written only on a change and without notification; otherwise showing a value
    // would call guitarChosen() and record an edit nobody made.
    if (key != s.shownKey)
    {
        s.shownKey = key;
        if (isCustom && s.importedName.isNotEmpty())
            s.box.setSelectedId (importedId, juce::dontSendNotification);
        else if (isCustom)
            s.box.setText ("Imported impulse", juce::dontSendNotification);
        else
            s.box.setSelectedId (i + 1, juce::dontSendNotification);
    }
    s.name.setText (processor.getStatus (slot));
}

// The slot's imported impulse, read again when it changes (an import, a restore):
// its item at the end of the list, and its envelope and what it is for the picture.
void GuitarPage::showImported (int slot)
{
    auto& s = slots[(size_t) slot];
    // The version number tells whether the impulse changed, which spares copying and decoding the
    // audio on every refresh.
    const int version = processor.getSlot (slot).version.load();
    if (version == s.envelopeVersion)
        return;
    s.envelopeVersion = version;

    const auto wav = processor.getCustomWav (slot);
    const auto name = wav.isEmpty() ? juce::String() : processor.getCustomName (slot);
    // Cleared before decoding, so an impulse that is missing or cannot be decoded does not keep
    // the previous one's picture.
    s.envelope.clear();
    s.details.clear();
    BrakmoorProcessor::Decoded decoded;
    juce::String error;
    if (! wav.isEmpty() && BrakmoorProcessor::decode (wav, decoded, error, true) && decoded.buffer.getNumSamples() > 0)
    {
        // The peak of each of 320 columns, on a square-root scale so that the decay's tail shows.
        const auto& b = decoded.buffer;
        const int n = b.getNumSamples(), columns = 320;
        std::vector<float> peaks ((size_t) columns, 0.0f);
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
            {
                // With 48000 samples, sample 24000 falls in column 160. The product is formed in
                // 64 bits because i * 320 passes the range of int after about 6.7 million samples.
                auto& p = peaks[(size_t) juce::jmin (columns - 1, (int) ((juce::int64) i * columns / n))];
                p = juce::jmax (p, std::abs (b.getSample (c, i)));
            }
        // The floor keeps a silent impulse from dividing by zero; its outline is then a flat line.
        const float top = juce::jmax (1.0e-9f, *std::max_element (peaks.begin(), peaks.end()));
        juce::Path env;
        env.startNewSubPath (0.0f, 0.0f);
        // The upper edge runs left to right and the lower edge back again, giving a closed shape
        // of width 1 and height -1 to 1 that paintSlot() scales. A peak at 1/100 of the loudest
        // still reaches 1/10 of the height.
        for (int k = 0; k < columns; ++k)
            env.lineTo ((float) k / (columns - 1), -std::sqrt (peaks[(size_t) k] / top));
        for (int k = columns - 1; k >= 0; --k)
            env.lineTo ((float) k / (columns - 1), std::sqrt (peaks[(size_t) k] / top));
        env.closeSubPath();
        s.envelope = env;
        // For example, 9600 samples at 48000 Hz read as 200 ms and 48.0 kHz.
        s.details = juce::String (b.getNumChannels() > 1 ? "stereo" : "mono") + "   /   "
                    + juce::String (juce::roundToInt (n * 1000.0 / decoded.sampleRate)) + " ms   /   "
                    + juce::String (decoded.sampleRate / 1000.0, 1) + " kHz";
    }

    if (name != s.importedName)
    {
        s.importedName = name;
        // The box lists the twelve guitars, then the slot's own impulse while it has one.
        const int selected = s.box.getSelectedId();
        // Clearing also drops the selection, which is why it was saved just above.
        s.box.clear (juce::dontSendNotification);
        s.box.addItemList (BrakmoorLibrary::choices(), 1);
        if (name.isNotEmpty())
        {
            s.box.addSeparator();
            s.box.addItem (juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension(), importedId);
        }
        // Forces showSlot() to select the item afresh, even if the slot's key is the same as
        // before.
        s.shownKey = -2;
        // The imported item is selected again only if the new list still has one.
        if (selected > 0 && (selected != importedId || name.isNotEmpty()))
            s.box.setSelectedId (selected, juce::dontSendNotification);
    }
    repaint();
}

void GuitarPage::setAutomaticAlignment (bool on)
{
    // Switching the automatic alignment off also undoes what it applied.
    const EditHistory::Step step (processor.history(), "Automatic guitar alignment");
    // Switching on leaves the user's own offset and polarity as they are.
    processor.setParam (params.autoPair, on ? 1.0f : 0.0f);
    if (! on)
    {
        processor.setParam (params.guitarBOffset, 0.0f);
        processor.setParam (params.invertB, 0.0f);
    }
    context.host.refreshNow();
}

// Two factory guitars under the automatic alignment take B's timing and polarity
// from the factory's own measurement: the panel's own controls then do nothing,
// so they show disabled, and the status says why.
void GuitarPage::showAlignmentControls()
{
    const bool factoryGuitars = ! params.customA.get() && ! params.customB.get();
    const bool automatic = processor.factoryPair();
    const int state = processor.getAlignState();
    // Set without notification, since this only mirrors the parameter and must not start another
    // edit.
    autoPairToggle.setToggleState (params.autoPair.get(), juce::dontSendNotification);
    autoPairToggle.setEnabled (factoryGuitars);
    for (auto* c : std::initializer_list<juce::Component*> { &guitarBOffset.slider, &timingToggle, &invertToggle, &resetAlignButton })
        c->setEnabled (! automatic);
    autoAlignButton.setEnabled (! automatic && state != 1);
    const bool asking = state == 3;
    // Apply and Keep B depend on the alignment state as well as on the panel, so their visibility
    // is decided here and layout() only gives them their places.
    const bool shown = alignView && shownDual;
    applyAlignmentButton.setVisible (shown && asking);
    keepAlignmentButton.setVisible (shown && asking);
    const juce::String reason ("Automatic: B's timing and polarity come from the factory's measurement of this pair. "
                               "Switch Automatic off to set them yourself.");
    // While a result waits for an answer, the processor's own text is shown even under the
    // automatic alignment, as the two buttons refer to it.
    const auto text = automatic && ! asking ? reason : processor.getAlignmentStatus();
    alignStatusLabel.setText (text, juce::dontSendNotification);
    const juce::String why = automatic ? " (off while Automatic is on)" : "";
    invertToggle.setTooltip ("Invert the polarity of guitar B" + why);
    guitarBOffset.withTooltip ("Relative timing: positive delays B, negative delays A. Fractional delay; double-click for zero." + why);
}

// Under the imported impulse's envelope: a slot that shows and has no guitar picture.
void GuitarPage::showName (int slot)
{
    auto& s = slots[(size_t) slot];
    s.name.setVisible (! s.sheet.isValid() && (slot == 0 || shownDual));
}

//==============================================================================
void GuitarPage::layout()
{
    const bool D = shownDual;
    const int gx = D ? 472 : 277;
    const int yA = D ? 278 : 454, yB = D ? 534 : 454;
    guitarBoxA.setBounds (gx, yA, 242, 31);
    guitarArrows[0].setBounds (gx - 34, yA, 32, 31);
    guitarArrows[1].setBounds (gx + 242, yA, 32, 31);
    guitarBoxB.setBounds (gx, yB, 242, 31);
    guitarArrows[2].setBounds (gx - 34, yB, 32, 31);
    guitarArrows[3].setBounds (gx + 242, yB, 32, 31);
    // In single mode B's controls have the same bounds as A's, so they must be hidden or they
    // would lie on top of them.
    for (auto* c : std::initializer_list<juce::Component*> { &guitarBoxB, &guitarArrows[2], &guitarArrows[3] })
        c->setVisible (D);
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& s = slots[(size_t) slot];
        // Fits between the envelope, which ends 118 below the slot's top, and the details line,
        // which starts at 156.
        s.name.setBounds (90, juce::roundToInt (slotTop (slot)) + 124, 620, 30);
        showName (slot);
    }

    singleButton.setBounds (20, 58, 93, 32);
    dualButton.setBounds (116, 58, 86, 32);
    singleButton.setColour (juce::TextButton::buttonColourId, D ? panel : selectedFill);
    dualButton.setColour (juce::TextButton::buttonColourId, D ? selectedFill : panel);

    const bool alignShown = D && alignView;
    guitarBypassToggle.setBounds (877, 475, 104, 76);
    guitarBypassToggle.setVisible (! alignShown);
    alignmentButton.setBounds (850, 398, 130, 32);
    alignmentButton.setVisible (D && ! alignShown);

    backToMixButton.setBounds (850, 530, 130, 35);
    backToMixButton.setButtonText ("Back to mix");
    autoPairToggle.setBounds (845, 184, 150, 26);
    autoAlignButton.setBounds (831, 326, 100, 30);
    resetAlignButton.setBounds (936, 326, 65, 30);
    timingToggle.setBounds (845, 364, 130, 28);
    invertToggle.setBounds (845, 394, 130, 28);
    alignStatusLabel.setBounds (832, 424, 170, 72);
    applyAlignmentButton.setBounds (836, 496, 78, 28);
    keepAlignmentButton.setBounds (920, 496, 78, 28);
    for (auto* c : std::initializer_list<juce::Component*> { &backToMixButton, &autoPairToggle, &autoAlignButton, &resetAlignButton,
                                                             &timingToggle, &invertToggle, &alignStatusLabel })
        c->setVisible (alignShown);
    showAlignmentControls();

    // All knobs are hidden first and only those of the current view are placed. A single guitar
    // gets no blend knob, as there is nothing to blend.
    hideKnobs();
    if (alignShown)
        guitarBOffset.place ({ 851, 212, 130, 18 }, { 851, 228, 130, 94 });
    else if (D)
    {
        guitarBlend.place ({ 850, 129, 130, 18 }, { 850, 147, 130, 99 });
        dryWet.place ({ 850, 261, 130, 18 }, { 850, 279, 130, 99 });
    }
    else
        dryWet.place ({ 850, 144, 130, 18 }, { 850, 162, 130, 99 });
}

//==============================================================================
float GuitarPage::slotTop (int slot) const noexcept
{
    return slot == 1 ? 357.0f : (shownDual ? 101.0f : 196.0f);
}

void GuitarPage::paintBackdrop (juce::Graphics& g)
{
    EditorArtwork::feltBackground (g, feltImage);
}

void GuitarPage::paint (juce::Graphics& g)
{
    for (int slot = 0; slot < (shownDual ? 2 : 1); ++slot)
        paintSlot (g, slot);

    // The same condition as alignShown in layout(); the two must agree, or the controls would sit
    // on the wrong panel.
    if (alignView && shownDual)
    {
        EditorArtwork::panel (g, { 819, 145, 194, 430 });
        g.setColour (accent);
        g.setFont (ui (14.0f, "Semibold", 0.0f));
        g.drawText ("A / B ALIGNMENT", juce::Rectangle<float> (845, 158, 150, 22), juce::Justification::centredLeft, false);
    }
    else
        paintMixer (g);
}

void GuitarPage::paintSlot (juce::Graphics& g, int slot)
{
    auto& s = slots[(size_t) slot];
    const float Y = slotTop (slot);
    const auto& image = s.sheet;
    const bool mirrored = ArtLayout::pictureMirrored (s.sheetKey);
    if (image.isValid())
    {
        if (g.clipRegionIntersects (juce::Rectangle<float> (26, Y, 770, 248).toNearestInt()))
        {
            // Restores the transform afterwards, so the name plate and its letter are not flipped
            // with the picture.
            juce::Graphics::ScopedSaveState state (g);
            // Maps y to 2Y + 238 - y, so the band from Y to Y + 238 lands on itself: with Y = 101,
            // 101 and 339 change places. The picture, 210 high and inset by 14, is centred in that
            // band and stays put.
            if (mirrored)
                g.addTransform (juce::AffineTransform::scale (1.0f, -1.0f).translated (0.0f, 2 * Y + 238));
            const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
            // The shadow is composed at the display's pixel scale, so it is rebuilt for another
            // guitar and also when the window's scale changes.
            if (s.shadowKey != s.sheetKey || s.shadowScale != scale || ! s.shadow.isValid())
            {
                s.shadow = EditorArtwork::guitarShadow (image, mirrored, scale);
                s.shadowKey = s.sheetKey;
                s.shadowScale = scale;
            }
            g.drawImage (s.shadow, { 76.0f, (float) juce::roundToInt (Y), 652.0f, 238.0f });
            // Images are drawn with the current colour's opacity, so it is set explicitly here.
            g.setColour (ink);
            g.drawImage (image, 75, juce::roundToInt (Y) + 14, 646, 210, 0, 0, image.getWidth(), image.getHeight(), false);
        }
    }
    else
    {
        // The imported impulse in the guitar's place: its envelope, then (slotNameA /
        // slotNameB) its file name, and what it is.
        const juce::Rectangle<float> wave (90, Y + 22, 620, 96);
        g.setColour (background.withAlpha (0.12f));
        g.fillRect (wave.withHeight (1.0f).withY (wave.getCentreY()));
        if (! s.envelope.isEmpty())
        {
            // Stretches the unit outline over the wave area: 0 to 1 becomes x 90 to 710, and -1 to
            // 1 becomes 48 pixels either side of the centre line.
            const auto place = juce::AffineTransform::scale (wave.getWidth(), wave.getHeight() / 2)
                                   .translated (wave.getX(), wave.getCentreY());
            g.setColour (nameColour.withAlpha (0.85f));
            g.fillPath (s.envelope, place);
        }
        g.setColour (background.withAlpha (0.55f));
        g.setFont (ui (12.0f, "Semibold", 0.06f));
        g.drawText (s.details.isEmpty() ? juce::String ("IMPORTED IMPULSE") : "IMPORTED IMPULSE   /   " + s.details.toUpperCase(),
                    juce::Rectangle<float> (90, Y + 156, 620, 18), juce::Justification::centredLeft, true);
    }

    // The name plate behind the slot's chooser; in dual mode with the slot's letter.
    const juce::Rectangle<float> plate = shownDual ? juce::Rectangle<float> (399, slot == 0 ? 275.0f : 531.0f, 357, 37)
                                                   : juce::Rectangle<float> (232, 447, 332, 45);
    // The page paints before its child components, so the chooser and arrows appear on top of this
    // plate.
    g.setColour (juce::Colour (0xB4151210u));
    g.fillRoundedRectangle (plate, plate.getHeight() / 2);
    g.setColour (background.withAlpha (0.24f));
    g.drawRoundedRectangle (plate, plate.getHeight() / 2, 1.0f);
    if (shownDual)
    {
        g.setColour (nameColour);
        g.setFont (ui (15.0f, "Semibold", 0.0f));
        g.drawText (slot == 0 ? "A" : "B", juce::Rectangle<float> (412, Y + 178, 22, 29), juce::Justification::centred, false);
        g.drawVerticalLine (433, plate.getY() + 10, plate.getBottom() - 10);
    }
}

// The mixer panel: a pedal enclosure with the bypass footswitch and a value plate under each knob.
void GuitarPage::paintMixer (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    EditorArtwork::enclosure (g, sunsetImage, 0, ArtLayout::spriteTargets[0]);
    EditorArtwork::footswitch (g, analogImage, 216, 915, 513);
    // The footswitch is the plug-in's bypass: its LED is lit while the plug-in processes.
    g.setColour (ink.withAlpha (0.75f));
    g.setFont (ui (11.0f, "Semibold", 0.08f));
    g.drawText ("PLUG-IN ON", juce::Rectangle<float> (838, 555, 154, 16), juce::Justification::centred, false);
    // The blend knob is hidden in single mode; without the visibility test its plate would be left
    // on the enclosure alone.
    for (auto* knob : { &guitarBlend, &dryWet })
    {
        auto& s = knob->slider;
        if (! s.isVisible())
            continue;
        g.setColour (juce::Colour (0xFF302A23u));
        // Centred under the knob, half of the 78 being 39: a slider at x 850 and 130 wide gets a
        // plate from 876 to 954.
        g.fillRoundedRectangle ((float) (s.getX() + s.getWidth() / 2 - 39), (float) (s.getBottom() - 21), 78, 22, 6);
    }
}

} // namespace corvantis
