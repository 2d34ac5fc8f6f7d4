/*
 * Draws the editor's buttons, switches, combo boxes and knobs from paths, gradients and one
 * bitmap. The constructor sets the default colours and cuts out that bitmap, and JUCE then calls
 * the draw methods whenever a control repaints. What a control looks like is read from the control
 * itself on each paint, so the look keeps no state per control. A text button is painted in two
 * calls, background and then text, and both ask the same small tests so that fill and text colour
 * agree.
 */
#include "views/BrakmoorLook.h"

#include "resources/Assets.h"
#include "views/ArtLayout.h"

#include <BinaryData.h>

#include <cmath>

namespace corvantis
{

using namespace Palette;

juce::Font displayFace (float size)
{
    // The kerning factor is a share of the font height: at size 20, -0.025 pulls each letter about
    // half a pixel closer.
    juce::Font f ("Georgia", "Bold", size);
    f.setExtraKerningFactor (-0.025f);
    return f;
}

juce::Font ui (float size, const char* style, float kerning)
{
    // The family name is JUCE's placeholder for the default sans-serif, resolved to a real
    // typeface on each platform.
    juce::Font f (juce::Font::getDefaultSansSerifFontName(), style, size);
    f.setExtraKerningFactor (kerning);
    return f;
}

namespace
{
    // Selection has no flag of its own: it is an exact colour match, so a fill that differs in a
    // single channel counts as unselected. A button without its own fill gets the look's default,
    // which differs from selectedFill.
    bool isSelected (const juce::Button& b)
    {
        return b.findColour (juce::TextButton::buttonColourId) == selectedFill;
    }

    // Angles run clockwise from twelve o'clock, as JUCE's rotary angles do: a = 0 gives (cx, cy -
    // r) and a quarter turn gives (cx + r, cy).
    juce::Point<float> onCircle (float cx, float cy, float r, float a)
    {
        return { cx + r * std::sin (a), cy - r * std::cos (a) };
    }
}

BrakmoorLook::BrakmoorLook()
{
    // A clipped image still shares the pixels of the whole sheet; the copy gives the knob face its
    // own, so it does not keep the sheet in memory. If the sheet cannot be loaded, knobFace stays
    // invalid and drawRotarySlider leaves the picture out.
    auto sheet = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    if (sheet.isValid())
        knobFace = sheet.getClippedImage (ArtLayout::knobFace).createCopy();

    const juce::Colour clear = juce::Colours::transparentBlack;
    const std::pair<int, juce::Colour> defaults[] = {
        { juce::TextButton::buttonColourId, juce::Colour (0xFFEBE3D5) },
        { juce::TextButton::textColourOffId, ink },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFFFAF7F0) },
        { juce::ComboBox::textColourId, ink },
        { juce::ComboBox::outlineColourId, line },
        { juce::ComboBox::arrowColourId, muted },
        { juce::PopupMenu::headerTextColourId, accent },
        { juce::TextEditor::textColourId, ink },
        { juce::TextEditor::highlightColourId, accent.withAlpha (0.25f) },
        { juce::TextEditor::highlightedTextColourId, ink },
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, ink },
        { juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.2f) },
        { juce::PopupMenu::highlightedTextColourId, ink },
        { juce::Slider::textBoxTextColourId, ink },
        { juce::Slider::textBoxOutlineColourId, clear },
        { juce::Slider::textBoxBackgroundColourId, clear },
        { juce::Slider::rotarySliderFillColourId, accent },
        { juce::ToggleButton::textColourId, ink },
        { juce::ToggleButton::tickColourId, accent },
        { juce::Label::textColourId, muted },
        { juce::ScrollBar::thumbColourId, line },
        { juce::ScrollBar::trackColourId, clear } };
    // These are only fallbacks: a colour set on a component itself wins in findColour, and that is
    // how a button comes to carry selectedFill.
    for (auto& [id, colour] : defaults)
        setColour (id, colour);
}

