// The look: knobs, switches, buttons and boxes drawn into images, checked at
// the pixels the drawing rules decide, and a strip of them for review.

#include "support/ViewFixtures.h"

#include "views/BrakmoorLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    using Draw = std::function<void (juce::Graphics&)>;

    // Renders one drawing into its own transparent image. The width and height are logical units;
    // the transform lets the drawing code keep using them while the image has more pixels, so a
    // width of 860 at scale 1.25 gives 1075 pixels.
    juce::Image cell (int w, int h, const Draw& draw, float scale = 1.0f)
    {
        // The final argument clears the image, which the tests rely on: alpha 0 anywhere in the
        // result means that nothing was drawn there.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
        return image;
    }

    // Stops at the first pixel with any alpha at all, so even a faint antialiased edge counts as
    // drawn.
    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    // The most opaque pixel's colour: what a thin stroke was drawn in.
    juce::Colour strokeColour (const juce::Image& image)
    {
        // The comparison below is strict, so among equally opaque pixels the first in reading
        // order wins. An untouched image gives transparent black.
        juce::Colour best = juce::Colours::transparentBlack;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    }

    // A thin antialiased stroke may have no fully opaque pixel. Forcing the alpha to one lets its
    // hue be compared with an opaque palette colour.
    juce::Colour opaque (juce::Colour c) { return c.withAlpha (1.0f); }

    // The helpers return closures rather than images, so the same drawing can go into a cell of
    // its own or into the review strip. Each closure builds its component when it runs, attaches
    // the fixture's look, draws, and detaches the look before the component dies. The closures
    // capture this, so they must run while the fixture is alive.
    class Look : public ::testing::Test
    {
    protected:
        struct Knob
        {
            // Tests fill this by position, so the order of the fields matters: { 0, 100, 50, {},
            // 20 } leaves light void and sets panelRadius to 20.
            double min, max, value;
            juce::var light = {}, panelRadius = {};
            bool enabled = true;
        };

        // Builds a slider that still has the look attached; the caller has to detach it before the
        // slider is destroyed.
        std::unique_ptr<juce::Slider> slider (const Knob& k)
        {
            auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            s->setLookAndFeel (&look);
            // The range goes in before the value, because a slider clamps a new value to the range
            // it has at that moment.
            s->setRange (k.min, k.max);
            s->setValue (k.value, juce::dontSendNotification);
            // Both properties are set even when the test left them out; they then hold a void var.
            s->getProperties().set ("light", k.light);
            s->getProperties().set ("panelRadius", k.panelRadius);
            s->setEnabled (k.enabled);
            return s;
        }

        // The knob description is captured by copy, since callers pass temporaries that are gone
        // by the time the closure runs.
        Draw knob (const Knob& k, int size)
        {
            return [this, k, size] (juce::Graphics& g)
            {
                auto s = slider (k);
                // The start and end angles come from the slider itself. JUCE's defaults are
                // symmetrical about two pi, so a proportion of 0.5 points to twelve o'clock; -6 in
                // -12 ... 12 has the proportion 0.25 and lies to the left of it.
                const auto p = s->getRotaryParameters();
                look.drawRotarySlider (g, 0, 0, size, size, (float) s->valueToProportionOfLength (k.value),
                                       p.startAngleRadians, p.endAngleRadians, *s);
                s->setLookAndFeel (nullptr);
            };
        }

        // The component name and the visible text are separate arguments because the drawing rules
        // under test look at both. The flags stand in for the mouse, so no events are needed.
        Draw button (const juce::String& name, const juce::String& text, bool selected, bool highlighted, bool down, int w, int h)
        {
            return [=] (juce::Graphics& g)
            {
                juce::TextButton b (name);
                b.setButtonText (text);
                b.setLookAndFeel (&look);
                b.setSize (w, h);
                // The fill is passed to the background call and also stored on the button, because
                // the text call receives no colour and could find it only there.
                const auto colour = selected ? Palette::selectedFill : b.findColour (juce::TextButton::buttonColourId);
                b.setColour (juce::TextButton::buttonColourId, colour);
                look.drawButtonBackground (g, b, colour, highlighted, down);
                look.drawButtonText (g, b, highlighted, down);
                b.setLookAndFeel (nullptr);
            };
        }

        // A toggle is drawn as a switch unless the pedal property is set. The pressed flag is
        // always false here.
        Draw toggle (const juce::String& text, bool on, bool pedal, bool activeLow, bool highlighted, int w, int h)
        {
            return [=] (juce::Graphics& g)
            {
                juce::ToggleButton t (text);
                t.setLookAndFeel (&look);
                t.setSize (w, h);
                t.setToggleState (on, juce::dontSendNotification);
                // These properties are added only when true, so an ordinary switch is drawn with
                // the property absent, not with it set to false.
                if (pedal)
                    t.getProperties().set ("pedal", true);
                if (activeLow)
                    t.getProperties().set ("activeLow", true);
                look.drawToggleButton (g, t, highlighted, false);
                t.setLookAndFeel (nullptr);
            };
        }

        // Draws the box and then the item's text, in the place and font the look chooses. The text
        // is painted by this closure, so the result is not blank even when the look draws no box.
        Draw combo (const juce::String& name, const juce::String& item, int w, int h)
        {
            return [=] (juce::Graphics& g)
            {
                juce::ComboBox box (name);
                box.setLookAndFeel (&look);
                box.setSize (w, h);
                look.drawComboBox (g, w, h, false, 0, 0, w, h, box);
                g.setColour (box.findColour (juce::ComboBox::textColourId));
                g.setFont (look.getComboBoxFont (box));
                // This label is never shown. It only receives the bounds that the look gives the
                // text, and the item is drawn into those.
                juce::Label label;
                look.positionComboBoxText (box, label);
                g.drawText (item, label.getBounds(), juce::Justification::centredLeft, true);
                box.setLookAndFeel (nullptr);
            };
        }

        // The colour on the arc at an angle (0 at twelve o'clock, clockwise).
        static juce::Colour onArc (const juce::Image& image, int size, float angle)
        {
            // The arc runs 3 outside the knob's radius of size / 2 - 8, which makes (size - 10) /
            // 2: for size 80 the centre is 40 and the arc radius 35. Subtracting a half turns a
            // position into the index of the pixel whose centre lies there. This holds only for
            // knobs without a panelRadius.
            const float c = (float) size / 2, r = ((float) size - 10) / 2;
            return image.getPixelAt (juce::roundToInt (c + r * std::sin (angle) - 0.5f),
                                     juce::roundToInt (c - r * std::cos (angle) - 0.5f));
        }

        // Declared before the look so that JUCE is initialised first and shut down last.
        juce::ScopedJuceInitialiser_GUI gui;
        BrakmoorLook look;
    };

    const juce::Colour track { 0xFFCFC5B6 };
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
}

