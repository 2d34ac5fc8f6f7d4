/*
 * Shows three pedals with their knobs and footswitches, and a gain-reduction meter, over pictures.
 * The constructor styles the controls and adds them in keyboard order, and layout places them by
 * scaling artwork positions to window pixels. refresh is meant to be called again and again: it
 * reads the processor's state, swaps names for values on touched knobs and moves the needle a
 * step. The needle's position is kept in grShown, which followReduction writes and paintMeter
 * reads, so painting itself changes no state.
 */
#include "editor/PedalsPage.h"

#include "editor/EditorArtwork.h"
#include "processor/Processor.h"
#include "resources/Assets.h"
#include "views/ArtLayout.h"
#include "views/Boutique.h"

#include <BinaryData.h>

#include <cmath>

namespace corvantis
{

using namespace Palette;

namespace
{
    // This table and the two below share one order, the pedal number that layout and paint use as
    // index; reordering one means reordering all, and the artwork tables too.
    const char* const pedalNames[3] { "Preamp", "Compressor", "Doubler" };
    // The footswitches' x in artwork pixels, and the pedals' left edges in the window.
    const int leds[3] { 319, 830, 1349 };
    const float pedalLeft[3] { 54, 366, 742 };

    // Artwork pixel to window pixel, rounded as the layout needs.
    int artX (float ax) { return juce::roundToInt (ax * 1040.0f / 1536.0f); }
    // The added 0.33 makes fractions from about 0.17 up round upwards: artY (2) is 1.35 + 0.33,
    // which gives 2 where plain rounding would give 1.
    int artY (float ay) { return juce::roundToInt (ay * 580.0f / 857.0f + 0.33f); }
}

PedalsPage::PedalsPage (const EditorContext& c)
    : EditorPart (c),
      drive (c, c.params.drive, "DRIVE", " dB", tints[2]),
      tone (c, c.params.preampTone, "TONE", " dB", tints[2]),
      preampBlend (c, c.params.preampMix, "BLEND", " %", tints[2]),
      preampOutput (c, c.params.preampOutput, "OUTPUT", " dB", tints[2]),
      threshold (c, c.params.threshold, "THRESHOLD", " dB"),
      ratio (c, c.params.ratio, "RATIO", ":1"),
      attack (c, c.params.attack, "ATTACK", " ms"),
      release (c, c.params.release, "RELEASE", " ms"),
      makeup (c, c.params.makeup, "MAKEUP", " dB"),
      compBlend (c, c.params.compMix, "BLEND", " %", tints[1]),
      doubleAmount (c, c.params.doubleAmount, "AMOUNT", " %", tints[0]),
      doubleTiming (c, c.params.doubleTiming, "TIMING", " ms", tints[0]),
      doubleDetune (c, c.params.doubleDetune, "DETUNE", " ct", tints[0]),
      doubleWidth (c, c.params.doubleWidth, "WIDTH", " %", tints[0]),
      attachments (c.processor)
{
    for (auto* knob : { &drive, &tone, &preampBlend, &preampOutput, &threshold, &ratio, &attack, &release, &makeup,
                        &compBlend, &doubleAmount, &doubleTiming, &doubleDetune, &doubleWidth })
    {
        // The slider's name stays in capitals and only the label changes: "THRESHOLD" is shown as
        // "Threshold".
        const auto name = knob->slider.getName();
        knob->light (name.substring (0, 1) + name.substring (1).toLowerCase(), ink, false);
    }
    drive.withTooltip ("Drive adds warmth and rounds peaks. Start at 6 dB for gentle colour or 12 dB for a denser sound.");
    preampBlend.withTooltip ("Blend mixes the dry signal with Drive and Tone. Output trims both paths.");
    doubleAmount.withTooltip ("Amount mixes the two delayed voices. At 0% the other Doubler controls have no effect.");
    doubleWidth.withTooltip ("Width affects only the stereo difference. It has no effect on a mono output or mono fold-down.");

    compToggle.setButtonText ("Compressor");
    preampToggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    compToggle.setColour (juce::ToggleButton::tickColourId, tints[1]);
    doublerToggle.setColour (juce::ToggleButton::tickColourId, tints[0]);
    for (auto* t : { &preampToggle, &compToggle, &doublerToggle })
    {
        t->getProperties().set ("pedal", true);
        t->setTooltip ("Enable / bypass this pedal");
    }
    attachments.attach (params.preampOn, preampToggle);
    attachments.attach (params.compOn, compToggle);
    attachments.attach (params.doublerOn, doublerToggle);

    grLabel.setFont (ui (12.5f, "Semibold", 0.04f));
    grLabel.setJustificationType (juce::Justification::centred);
    grLabel.setColour (juce::Label::textColourId, ink);

    sunsetImage = Assets::image (BinaryData::sunset_png, BinaryData::sunset_pngSize);
    analogImage = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    feltImage = Assets::image (BinaryData::felt_png, BinaryData::felt_pngSize);

    // The keyboard's order: pedal by pedal, each knob row by row, then its footswitch.
    for (int p : { preamp, compressor, doubler })
    {
        for (auto* knob : pedalKnobs (p))
            add (*knob);
        if (p == compressor)
            add (grLabel);
        add (p == preamp ? preampToggle : p == compressor ? compToggle : doublerToggle);
    }
}

// The order of each list matters twice: the constructor adds the knobs in it, and layout derives
// row and column from it. Any number other than preamp or compressor gets the doubler's knobs.
std::vector<ParameterKnob*> PedalsPage::pedalKnobs (int p)
{
    if (p == preamp)
        return { &drive, &tone, &preampBlend, &preampOutput };
    if (p == compressor)
        return { &threshold, &ratio, &attack, &release, &makeup, &compBlend };
    return { &doubleAmount, &doubleTiming, &doubleDetune, &doubleWidth };
}

//==============================================================================
void PedalsPage::layout()
{
    // Hides the knobs first; place then shows each one it positions, name included.
    hideKnobs();
    for (int p : { preamp, compressor, doubler })
    {
        const bool isCompressor = p == compressor;
        const int perRow = isCompressor ? 3 : 2;
        const auto knobs = pedalKnobs (p);
        for (int k = 0; k < (int) knobs.size(); ++k)
        {
            // The compressor has three knobs to a row, the others two. Its knob 4, makeup, gets
            // column 4 % 3 = 1, and as 4 is not below 3 it sits in the second row.
            const int c = k % perRow;
            const float ax = ArtLayout::knobColumns[(size_t) p][(size_t) c];
            const float ay = ArtLayout::knobRows[(size_t) p][k < perRow ? 0 : 1];
            const int x = artX (ax) - 45, y = artY (ay);
            auto& knob = *knobs[(size_t) k];
            // The name covers the bottom 20 pixels of the knob's area, from y + 39 to y + 59,
            // which is also where the slider has its value box. The two share that place, so only
            // one of them may be seen at a time.
            knob.place ({ x, y + 39, 90, 20 }, { x, y - 39, 90, 98 });
            knob.withPanelRadius (isCompressor ? 25 : 28);
            // The value shows only while the knob is touched (refresh).
            knob.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
        }
        auto& toggle = p == preamp ? preampToggle : isCompressor ? compToggle : doublerToggle;
        // The preamp's 319 scales to 216, so its toggle spans x from 134 to 238.
        toggle.setBounds (artX ((float) leds[p]) - 82, 495, 104, 76);
    }
    grLabel.setBounds (554, 449, 54, 16);
}

//==============================================================================
void PedalsPage::refresh()
{
    // Read once, so that the number in the label and the needle follow the same reading.
    const float gr = processor.gainReduction.load();
    grLabel.setText (juce::String (gr, 1) + " dB", juce::dontSendNotification);

    for (auto* knob : pedalKnobs (preamp))
        knob->dim (params.preampOn.get(), false);
    for (auto* knob : pedalKnobs (doubler))
        knob->dim (params.doublerOn.get(), false);

    // The label and the dimming above stay current on a hidden page; the touch checks and the
    // needle wait until it is shown.
    if (! isVisible())
        return;

    const bool mono = processor.getTotalNumOutputChannels() == 1;
    const juce::String widthText = mono ? "Mono" : "Width";
    if (doubleWidth.label.getText() != widthText)
        doubleWidth.label.setText (widthText, juce::dontSendNotification);
    // A mono output has no stereo difference for this knob to change, so it is disabled and its
    // name says why. Both come back when the output is no longer mono.
    doubleWidth.slider.setEnabled (! mono);

    showTouchedValues();
    followReduction (gr);
}

void PedalsPage::showTouchedValues()
{
    for (auto* knob : knobs())
    {
        if (! knob->slider.isVisible())
            continue;
        // Passing true counts the slider's children as well, so the value stays visible while the
        // pointer is on the value box or someone is typing in it.
        const bool touched = knob->slider.isMouseOverOrDragging (true) || knob->slider.hasKeyboardFocus (true);
        // The name should be visible exactly when the knob is untouched, so equality here means
        // the display is out of date. In the usual case nothing changes and nothing is repainted.
        // It also puts a touched knob right after layout has reset it.
        if (touched == knob->label.isVisible())
        {
            knob->label.setVisible (! touched);
            knob->slider.setColour (juce::Slider::textBoxTextColourId, touched ? ink : juce::Colours::transparentBlack);
        }
    }
}

// The needle rises quickly and falls slowly towards the compressor's reduction.
void PedalsPage::followReduction (float gr)
{
    if (gr != grShown || std::isnan (gr) || std::isnan (grShown))
    {
        // Each call covers a fixed share of the remaining distance, so the speed depends on how
        // often refresh runs. Going from 0 to 10 dB the needle shows 6.5, then 8.775; going from
        // 10 back to 0 it shows 7.2, then about 5.18.
        const float s = grShown + (gr - grShown) * (gr > grShown ? 0.65f : 0.28f);
        // The steps shrink without ever quite arriving, so within 0.015 dB the needle jumps to the
        // target. The two are then equal and the repaints stop.
        grShown = std::abs (gr - s) < 0.015f ? gr : s;
        // Only the area around the meter is redrawn, not the whole page.
        repaint (434, 410, 174, 62);
    }
}

//==============================================================================
void PedalsPage::paintBackdrop (juce::Graphics& g)
{
    EditorArtwork::feltBackground (g, feltImage);
}

void PedalsPage::paint (juce::Graphics& g)
{
    {
        // The saved state ends with this block, so the clip to the jacks does not cut off the
        // enclosures drawn next.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (ArtLayout::jackClip());
        EditorArtwork::artwork (g, analogImage);
    }
    for (int s = 1; s <= 3; ++s)
        EditorArtwork::enclosure (g, sunsetImage, s, ArtLayout::spriteTargets[(size_t) s]);
    // The first figures, 216, 562 and 913, are the entries of leds scaled by artX, so they must
    // change together with that table or the drawn switches part from their toggles.
    EditorArtwork::footswitch (g, analogImage, 216, 172, 533);
    EditorArtwork::footswitch (g, analogImage, 562, 518, 533);
    EditorArtwork::footswitch (g, analogImage, 913, 869, 533);

    for (int p = 0; p < 3; ++p)
    {
        g.setColour (ink);
        g.fillPath (Boutique::pedalTitle (p), juce::AffineTransform::translation (pedalLeft[p] + 20, 129));
        g.setFont (ui (16.0f, "Semibold", 0.0f));
        g.drawText (pedalNames[p], juce::Rectangle<float> (pedalLeft[p] + 21, 155, 204, 20), juce::Justification::centredLeft, false);
    }

    paintMeter (g);
}

// The compressor's gain-reduction meter, drawn through its window in the pedal-board picture.
void PedalsPage::paintMeter (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    // From here to the end of the method coordinates are artwork pixels, which is why the picture
    // is drawn at 0, 0 and the fixed positions are larger than elsewhere on the page.
    g.addTransform (ArtLayout::meterToWindow());
    g.reduceClipRegion (ArtLayout::meterWindow());
    g.drawImageAt (analogImage, 0, 0);
    g.setColour (ink);
    g.setFont (ui (15.0f, "Semibold", 0.0f));
    for (int i = 0; i <= 6; ++i)
    {
        // Seven numbers, 0 to 24 in steps of 4, are spread evenly over the scale, with 12 at 0.5.
        const auto at = ArtLayout::meterNumber ((float) i / 6.0f);
        g.drawText (juce::String (i * 4), juce::Rectangle<int> (juce::roundToInt (at.x) - 15, juce::roundToInt (at.y) - 11, 30, 19),
                    juce::Justification::centred, false);
    }
    g.setFont (ui (17.0f, "Semibold", 0.0f));
    g.drawText ("GR", juce::Rectangle<float> (678, 638, 40, 22), juce::Justification::centredLeft, false);
    // Dividing by 24 matches the printed numbers: 6 dB puts the needle at 0.25, and anything above
    // 24 dB rests at the end of the scale.
    const float f = juce::jlimit (0.0f, 1.0f, grShown / 24.0f);
    const auto tip = ArtLayout::meterTip (f);
    // The shadow goes first, thicker, translucent and slightly offset, so that the needle lies on
    // top of it.
    g.setColour (juce::Colour (0x54241409u));
    g.drawLine (769, 670, tip.x + 4, tip.y + 3, 4);
    g.setColour (juce::Colour (0xFF29160Eu));
    g.drawLine (765, 669, tip.x, tip.y, 3);
}

} // namespace corvantis