BrakmoorLook::~BrakmoorLook() = default;

// Compares the component's name, not its visible text, exactly and with case. A tab renamed
// elsewhere loses its underline and display font until this list is changed too.
bool BrakmoorLook::isPageTab (const juce::Button& b)
{
    const auto name = b.getName();
    return name == "STUDIO" || name == "GUITAR" || name == "PEDALS" || name == "EFFECTS";
}

bool BrakmoorLook::isGuitarArrow (const juce::Button& b)
{
    // The spaces are part of the test: the word must stand in the middle of the name, in lower
    // case. A name that starts or ends with it does not match.
    return b.getName().contains (" guitar ");
}

// Decides which buttons get a filled box. Hovering is enough for any button; the others are picked
// by name or text, and "align" matches in any case. Tabs and guitar arrows never get this far,
// because drawButtonBackground returns before asking.
bool BrakmoorLook::isBoxed (const juce::Button& b, bool highlighted)
{
    const auto text = b.getButtonText();
    return b.getName() == "Mode" || b.getName().startsWith ("Compare") || text.containsIgnoreCase ("align")
           || text == "Back to mix" || highlighted;
}

// Ignores the colour JUCE passes in and looks the fill up through isSelected instead. Arrows and
// tabs are handled first, so neither can receive a box, even under the pointer.
void BrakmoorLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                         bool highlighted, bool down)
{
    const bool selected = isSelected (button);
    const float w = (float) button.getWidth(), h = (float) button.getHeight();

    if (isGuitarArrow (button))
        return;

    if (isPageTab (button))
    {
        if (highlighted || selected)
        {
            // The underline is 50 wide, centred on the bottom edge: a tab 120 wide gets it from x
            // = 35 to 85. Selection wins over hover, so the current tab stays in the accent
            // colour.
            g.setColour (selected ? accent : line);
            g.fillRoundedRectangle (w / 2 - 25, h - 2, 50, 2, 1.0f);
        }
        return;
    }

    // One pixel is left free on each side. The lower limit of 0 keeps a button narrower than 2
    // pixels from producing a negative size.
    const juce::Rectangle<float> box (1, 1, juce::jmax (w - 2, 0.0f), juce::jmax (h - 2, 0.0f));
    if (isBoxed (button, highlighted))
    {
        const auto base = selected ? selectedFill : panel;
        // Pressed comes first, then hover, then rest, so even a selected button turns to the line
        // colour while it is held down.
        g.setColour (down ? line : highlighted ? base.brighter (0.11f) : base);
        g.fillRoundedRectangle (box, 8.0f);
    }
    else if (down)
    {
        g.setColour (line);
        g.fillRoundedRectangle (box, 8.0f);
    }
}