TEST_F (Look, BipolarKnobsDrawTheirValueArcFromTheZeroPoint)
{
    // Angles are written around two pi, which is twelve o'clock. With JUCE's default range of 1.2
    // pi to 2.8 pi, +6 in -12 ... 12 ends at 2.4 pi, so half a radian past the top is accent and
    // half a radian before it is still track; -6 mirrors this.
    const int size = 80;
    struct Case { const char* what; Knob knob; float accentAt, trackAt; };
    const Case cases[] = {
        { "at 0: dot only", { -12, 12, 0 }, twoPi, twoPi + 0.5f },
        { "at +6: clockwise", { -12, 12, 6 }, twoPi + 0.5f, twoPi - 0.5f },
        { "at -6: counter-clockwise", { -12, 12, -6 }, twoPi - 0.5f, twoPi + 0.5f },
        { "unipolar: from the start", { 0, 100, 50 }, twoPi - 1.5f, twoPi + 0.5f } };
    for (auto& c : cases)
    {
        // Each case samples two points, since finding accent in the right place would not show
        // that the arc stops where it should. The tolerance of 30 allows for antialiasing at the
        // sampled pixel.
        const auto image = cell (size, size, knob (c.knob, size));
        EXPECT_LT (colourDistance (onArc (image, size, c.accentAt), Palette::accent), 30) << c.what;
        EXPECT_LT (colourDistance (onArc (image, size, c.trackAt), track), 30) << c.what;
    }

    // 0 ... 100 never shows the zero dot
    const auto atStart = cell (size, size, knob ({ 0, 100, 0 }, size));
    // The bipolar knob at 0 has an accent dot at this same point, so track colour here shows that
    // the dot depends on the range and not on the value being 0.
    EXPECT_LT (colourDistance (onArc (atStart, size, twoPi), track), 30);
}

TEST_F (Look, KnobsTooSmallForARadiusDrawNothing)
{
    // At size 16 the radius, size / 2 - 8, is zero, and 17 is the first size that leaves any. The
    // second case shows that an explicit panelRadius of 20 does not get round the limit.
    EXPECT_TRUE (isBlank (cell (16, 16, knob ({ 0, 100, 50 }, 16))));
    EXPECT_TRUE (isBlank (cell (16, 16, knob ({ 0, 100, 50, {}, 20 }, 16))));
    EXPECT_FALSE (isBlank (cell (17, 17, knob ({ 0, 100, 50 }, 17))));
}

TEST_F (Look, ArcsAreThinnerBelowRadiusEighteen)
{
    // radius = size / 2 - 8; sum the track's coverage across the arc at nine o'clock
    auto width = [&] (int radius)
    {
        // Turns the radius formula round: radius 17 needs size 50 and radius 18 needs 52. The
        // value is 0, so only the track is drawn at nine o'clock.
        const int size = 2 * radius + 16;
        const auto image = cell (size, size, knob ({ 0, 100, 0 }, size));
        const float arcRadius = (float) radius + 3, c = (float) size / 2;
        float coverage = 0;
        // Summed alpha across an opaque stroke equals its width in pixels, however it falls on the
        // grid. For radius 17 the centre is 25 and the arc crosses at x = 5, so the sum runs from
        // 1 to 7 and stops just short of the knob's edge at 8.
        for (int x = (int) (c - arcRadius - 4); x <= (int) (c - arcRadius + 2); ++x)
            coverage += image.getPixelAt (x, (int) c).getFloatAlpha();
        return coverage;
    };
    // The two sizes lie on either side of the threshold, and the tolerance is well below the 0.7
    // between the two widths.
    EXPECT_NEAR (width (17), 2.0f, 0.25f);
    EXPECT_NEAR (width (18), 2.7f, 0.25f);
}

TEST_F (Look, PedalKnobShowsTheFaceAndAPalePointer)
{
    // An assertion, because the pixel checks below mean nothing without the face image.
    ASSERT_TRUE (look.knobFace.isValid());
    EXPECT_EQ (look.knobFace.getWidth(), 84);
    EXPECT_EQ (look.knobFace.getHeight(), 89);

    // The panelRadius of 30 replaces the 42 that size 100 would give. The pointer is therefore
    // sampled 18 above the centre, at y = 32.
    const int size = 100, R = 30;
    const auto image = cell (size, size, knob ({ 0, 10, 5, {}, R }, size));
    // value 5 of 0 ... 10 points straight up
    const auto pointer = image.getPixelAt (size / 2, size / 2 - (int) (0.6f * R));
    EXPECT_LT (colourDistance (pointer, juce::Colour (0xFFFFE8BB)), 25) << pointer.toDisplayString (true);
    // The point (65, 65) is about 21 from the centre, inside the radius of 30 and well away from
    // the upright pointer.
    EXPECT_EQ (image.getPixelAt (size / 2 + R / 2, size / 2 + R / 2).getAlpha(), 255) << "the face is opaque";
    // the major tick at the top, between R + 4 and R + 10
    EXPECT_GT (image.getPixelAt (size / 2, size / 2 - R - 8).getAlpha(), 100);
}

TEST_F (Look, PedalLedsAreLitWhenTheStateDiffersFromActiveLow)
{
    // All four combinations are listed, with the expected result written out rather than computed,
    // so the test does not repeat the rule it checks.
    struct Case { bool on, activeLow, lit; };
    for (auto c : { Case { true, false, true }, Case { false, false, false }, Case { false, true, true }, Case { true, true, false } })
    {
        const auto image = cell (110, 60, toggle ({}, c.on, true, c.activeLow, false, 110, 60));
        const auto centre = image.getPixelAt (82, 30);
        // An unlit LED must leave its centre fully transparent, so that whatever lies behind it
        // shows through, rather than being painted in a dark colour.
        if (c.lit)
            EXPECT_LT (colourDistance (centre, juce::Colour (0xFFFFF8B5)), 30) << c.on << c.activeLow;
        else
            EXPECT_EQ (centre.getAlpha(), 0) << c.on << c.activeLow;
    }
    // the hover halo, and no text
    const auto halo = cell (110, 60, toggle ("Preamp", false, true, false, true, 110, 60));
    // The halo is very faint, with an alpha of 0x13, or 19 of 255. The toggle is given a text on
    // purpose: the empty pixel at x = 105 shows that it is not drawn beside the LED.
    EXPECT_LT (colourDistance (halo.getPixelAt (20, 30), juce::Colour (0x13FFE3B2)), 6);
    EXPECT_EQ (halo.getPixelAt (105, 30).getAlpha(), 0);
}