// Picks one colour from the button's state, then looks for the buttons that show a drawn symbol
// instead of their text. Each of those branches returns, so only a button that matches none of
// them reaches the text drawing at the end.
void BrakmoorLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const bool selected = isSelected (button);
    const bool tab = isPageTab (button);
    const auto bounds = button.getLocalBounds().toFloat();
    const auto c = bounds.getCentre();
    const auto text = button.getButtonText();

    juce::Colour colour;
    // Light text suits the dark selected fill. While pressed, the fill is the pale line colour, so
    // a selected button goes back to accent or ink to stay readable.
    if (tab)
        colour = (selected || highlighted) ? accent : ink;
    else
        colour = (selected && ! down) ? background : highlighted ? accent : ink;
    // A button that does nothing now (undo and redo say so by their own stroke).
    if (! button.isEnabled() && ! tab)
        colour = muted.withAlpha (0.7f);

    if (text == "<" || text == ">")
    {
        // Guitar arrows drop the colour chosen above, the disabled grey included, and use their
        // own pair.
        if (isGuitarArrow (button))
            colour = (highlighted || down) ? juce::Colour (0xFFFFB28A) : background;

        // The sign of d turns the chevron: for "<" the ends lie at c.x + 2.5 and the tip at c.x -
        // 2.5, and for ">" it is the other way round.
        const float d = text == "<" ? 2.5f : -2.5f;
        juce::Path chevron;
        chevron.startNewSubPath (c.x + d, c.y - 5);
        chevron.lineTo (c.x - d, c.y);
        chevron.lineTo (c.x + d, c.y + 5);
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    if (button.getName() == "More options")
    {
        g.setColour (colour);
        for (float dx : { -7.0f, 0.0f, 7.0f })
            g.fillEllipse (c.x + dx - 1.6f, c.y - 1.6f, 3.2f, 3.2f);
        return;
    }

    if (button.getName() == "Copy A to B")
    {
        g.setColour (colour);
        g.setFont (ui (12.0f, "Semibold", 0.0f));
        // The letter boxes cover c.x - 13 to c.x - 4 and c.x + 4 to c.x + 13, leaving 8 pixels in
        // the middle for the arrow head.
        g.drawText ("A", juce::Rectangle<float> (c.x - 13, c.y - 8, 9, 16), juce::Justification::centred, false);
        g.drawText ("B", juce::Rectangle<float> (c.x + 4, c.y - 8, 9, 16), juce::Justification::centred, false);
        juce::Path arrow;
        arrow.startNewSubPath (c.x - 1.5f, c.y - 3);
        arrow.lineTo (c.x + 1.5f, c.y);
        arrow.lineTo (c.x - 1.5f, c.y + 3);
        g.strokePath (arrow, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    if (button.getName() == "Undo" || button.getName() == "Redo")
    {
        // A hooked arrow, turning back (undo) or forward (redo).
        const float side = button.getName() == "Undo" ? 1.0f : -1.0f;
        // Each x offset is multiplied by side, so one set of points serves both buttons: the arrow
        // tip lies at c.x - 5.5 for undo and c.x + 5.5 for redo. A new point needs the same
        // factor, or redo stops being a mirror image.
        juce::Path hook;
        hook.startNewSubPath (c.x - 5.5f * side, c.y - 2.5f);
        hook.lineTo (c.x + 2.0f * side, c.y - 2.5f);
        hook.cubicTo (c.x + 7.5f * side, c.y - 2.5f, c.x + 7.5f * side, c.y + 5.5f, c.x + 2.0f * side, c.y + 5.5f);
        hook.lineTo (c.x - 1.5f * side, c.y + 5.5f);
        juce::Path head;
        head.startNewSubPath (c.x - 2.0f * side, c.y - 6.0f);
        head.lineTo (c.x - 5.5f * side, c.y - 2.5f);
        head.lineTo (c.x - 2.0f * side, c.y + 1.0f);
        g.setColour (button.isEnabled() ? colour : line);
        const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.strokePath (hook, stroke);
        g.strokePath (head, stroke);
        return;
    }

    if (button.getName() == "Favourite preset")
    {
        juce::Path star;
        star.addStar (c, 5, 4.6f, 9.0f, 0.0f);
        // The button's text carries the state and is never drawn itself: this one character gives
        // a filled star, any other text an outlined one. CharPointer_UTF8 is needed because a
        // plain char literal is expected to be ASCII.
        if (text == juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")))
        {
            g.setColour (accent);
            g.fillPath (star);
        }
        else
        {
            g.setColour (colour);
            g.strokePath (star, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
        return;
    }

    g.setColour (colour);
    // The final true lets JUCE shorten text that is too wide with an ellipsis.
    g.setFont (tab ? displayFace (19.0f) : ui (15.0f, "Semibold", 0.0f));
    g.drawText (text, bounds, juce::Justification::centred, true);
}

// Draws one of two switches. With the "pedal" property set it paints only a press or focus halo
// and a lamp, and no text; otherwise it paints a sliding switch with its name beside it. A
// property that was never set reads as false, so ordinary toggles need no setup.
void BrakmoorLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const float cy = h / 2;
    auto& props = button.getProperties();

    if ((bool) props["pedal"])
    {
        if (highlighted || button.isDown() || button.hasKeyboardFocus (false))
        {
            // Pressing darkens the halo and takes precedence; hover or keyboard focus only tints
            // it faintly.
            g.setColour (juce::Colour (button.isDown() ? 0x70000000u : 0x13FFE3B2u));
            g.fillEllipse (12, cy - 26, 52, 52);
        }

        // For an active-low pedal the lamp is the reverse of the toggle: on gives dark, off gives
        // lit. Without the property the lamp follows the toggle.
        const bool lit = on != (bool) props["activeLow"];
        if (lit)
        {
            // The gradient is radial, from its centre at x = 82 to x = 100, a radius of 18 that
            // matches the 36 pixel circle below. Its last colour is fully transparent, so the glow
            // fades out before the circle's edge could show.
            juce::ColourGradient glow (juce::Colour (0xFFFFF8B5), 82, cy, juce::Colour (0x00FF7413), 100, cy, true);
            glow.addColour (0.22, juce::Colour (0xFFFFDD64));
            glow.addColour (0.36, juce::Colour (0xEAFF8E12));
            glow.addColour (0.44, juce::Colour (0x63FF7710));
            g.setGradientFill (glow);
            g.fillEllipse (64, cy - 18, 36, 36);
            g.setColour (juce::Colour (0xFFFFFDDF));
            g.fillEllipse (79.3f, cy - 3, 3, 3);
        }
        juce::ignoreUnused (down);
        return;
    }

    // A disabled switch keeps its position, faded, and its name turns grey.
    const bool enabled = button.isEnabled();
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    g.setColour (on ? (enabled ? tick : tick.withAlpha (0.35f)) : line.withAlpha (enabled ? 1.0f : 0.6f));
    g.fillRoundedRectangle (0, cy - 8, 28, 16, 8.0f);
    g.setColour (on ? background : muted.withAlpha (enabled ? 1.0f : 0.5f));
    // The thumb is 10 wide in a track of 28, so x = 15 leaves 3 pixels on the right, just as x = 3
    // does on the left.
    g.fillEllipse (on ? 15.0f : 3.0f, cy - 5, 10, 10);

    g.setColour (! enabled ? muted : highlighted ? ink : ink.withAlpha (0.9f));
    g.setFont (ui (14.5f, "Semibold", 0.0f));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (38, 0, w - 38, h),
                juce::Justification::centredLeft, true);
}

juce::Font BrakmoorLook::getPopupMenuFont()
{
    return ui (16.0f, "Regular", 0.0f);
}

juce::Font BrakmoorLook::getComboBoxFont (juce::ComboBox& box)
{
    const auto name = box.getName();
    if (name.startsWith ("Guitar "))
        return displayFace (20.0f);
    if (name == "Presets")
        return ui (16.0f, "Semibold", 0.0f);
    return ui (15.0f, "Semibold", 0.0f);
}

// Presets and guitar boxes have no chevron, so their label may fill the whole box. In the others
// it ends at width - 27, clear of the chevron that starts at width - 20. The name test must stay
// the same as in drawComboBox. The font is set here because this override replaces the base
// version, which would have done it.
void BrakmoorLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto name = box.getName();
    if (name == "Presets" || name.startsWith ("Guitar "))
        label.setBounds (0, 0, box.getWidth(), box.getHeight());
    else
        label.setBounds (6, 0, box.getWidth() - 33, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void BrakmoorLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto name = box.getName();
    // The argument includes child components: without it, moving on to the label that covers the
    // box would end the hover.
    const bool over = box.isMouseOver (true);
    const float w = (float) width, h = (float) height;

    if (name == "Presets" || name.startsWith ("Guitar "))
    {
        if (over)
        {
            g.setColour (name == "Presets" ? background : background.withAlpha (0.12f));
            g.fillRoundedRectangle (box.getLocalBounds().toFloat(), 6.0f);
        }
        return;
    }

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0, 0, w, h, 7.0f);
    g.setColour (over ? accent.withAlpha (0.6f) : line);
    // The half-pixel inset puts the 1 pixel outline on whole pixels, so it stays sharp and inside
    // the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1, h - 1, 7.0f, 1.0f);

    juce::Path chevron;
    chevron.startNewSubPath (w - 20, 0.45f * h);
    chevron.lineTo (w - 16, 0.55f * h);
    chevron.lineTo (w - 12, 0.45f * h);
    g.setColour (muted);
    g.strokePath (chevron, juce::PathStrokeType (1.5f));
}

juce::Label* BrakmoorLook::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and gives it the slider's colours, so the changes below have
    // to come after this call. The slider takes ownership of the returned label.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (ui (14.0f, "Semibold", 0.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // The TextEditor colours are not for the label's own painting: the label hands them to the
    // editor it opens when the value is typed.
    label->setColour (juce::TextEditor::backgroundColourId, panel);
    label->setColour (juce::TextEditor::textColourId, ink);
    label->setColour (juce::TextEditor::outlineColourId, accent);
    return label;
}

// Draws one of two knobs. A non-zero "panelRadius" gives the pictured pedal knob with tick marks,
// sized by that property and only centred in the bounds; zero or no property gives the drawn knob
// with a value arc, sized from the bounds. Both turn pos, 0 to 1, into the same angle between
// start and end.
void BrakmoorLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                     float start, float end, juce::Slider& slider)
{
    const juce::Rectangle<float> area ((float) x + 5, (float) y + 5, (float) juce::jmax (width - 10, 0),
                                       (float) juce::jmax (height - 10, 0));
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // The 3 pixels taken off here make room for the arc, drawn at radius + 3: a 60 x 60 knob has
    // an area of 50, radius 22 and its arc at 25. Bounds too small to leave a radius draw nothing.
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2 - 3;
    if (radius <= 0)
        return;

    const float angle = start + pos * (end - start);
    const int panelRadius = (int) slider.getProperties()["panelRadius"];

    // The knob the keyboard has reached wears a thin ring.
    if ((bool) slider.getProperties()["keyFocus"])
    {
        // The ring must clear what surrounds the knob: the ticks reach R + 10, so it lies at R +
        // 13, and the value arc lies at radius + 3, so it goes to radius + 7.
        const float ring = panelRadius != 0 ? (float) panelRadius + 13 : radius + 7;
        g.setColour (accent.withAlpha (0.75f));
        g.drawEllipse (cx - ring, cy - ring, 2 * ring, 2 * ring, 1.2f);
    }

    if (panelRadius != 0)
    {
        const float R = (float) panelRadius;
        g.setColour (juce::Colour (0xDA211814));
        // Twenty steps need 21 ticks, and every fifth one is longer, which marks 0, 25, 50, 75 and
        // 100 percent of the travel.
        for (int i = 0; i <= 20; ++i)
        {
            const float a = start + (float) i * (end - start) / 20;
            const bool major = i % 5 == 0;
            const auto p0 = onCircle (cx, cy, R + 4, a), p1 = onCircle (cx, cy, major ? R + 10 : R + 7, a);
            g.drawLine ({ p0, p1 }, major ? 1.7f : 1.1f);
        }

        g.setColour (juce::Colour (0x14000000));
        // Eight faint discs, each a pixel smaller, pile up towards the middle, so the shadow has a
        // soft edge.
        for (int k = 8; k >= 1; --k)
        {
            const float s = R + (float) k;
            g.fillEllipse (cx + 2 - s, cy + 6 - s, 2 * s, 2 * s);
        }

        if (knobFace.isValid())
        {
            // The saved state limits the round clip to the picture. The opacity must go back to 1,
            // since drawImage would otherwise use the faint alpha of the shadow colour.
            juce::Graphics::ScopedSaveState save (g);
            juce::Path face;
            face.addEllipse (cx - R, cy - R, 2 * R, 2 * R);
            g.reduceClipRegion (face);
            g.setOpacity (1.0f);
            g.drawImage (knobFace, juce::Rectangle<float> (cx - R, cy - R, 2 * R, 2 * R), juce::RectanglePlacement::stretchToFit);
        }

        juce::Path pointer;
        // The pointer is built around the origin, pointing up from 0.36 R to 0.91 R, then turned
        // and moved to the centre. Its shadow is shifted after the turn, so it falls the same way
        // at every angle.
        pointer.addRoundedRectangle (-0.055f * R, -0.91f * R, 0.11f * R, 0.55f * R, 0.05f * R);
        const auto place = juce::AffineTransform::rotation (angle).translated (cx, cy);
        g.setColour (juce::Colour (0x940E0906));
        g.fillPath (pointer, place.translated (0.5f, 0.8f));
        g.setColour (juce::Colour (0xFFFFE8BB));
        g.fillPath (pointer, place);
        return;
    }

    const bool light = (bool) slider.getProperties()["light"];
    juce::Colour arc = light ? juce::Colour (0xFF20453E) : slider.findColour (juce::Slider::rotarySliderFillColourId);
    if (! slider.isEnabled())
        arc = muted.withAlpha (0.4f);
    else if (slider.isMouseOverOrDragging())
        arc = arc.brighter (0.25f);

    const float arcRadius = radius + 3;
    const auto range = slider.getRange();
    // When the range crosses zero, the arc grows from the zero position instead of the start. A
    // linear range of -10 to 30 puts zero at 0.25 of the travel; 0 to 10 is not bipolar and starts
    // at the left end.
    const bool bipolar = range.getStart() < 0 && range.getEnd() > 0;
    const float a0 = bipolar ? start + (end - start) * (float) slider.valueToProportionOfLength (0.0) : start;
    const float thickness = radius < 18 ? 2.0f : 2.7f;

    auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        // Nothing to stroke when the value sits at its origin, where a0 equals angle. Below zero
        // the value's angle comes before a0, so the two ends are sorted before the arc is added.
        if (std::abs (to - from) < 0.001f)
            return;
        juce::Path p;
        p.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    strokeArc (start, end, light ? juce::Colour (0x55332616) : juce::Colour (0xFFCFC5B6));
    strokeArc (a0, angle, arc);

    if (bipolar)
    {
        // Marks the zero point, which stays visible even when the value is zero and the arc is
        // skipped.
        const auto dot = onCircle (cx, cy, arcRadius, a0);
        g.setColour (arc);
        g.fillEllipse (dot.x - 1.5f, dot.y - 1.5f, 3, 3);
    }

    const float r = radius - 2;
    if (light)
    {
        g.setColour (juce::Colour (0x1E261708));
        for (int k = 8; k >= 1; --k)
        {
            const float s = r + (float) k;
            g.fillEllipse (cx - s, cy + 4 - s, 2 * s, 2 * s);
        }
    }
    g.setColour (juce::Colour (0x50000000));
    g.fillEllipse (cx - (r + 1), cy + 2 - (r + 1), 2 * (r + 1), 2 * (r + 1));

    // The lighter disc goes down first and the darker one, a pixel smaller, on top, so the first
    // shows only as a thin rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF877F72), cx, cy - r, juce::Colour (0xFF1E1A16), cx, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF49443D), cx, cy - r, juce::Colour (0xFF24231F), cx, cy + r, false));
    g.fillEllipse (cx - (r - 1), cy - (r - 1), 2 * (r - 1), 2 * (r - 1));

    g.setColour (slider.isEnabled() ? background : line);
    g.drawLine ({ onCircle (cx, cy, 0.43f * r, angle), onCircle (cx, cy, r - 2, angle) }, 2.3f);
}

} // namespace corvantis