TEST_F (Look, SwitchesShowTheirStateInTrackAndThumb)
{
    const auto on = cell (160, 30, toggle ("Spectrum", true, false, false, false, 160, 30));
    const auto off = cell (160, 30, toggle ("Spectrum", false, false, false, false, 160, 30));
    // The thumb changes sides with the state: on, it is at x = 20 with the track showing at 4;
    // off, it is at 8 with the track at 24. The colours are compared exactly, so these points must
    // stay in flat areas away from the rounded edges.
    EXPECT_EQ (on.getPixelAt (4, 15), Palette::accent);
    EXPECT_EQ (on.getPixelAt (20, 15), Palette::background);
    EXPECT_EQ (off.getPixelAt (24, 15), Palette::line);
    EXPECT_EQ (off.getPixelAt (8, 15), Palette::muted);
}

TEST_F (Look, ButtonsAreBoxedByNameTextOrHover)
{
    const int w = 120, h = 32;
    const auto panelBrighter = Palette::panel.brighter (0.11f);
    // The first four rows are filled without hover or press, while Save is filled only during one
    // of them. The three Save rows differ in nothing but the flags, which isolates their effect.
    struct Case { const char* name; const char* text; bool selected, highlighted, down; juce::Colour fill; };
    const Case cases[] = {
        { "Align", "Auto align", false, false, false, Palette::panel },
        { "Back", "Back to mix", false, false, false, Palette::panel },
        { "Mode", "Mono", false, false, false, Palette::panel },
        { "Mode", "Mono", true, false, false, Palette::selectedFill },
        { "Save", "Save", false, true, false, panelBrighter },
        { "Save", "Save", false, false, true, Palette::line },
        { "Save", "Save", false, false, false, juce::Colours::transparentBlack } };
    for (auto& c : cases)
    {
        // The sample lies 4 in from the left edge at mid-height, clear of the centred text, so an
        // exact comparison sees only the fill.
        const auto image = cell (w, h, button (c.name, c.text, c.selected, c.highlighted, c.down, w, h));
        EXPECT_EQ (image.getPixelAt (4, h / 2), c.fill) << c.name << " " << c.text;
    }

    // page tabs: the bar under a selected tab in accent, under a hovered one in line
    const auto tab = cell (w, h, button ("PEDALS", "PEDALS", true, false, false, w, h));
    EXPECT_EQ (tab.getPixelAt (w / 2, h - 1), Palette::accent);
    // The helper passes the selected fill for this tab too, so a transparent pixel here shows that
    // tabs ignore it and mark the selection with the bar alone.
    EXPECT_EQ (tab.getPixelAt (4, h / 2).getAlpha(), 0);
    const auto hovered = cell (w, h, button ("STUDIO", "STUDIO", false, true, false, w, h));
    EXPECT_EQ (hovered.getPixelAt (w / 2, h - 1), Palette::line);
}

TEST_F (Look, GuitarArrowsAndStarsFollowTheirRules)
{
    const int s = 30;
    // The same arrow is drawn at rest, hovered and pressed. Hover and press must give the same
    // highlight colour, and the corner pixel must stay empty in the states checked.
    const auto arrow = cell (s, s, button ("Next guitar A", ">", false, false, false, s, s));
    const auto arrowHot = cell (s, s, button ("Next guitar A", ">", false, true, false, s, s));
    const auto arrowDown = cell (s, s, button ("Next guitar A", ">", false, false, true, s, s));
    EXPECT_EQ (arrow.getPixelAt (2, 2).getAlpha(), 0) << "no background";
    EXPECT_EQ (arrowDown.getPixelAt (2, 2).getAlpha(), 0) << "no background while pressed either";
    EXPECT_LT (colourDistance (opaque (strokeColour (arrow)), Palette::background), 6);
    EXPECT_LT (colourDistance (opaque (strokeColour (arrowHot)), juce::Colour (0xFFFFB28A)), 6);
    EXPECT_LT (colourDistance (opaque (strokeColour (arrowDown)), juce::Colour (0xFFFFB28A)), 6);
    // an ordinary "<" is drawn in ink
    EXPECT_LT (colourDistance (opaque (strokeColour (cell (s, s, button ("Previous", "<", false, false, false, s, s)))), Palette::ink), 6);

    // The two strings differ only in their last byte. They are wrapped as UTF-8 because a
    // juce::String made from a plain char pointer expects ASCII.
    const auto filled = cell (s, s, button ("Favourite preset", juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")), false, false, false, s, s));
    const auto outlined = cell (s, s, button ("Favourite preset", juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")), false, false, false, s, s));
    // The centre pixel tells the two apart: the filled star is solid there, while the outlined one
    // is empty and has only its ink stroke.
    EXPECT_EQ (filled.getPixelAt (s / 2, s / 2), Palette::accent);
    EXPECT_EQ (outlined.getPixelAt (s / 2, s / 2).getAlpha(), 0);
    EXPECT_LT (colourDistance (opaque (strokeColour (outlined)), Palette::ink), 6);

    // The dots are expected at x = 8, 15 and 22 on the middle row. The alpha limit of 150 leaves
    // room for antialiased edges.
    const auto dots = cell (s, s, button ("More options", "...", false, false, false, s, s));
    for (int dx : { -7, 0, 7 })
        EXPECT_GT (dots.getPixelAt (s / 2 + dx, s / 2).getAlpha(), 150) << dx;
}

TEST_F (Look, ComboBoxesDrawABoxOnlyWhenOrdinary)
{
    // Three points cover three parts: (120, 4) the fill, clear of the text; (80, 0) the top
    // border, with a loose tolerance for its blended edge; and (144, 14) the chevron.
    const auto ordinary = cell (160, 30, combo ("Microphone", "Dynamic 57", 160, 30));
    EXPECT_EQ (ordinary.getPixelAt (120, 4), juce::Colour (0xFFFAF7F0));
    EXPECT_LT (colourDistance (ordinary.getPixelAt (80, 0), Palette::line), 40);
    EXPECT_GT (ordinary.getPixelAt (144, 14).getAlpha(), 60) << "the chevron";
    // The look is called directly here, because the combo helper also paints the item's text and
    // the cell would then never be blank.
    EXPECT_TRUE (isBlank (cell (160, 30, [this] (juce::Graphics& g)
    {
        juce::ComboBox box ("Presets");
        look.drawComboBox (g, 160, 30, false, 0, 0, 160, 30, box);
    })));
}

TEST_F (Look, ReviewStripAtOneHundredAndOneTwentyFivePercent)
{
    struct Item { int w, h; Draw draw; };
    const juce::String star (juce::CharPointer_UTF8 ("\xe2\x98\x85")), hollow (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
    // The fifth item of the first row is the only one with light set, and the bounds check below
    // finds it by that position. Keep it there when adding or moving items.
    const std::vector<std::vector<Item>> rows {
        { { 80, 80, knob ({ 0, 100, 30 }, 80) }, { 80, 80, knob ({ -12, 12, -6 }, 80) }, { 80, 80, knob ({ -12, 12, 0 }, 80) },
          { 80, 80, knob ({ -12, 12, 6 }, 80) }, { 80, 80, knob ({ 0, 100, 70, true }, 80) },
          { 80, 80, knob ({ 0, 100, 70, {}, {}, false }, 80) }, { 50, 50, knob ({ 0, 100, 70 }, 50) },
          { 100, 100, knob ({ 0, 10, 3, {}, 32 }, 100) } },
        { { 150, 30, toggle ("Spectrum", true, false, false, false, 150, 30) },
          { 150, 30, toggle ("Dual guitars", false, false, false, true, 150, 30) },
          { 110, 60, toggle ({}, true, true, false, false, 110, 60) }, { 110, 60, toggle ({}, false, true, false, true, 110, 60) },
          { 110, 60, toggle ({}, false, true, true, false, 110, 60) } },
        { { 110, 34, button ("GUITAR", "GUITAR", true, false, false, 110, 34) },
          { 110, 34, button ("PEDALS", "PEDALS", false, true, false, 110, 34) },
          { 110, 34, button ("EFFECTS", "EFFECTS", false, false, false, 110, 34) },
          { 110, 34, button ("Align", "Auto align", false, false, false, 110, 34) },
          { 110, 34, button ("Mode", "Stereo", true, false, false, 110, 34) },
          { 90, 34, button ("Save", "Save", false, true, false, 90, 34) },
          { 90, 34, button ("Save", "Save", false, false, true, 90, 34) } },
        { { 34, 34, button ("Previous guitar A", "<", false, false, false, 34, 34) },
          { 34, 34, button ("Next guitar A", ">", false, true, false, 34, 34) },
          { 34, 34, button ("Previous EQ preset", "<", false, false, false, 34, 34) },
          { 34, 34, button ("More options", "...", false, false, false, 34, 34) },
          { 34, 34, button ("Favourite preset", star, false, false, false, 34, 34) },
          { 34, 34, button ("Favourite preset", hollow, false, false, false, 34, 34) },
          { 180, 32, combo ("Microphone", "Large condenser 87", 180, 32) },
          { 180, 32, combo ("Presets", "Studio A 5 GBS SJ200", 180, 32) },
          { 180, 32, combo ("Guitar A", "GBS Hummingbird", 180, 32) } } };

    // Nothing is drawn outside an item's own bounds, except the light knob's
    // soft shadow, which is meant to spill onto the panel below it.
    const int margin = 12;
    for (auto& row : rows)
        for (auto& item : row)
        {
            // The image is larger than the item by the margin on each side, and the origin moves
            // by the same amount. An 80 x 80 item gets a 104 x 104 image and may touch only pixels
            // 12 to 91 each way.
            const auto image = cell (item.w + 2 * margin, item.h + 2 * margin, [&] (juce::Graphics& g)
            {
                g.setOrigin (margin, margin);
                item.draw (g);
            });
            // Compares addresses, which works because both loops take references into rows;
            // iterating over copies would make this false for every item.
            const bool lightKnob = &item == &rows[0][4];
            int outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (! juce::Rectangle<int> (margin, margin, item.w, item.h).contains (x, y) && image.getPixelAt (x, y).getAlpha() > 0)
                        ++outside;
            // The light knob has to spill, not merely be allowed to, so the exception cannot
            // outlive the shadow.
            if (lightKnob)
                EXPECT_GT (outside, 0);
            else
                EXPECT_EQ (outside, 0) << "item " << item.w << " x " << item.h;
        }

    for (float scale : { 1.0f, 1.25f })
    {
        // Sized by hand to hold the rows with their gaps: the widest row ends at x = 834 and the
        // last one at y = 280. Larger or additional items need these raised, or they are cut off.
        const int width = 860, height = 330;
        const auto image = cell (width, height, [&] (juce::Graphics& g)
        {
            // the pedal board's dark panel behind the guitar arrows and LEDs, paper elsewhere
            g.fillAll (Palette::background);
            float y = 10;
            for (auto& row : rows)
            {
                float x = 10, rowHeight = 0;
                for (auto& item : row)
                {
                    const juce::Rectangle<float> place (x, y, (float) item.w, (float) item.h);
                    // The pedal LEDs are recognised by their size alone, so any other item of 110
                    // x 60 would also get the dark backing.
                    g.setColour (item.w == 110 && item.h == 60 ? juce::Colour (0xFF3A2E26) : Palette::panel.darker (0.02f));
                    g.fillRect (place);
                    // Picks out the two guitar arrows: in the row that starts with a 34 wide item
                    // they sit at x = 10 and 54, while the third button, at 98, is already past
                    // the limit.
                    if (item.w == 34 && row[0].w == 34 && x < 90)
                    {
                        g.setColour (juce::Colour (0xFF3A2E26));
                        g.fillRect (place);
                    }
                    // Restores the origin at the end of each pass. Without it the offsets would
                    // add up and every later item would land too far out.
                    juce::Graphics::ScopedSaveState save (g);
                    g.setOrigin (place.getPosition().toInt());
                    item.draw (g);
                    x += (float) item.w + 10;
                    rowHeight = juce::jmax (rowHeight, (float) item.h);
                }
                // The tallest item sets the step: the first row's 100 high knob moves y from 10 to
                // 124.
                y += rowHeight + 14;
            }
        }, scale);
        // Nothing is asserted about the strip; it is saved under one name per scale for someone to
        // look at.
        saveReview (image, scale == 1.0f ? "look-strip" : "look-strip-125");
    }
}
