// renderContactSheet: every artwork file scaled down with the places the
// editor cuts from it outlined, plus the pages put together the way the
// editor paints them, so a reviewer sees both the sources and the result.

#include "ContactSheet.h"
#include "artwork/ArtworkCommon.h"
#include "views/ArtLayout.h"

#include <cmath>
#include <map>

namespace corvantis
{

namespace
{
    using juce::Colour;
    using juce::Image;
    using P = juce::Point<float>;
    using R = juce::Rectangle<float>;

    const Colour ink (0xFF24231F), background (0xFFF5F0E7), mark (0xFFFF3B6B), mark2 (0xFF2BD6FF);

    // The loaded artwork by file name. Looking up a file that did not load gives an invalid image,
    // so callers test isValid() where they need its size or pixels.
    struct Sources
    {
        std::map<juce::String, Image> images;
        const Image& operator[] (const juce::String& name) const
        {
            // Static, because the function returns a reference that must outlive the call.
            static const Image none;
            auto it = images.find (name);
            return it == images.end() ? none : it->second;
        }
    };

    // The guitar picture the editor cuts for a picture index.
    Image guitarPicture (const Sources& src, int index)
    {
        if (index < 0 || index > 14)
            return {};
        // A cell number counts through the sheets three rows at a time: cell 7 is sheet 2, row 1.
        const auto n = ArtLayout::pictureCells[(size_t) index];
        const auto& sheet = ArtLayout::guitarSheets[(size_t) n / 3];
        const auto& image = src[sheet.file];
        if (! image.isValid())
            return {};
        // Row r runs from b[r] to b[r + 1]. Picture 9 has its own boundary between the second and
        // third rows, in place of the sheet's y2.
        int b[] = { 0, sheet.y1, index == 9 ? ArtLayout::sj200RowStart : sheet.y2, image.getHeight() };
        const auto row = n % 3;
        return image.getClippedImage ({ 0, b[row], image.getWidth(), b[row + 1] - b[row] });
    }

    void drawArtwork (juce::Graphics& g, const Image& image)
    {
        // The fixed mapping from artwork pixels to the window: source rows 66 to 923 fill window
        // rows 45 to 625, at a scale of about 0.677 both ways. Artwork point (768, 494.5) lands on
        // (520, 335). The clips in the functions below rely on these numbers.
        g.drawImage (image, 0, 45, 1040, 580, 0, 66, 1536, 857);
    }

    void feltBackground (juce::Graphics& g, const Sources& src)
    {
        g.fillAll (background);
        juce::Graphics::ScopedSaveState s (g);
        // Only rows 96 to 625 take the felt; the strips above and below keep the plain background.
        // The artwork is still placed from row 45, so it stays in register with the other artwork.
        g.reduceClipRegion (0, 96, 1040, 529);
        drawArtwork (g, src["felt.png"]);
        g.setColour (Colour (0x152D1A0B));
        g.fillRect (0, 96, 1040, 529);
        // The shade is dark at both edges and clear between: it fades out by about row 120 (4.5 %
        // of 529) and returns from about row 593 (94 %).
        juce::ColourGradient shade (Colour (0x650E0905), 0, 96, Colour (0x480E0905), 0, 625, false);
        shade.addColour (0.045, Colour (0x00000000));
        shade.addColour (0.94, Colour (0x00000000));
        g.setGradientFill (shade);
        g.fillRect (0, 96, 1040, 529);
    }

    // Draws sprite s of sunset.png, with its soft shadow, at its target in the window.
    void enclosure (juce::Graphics& g, const Sources& src, int s)
    {
        const auto r = ArtLayout::spriteTargets[(size_t) s];
        juce::Graphics::ScopedSaveState state (g);
        // Fourteen nested rectangles, each a pixel further in and slightly more opaque, add up to
        // a shadow that darkens inwards. The outermost reaches 5 pixels past the left edge, 9 past
        // the right and 17 below, so the shadow falls down and to the right.
        for (int e = 0; e < 14; ++e)
        {
            g.setColour (Colour (0xFF080503).withAlpha (0.012f + 0.0065f * (float) e));
            g.fillRoundedRectangle (r.getX() - 5 + (float) e, r.getY() + 2 + (float) e, r.getWidth() + 14 - 2.0f * (float) e,
                                    r.getHeight() + 15 - 2.0f * (float) e, 40.0f - (float) e);
        }
        // Images are drawn with the opacity of the current colour, so without this reset the
        // sprite would be as faint as the last shadow step.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto sx = ArtLayout::spriteColumns[(size_t) s];
        const auto sw = ArtLayout::spriteWidth (s);
        const auto targets = ArtLayout::sliceTargets (s);
        // Three bands of one sprite column, each with its own source row, height and target, so
        // the bands can be stretched by different amounts.
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& t = targets[k];
            g.drawImage (src["sunset.png"], juce::roundToInt (t.getX()), juce::roundToInt (t.getY()), juce::roundToInt (t.getWidth()),
                         juce::roundToInt (t.getHeight()), sx, ArtLayout::slices[k].row, sw, ArtLayout::slices[k].height);
        }
    }

    // Copies a footswitch and its LED out of the board artwork. In window coordinates a is the
    // LED's x in the source, the switch sits 44 to its left at y 556, and (b, c) is where the
    // switch centre goes.
    void footswitchCopy (juce::Graphics& g, const Sources& src, float a, float b, float c)
    {
        const auto d = a - 44;
        juce::Graphics::ScopedSaveState state (g);
        // For (216, 915, 513) the switch centre (172, 556) moves by (743, -43) to (915, 513) and
        // the LED to (959, 513), which is where guitarPage puts the glow. Everything below is
        // written in source coordinates.
        g.addTransform (juce::AffineTransform::translation (b - d, c - 556));
        // Nine discs from large to small build up the shadow, centred 3 pixels below the switch.
        for (int k = 9; k >= 1; --k)
        {
            g.setColour (Colour (0x20000000));
            g.fillEllipse (d - 29 - (float) k, 530 - (float) k, 58 + 2.0f * (float) k, 58 + 2.0f * (float) k);
        }
        // The whole board is drawn below, so this clip is what limits the copy to the switch
        // (radius 30) and the LED (radius 8).
        juce::Path clip;
        clip.addEllipse (d - 30, 526, 60, 60);
        clip.addEllipse (a - 8, 548, 16, 16);
        g.reduceClipRegion (clip);
        // Back to full opacity after the translucent shadow colour.
        g.setOpacity (1.0f);
        drawArtwork (g, src["analog.png"]);
    }

    void ledGlow (juce::Graphics& g, P centre)
    {
        // A radial gradient of radius 18. The stop at 0.44 lies about 8 pixels out, the LED radius
        // used in footswitchCopy, so the glow is strong over the lens and thin around it.
        juce::ColourGradient glow (Colour (0xFFFFF8B5), centre.x, centre.y, Colour (0x00FF7413), centre.x + 18, centre.y, true);
        glow.addColour (0.22, Colour (0xFFFFDD64));
        glow.addColour (0.36, Colour (0xEAFF8E12));
        glow.addColour (0.44, Colour (0x63FF7710));
        g.setGradientFill (glow);
        g.fillEllipse (centre.x - 18, centre.y - 18, 36, 36);
        g.setColour (Colour (0xFFFFFDDF));
        // A small highlight, up and left of the centre.
        g.fillEllipse (centre.x - 2.7f, centre.y - 3, 3, 3);
    }

    // Draws a knob around c: scale ticks, shadow, face and pointer. position runs from 0 to 1.
    void pedalKnob (juce::Graphics& g, const Image& face, P c, float radius, float position)
    {
        // Angles count clockwise from straight up, hence x + sin and y - cos below. The travel is
        // 270 degrees, from -135 to +135.
        const auto start = juce::MathConstants<float>::pi * -0.75f, end = -start;
        // 21 ticks 13.5 degrees apart; each fifth, starting with the first, is longer and thicker.
        for (int i = 0; i <= 20; ++i)
        {
            const auto a = start + (float) i * (end - start) / 20.0f;
            const auto major = i % 5 == 0;
            const auto r1 = radius + (major ? 10.0f : 7.0f);
            g.setColour (Colour (0xDA211814));
            g.drawLine (c.x + (radius + 4) * std::sin (a), c.y - (radius + 4) * std::cos (a), c.x + r1 * std::sin (a), c.y - r1 * std::cos (a),
                        major ? 1.7f : 1.1f);
        }
        for (int k = 8; k >= 1; --k)
        {
            g.setColour (Colour (0x14000000));
            g.fillEllipse (c.x + 2 - radius - (float) k, c.y + 6 - radius - (float) k, 2 * (radius + (float) k), 2 * (radius + (float) k));
        }
        {
            juce::Graphics::ScopedSaveState s (g);
            juce::Path clip;
            clip.addEllipse (c.x - radius, c.y - radius, 2 * radius, 2 * radius);
            // The face is a rectangular cut, so its corners have to be clipped away.
            g.reduceClipRegion (clip);
            g.setOpacity (1.0f);
            g.drawImage (face, R (c.x - radius, c.y - radius, 2 * radius, 2 * radius));
        }
        // Position 0.5 points straight up; 0.62 gives -135 + 0.62 * 270 = 32.4 degrees.
        const auto angle = start + position * (end - start);
        juce::Path pointer;
        // Built around the origin and pointing up, from 0.91 to 0.36 of the radius, so that
        // rotation turns it about the knob's centre. The rotation must come before the move to c.
        pointer.addRoundedRectangle (-0.055f * radius, -0.91f * radius, 0.11f * radius, 0.55f * radius, 0.05f * radius);
        g.setColour (Colour (0x940E0906));
        // The pointer's shadow is offset after the rotation, so it falls the same way at each knob
        // position.
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (c + P (0.5f, 0.8f)));
        g.setColour (Colour (0xFFFFE8BB));
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (c));
    }

    // An invalid image when the board is missing, so that nothing is cut from it.
    Image knobFaceOf (const Sources& src)
    {
        const auto& board = src["analog.png"];
        return board.isValid() ? board.getClippedImage (ArtLayout::knobFace) : Image();
    }

    // Draws the picture for key in a 646 x 210 box whose top is 14 below y; an unknown key or a
    // missing sheet draws nothing.
    void guitar (juce::Graphics& g, const Sources& src, int key, float y)
    {
        const auto image = guitarPicture (src, key);
        if (! image.isValid())
            return;
        const auto mirrored = ArtLayout::pictureMirrored (key);
        // The flip sends v to 2y + 238 - v, so the box from y + 14 to y + 224 maps onto itself and
        // only its content turns upside down.
        juce::Graphics::ScopedSaveState s (g);
        if (mirrored)
            g.addTransform (juce::AffineTransform::scale (1, -1).translated (0, 2 * y + 238));
        // Seven faint silhouettes, made by filling the picture's alpha with the colour. The
        // vertical offset changes sign for a mirrored picture, because the flip would otherwise
        // send the shadow upwards.
        for (int j = 1; j <= 7; ++j)
        {
            g.setColour (Colour (0x24080504));
            g.drawImage (image, 75 + j, juce::roundToInt (y) + 14 + (mirrored ? -2 * j : 2 * j), 646, 210, 0, 0, image.getWidth(), image.getHeight(), true);
        }
        // An opaque colour, for its opacity only: the picture below keeps its own colours.
        g.setColour (ink);
        g.drawImage (image, 75, juce::roundToInt (y) + 14, 646, 210, 0, 0, image.getWidth(), image.getHeight(), false);
    }

    // Puts the guitar page together, back to front. With dual off, keyB is not read, so callers
    // may pass -1.
    Image guitarPage (const Sources& src, bool dual, int keyA, int keyB)
    {
        Image page (Image::RGB, 1040, 694, true, juce::SoftwareImageType());
        juce::Graphics g (page);
        feltBackground (g, src);
        guitar (g, src, keyA, dual ? 101.0f : 196.0f);
        if (dual)
            guitar (g, src, keyB, 357.0f);
        // A translucent pill: the corner radius is half the height.
        auto plate = [&] (R r)
        {
            g.setColour (Colour (0xB4151210));
            g.fillRoundedRectangle (r, r.getHeight() / 2);
            g.setColour (background.withAlpha (0.24f));
            g.drawRoundedRectangle (r, r.getHeight() / 2, 1.0f);
        };
        if (dual)
        {
            plate ({ 399, 275, 357, 37 });
            plate ({ 399, 531, 357, 37 });
        }
        else
            plate ({ 232, 447, 332, 45 });

        enclosure (g, src, 0);
        // The board's first footswitch, moved onto this page's enclosure; the glow then goes over
        // the copied LED.
        footswitchCopy (g, src, 216, 915, 513);
        ledGlow (g, { 959, 513 });
        const auto face = knobFaceOf (src);
        // The knob sits in the middle of the slider's box and the value field at its foot. For {
        // 850, 147, 130, 99 } the centre is (915, 196.5) and the field starts at (876, 225).
        auto mixKnob = [&] (R slider)
        {
            pedalKnob (g, face, slider.reduced (5).getCentre(), 28, 0.62f);
            g.setColour (Colour (0xFF302A23));
            g.fillRoundedRectangle (slider.getCentreX() - 39, slider.getBottom() - 21, 78, 22, 6);
        };
        if (dual)
        {
            mixKnob ({ 850, 147, 130, 99 });
            mixKnob ({ 850, 279, 130, 99 });
        }
        else
            mixKnob ({ 850, 162, 130, 99 });
        return page;
    }

    // Puts the pedals page together. gr is the gain reduction that the meter needle shows, on a
    // scale of 0 to 24.
    Image pedalsPage (const Sources& src, float gr)
    {
        Image page (Image::RGB, 1040, 694, true, juce::SoftwareImageType());
        juce::Graphics g (page);
        feltBackground (g, src);
        const auto& board = src["analog.png"];
        {
            // The jacks come before the enclosures, which therefore cover them where they overlap.
            // The clip is given in window coordinates.
            juce::Graphics::ScopedSaveState s (g);
            g.reduceClipRegion (ArtLayout::jackClip());
            drawArtwork (g, board);
        }
        // Sprite 0 belongs to the guitar page.
        for (int s = 1; s <= 3; ++s)
            enclosure (g, src, s);
        // Here the target x equals the source x (216 - 44 = 172, and so on), so the copies move
        // only vertically, by 533 - 556 = -23, and each LED stays at its own x.
        footswitchCopy (g, src, 216, 172, 533);
        footswitchCopy (g, src, 562, 518, 533);
        footswitchCopy (g, src, 913, 869, 533);
        for (auto x : { 216.0f, 562.0f, 913.0f })
            ledGlow (g, { x, 533 });

        g.setColour (ink);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        const char* names[] = { "Preamp", "Compressor", "Doubler" };
        const float x0[] = { 54, 366, 742 };
        for (int p = 0; p < 3; ++p)
            g.drawText (names[p], R (x0[p] + 21, 155, 204, 20), juce::Justification::centredLeft);

        const auto face = knobFaceOf (src);
        for (size_t p = 0; p < 3; ++p)
        {
            // The middle pedal has two rows of three knobs, the others two rows of two.
            const int perRow = p == 1 ? 3 : 2;
            for (int k = 0; k < 2 * perRow; ++k)
            {
                const auto ax = ArtLayout::knobColumns[p][(size_t) (k % perRow)], ay = ArtLayout::knobRows[p][(size_t) (k / perRow)];
                // Artwork to window, as in drawArtwork: the 0.33 is what remains of its offsets,
                // 45 - 66 * 580 / 857. x is the left edge of a 90 wide box around the knob; y is
                // the converted row, and the knob's centre lies 10 below it.
                const auto x = (float) juce::roundToInt (ax * 1040.0f / 1536.0f) - 45, y = (float) juce::roundToInt (ay * 580.0f / 857.0f + 0.33f);
                // The positions only vary the picture: 0.2 for the first knob, 0.8 for the sixth.
                pedalKnob (g, face, { x + 45, y + 10 }, p == 1 ? 25.0f : 28.0f, 0.2f + 0.12f * (float) k);
                g.setColour (ink);
                g.setFont (juce::Font (15.0f, juce::Font::bold));
                g.drawText ("Knob", R (x, y + 39, 90, 20), juce::Justification::centred);
            }
        }

        // the gain-reduction meter
        juce::Graphics::ScopedSaveState s (g);
        // From here to the end coordinates are artwork pixels. The transform has to precede the
        // clip, whose path is in those pixels too, and it lets the board be drawn at (0, 0) with
        // its meter in the right place.
        g.addTransform (ArtLayout::meterToWindow());
        g.reduceClipRegion (ArtLayout::meterWindow());
        g.drawImageAt (board, 0, 0);
        g.setColour (ink);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        // Seven numbers, 0 to 24 in steps of 4, evenly spaced in the fraction passed to
        // meterNumber().
        for (int i = 0; i <= 6; ++i)
        {
            const auto q = ArtLayout::meterNumber ((float) i / 6.0f);
            g.drawText (juce::String (i * 4), R ((float) juce::roundToInt (q.x) - 15, (float) juce::roundToInt (q.y) - 11, 30, 19), juce::Justification::centred);
        }
        g.setFont (juce::Font (17.0f, juce::Font::bold));
        g.drawText ("GR", R (678, 638, 40, 22), juce::Justification::centredLeft);
        // A gr of 7 gives 0.29 of the scale; values outside 0 to 24 stop at the ends.
        const auto tip = ArtLayout::meterTip (juce::jlimit (0.0f, 1.0f, gr / 24.0f));
        // The needle's shadow goes first, shifted by 4 and 3 pixels at the tip.
        g.setColour (Colour (0x54241409));
        g.drawLine (769, 670, tip.x + 4, tip.y + 3, 4);
        g.setColour (Colour (0xFF29160E));
        g.drawLine (765, 669, tip.x, tip.y, 3);
        return page;
    }

    // The studio scene, as the scene paints it, with two microphones.
    Image studioScene (const Sources& src, int space, int guitarKey, int mic1, int mic2)
    {
        Image scene (Image::RGB, 1004, 273, true, juce::SoftwareImageType());
        juce::Graphics g (scene);
        // Sheet and row for each space: space 4 is row 2 of interiors.png, space 5 row 0 of
        // stages.png. The index is not checked, so space must lie in 0 to 7.
        const int sheetOf[] = { 0, 0, 1, 1, 0, 2, 2, 2 }, rowOf[] = { 0, 1, 0, 1, 2, 0, 1, 2 };
        const char* sheets[] = { "interiors.png", "sessions.png", "stages.png" };
        const auto& room = src[sheets[sheetOf[space]]];
        if (room.isValid())
        {
            // sessions.png has two rows, the others three.
            const auto rows = sheetOf[space] == 1 ? 2 : 3;
            const auto rowHeight = room.getHeight() / rows;
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // Three pixels are left off at the top and bottom of the row, which keeps the
            // neighbouring row from bleeding in when the picture is scaled.
            g.drawImage (room, 0, 0, 1004, 273, 0, rowOf[space] * rowHeight + 3, room.getWidth(), rowHeight - 6);
        }
        // Nearly clear down to row 145, then darker towards the floor; fillAll() without a colour
        // uses the gradient just set.
        juce::ColourGradient shade (Colour (0x12111519), 0, 145, Colour (0xB5101114), 0, 277, false);
        g.setGradientFill (shade);
        g.fillAll();
        const auto picture = guitarPicture (src, guitarKey);
        if (picture.isValid())
        {
            // The flip about row 136 maps the picture's rows 34 to 238 onto themselves.
            juce::Graphics::ScopedSaveState s (g);
            if (ArtLayout::pictureMirrored (guitarKey))
                g.addTransform (juce::AffineTransform::scale (1, -1).translated (0, 272));
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawImage (picture, 204, 44, 632, 204, 0, 0, picture.getWidth(), picture.getHeight(), true);
            g.setColour (juce::Colours::black);
            g.drawImage (picture, 198, 34, 632, 204, 0, 0, picture.getWidth(), picture.getHeight(), false);
        }
        const auto& caps = src["capsules.png"];
        const Colour accents[] = { Colour (0xFFFFAC82), Colour (0xFF99DFC6) };
        const int models[] = { mic1, mic2 };
        const P centres[] = { { 402, 111.25f }, { 442 + 60, 140 } };
        // Stands and cables get a loop of their own ahead of the capsules, so that neither
        // microphone's stand covers the other's capsule.
        for (int m = 0; m < 2; ++m)
        {
            const auto c = centres[m];
            // The first stand is 98 pixels to the left of its capsule and the second 98 to the
            // right; an arm joins the top of the stand to the capsule.
            const auto sx = m == 0 ? c.x - 98 : c.x + 98, sy = c.y + 38;
            g.setColour (Colour (0xFF0A0909));
            // Stand and cable end at rows 284 and 290, past the picture's 273, so they run out of
            // view instead of stopping short.
            g.drawLine (sx, 284, sx, sy, 8);
            g.drawLine (sx, sy, c.x, c.y + 23, 7);
            g.setColour (Colour (0xFF262626));
            // A thinner, lighter line over the wide dark one gives the tube its sheen.
            g.drawLine (sx, 284, sx, sy, 3);
            g.drawLine (sx, sy, c.x, c.y + 23, 3);
            g.setColour (Colour (0xFF19191A));
            g.fillEllipse (sx - 8, sy - 8, 16, 16);
            juce::Path cable;
            cable.startNewSubPath (c.x, c.y + 44);
            cable.cubicTo (c.x, c.y + 105, sx - 12, sy + 10, sx, 290);
            g.setColour (Colour (0xFF101011));
            g.strokePath (cable, juce::PathStrokeType (2));
        }
        for (int m = 0; m < 2; ++m)
        {
            // Models count from 1. With a model below 1 or without the sheet, the capsule is
            // skipped but its stand remains.
            const auto k = models[m];
            if (! caps.isValid() || k < 1)
                continue;
            const auto cw = caps.getWidth() / 4, ch = caps.getHeight() / 2;
            // Models 5 to 7 are drawn smaller than the others, 96 pixels instead of 116.
            const auto e = (k >= 5 && k <= 7) ? 96.0f : 116.0f, half = e / 2;
            // Four columns by two rows, trimmed by 3 pixels at the sides and 4 at the top and
            // bottom. Model 6 is column 1, row 1.
            const juce::Rectangle<int> cell (((k - 1) % 4) * cw + 3, ((k - 1) / 4) * ch + 4, cw - 6, ch - 8);
            const auto c = centres[m];
            for (int i = 1; i <= 4; ++i)
            {
                g.setColour (Colour (0x39000000));
                g.drawImage (caps, juce::roundToInt (c.x + (float) i - half), juce::roundToInt (c.y + 2.0f * (float) i - half), (int) e, (int) e,
                             cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), true);
            }
            // The shadow colour was translucent; the capsule needs full opacity.
            g.setOpacity (1.0f);
            g.drawImage (caps, juce::roundToInt (c.x - half), juce::roundToInt (c.y - half), (int) e, (int) e, cell.getX(), cell.getY(),
                         cell.getWidth(), cell.getHeight());
            // Half the width of the collar under the capsule, chosen by model.
            const auto w = k <= 2 ? 17.0f : (k == 8 ? 19.0f : 10.0f);
            g.setColour (Colour (0xFF171619));
            g.fillRoundedRectangle (c.x - w, c.y + 19, 2 * w, 9, 2);
            // The accent follows the microphone's slot, not its model.
            g.setColour (accents[m]);
            g.fillRect (c.x - w, c.y + 21, 2 * w, 2.0f);
        }
        return scene;
    }

    //==============================================================================
    // Thumbnails with the layout the editor relies on drawn over them.
    void outline (juce::Graphics& g, const juce::Path& p, const juce::AffineTransform& t, Colour c, float w = 2.0f)
    {
        // The transform moves the path's points before they are stroked, so w is in sheet pixels
        // however far the image is scaled down.
        g.setColour (c);
        g.strokePath (p, juce::PathStrokeType (w), t);
    }

    // Draws one file with its caption, scaled to fit area, and outlines its cuts. A missing file
    // still gets its caption.
    void thumbnail (juce::Graphics& g, const Sources& src, const juce::String& name, R area)
    {
        const auto& image = src[name];
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        // removeFromTop() also shortens area, so what follows fits the image into the space below
        // the caption.
        g.drawText (name + (image.isValid() ? "  " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) : "  (missing)"),
                    area.removeFromTop (24), juce::Justification::centredLeft);
        if (! image.isValid())
            return;
        // The smaller ratio keeps the proportions: 1536 x 1024 in a space of 505 x 596 is scaled
        // by 0.329, to about 505 x 337.
        const auto k = juce::jmin (area.getWidth() / (float) image.getWidth(), area.getHeight() / (float) image.getHeight());
        const R placed (area.getX(), area.getY(), (float) image.getWidth() * k, (float) image.getHeight() * k);
        // A grey ground shows where the image is transparent.
        g.setColour (Colour (0xFF4A4A44));
        g.fillRect (placed);
        g.drawImage (image, placed);
        // Maps image pixels to the sheet, so the cuts below can be given in the files' own
        // coordinates.
        const auto t = juce::AffineTransform::scale (k).translated (placed.getPosition());
        auto line = [&] (float x0, float y0, float x1, float y1, Colour c)
        {
            juce::Path p;
            p.startNewSubPath (x0, y0);
            p.lineTo (x1, y1);
            outline (g, p, t, c);
        };

        for (const auto& sheet : ArtLayout::guitarSheets)
            if (name == sheet.file)
            {
                line (0, (float) sheet.y1, (float) image.getWidth(), (float) sheet.y1, mark);
                line (0, (float) sheet.y2, (float) image.getWidth(), (float) sheet.y2, mark);
                // The boundary that guitarPicture uses for picture 9 instead of y2, in the second
                // colour to tell them apart.
                if (name == "gibs.png")
                    line (0, (float) ArtLayout::sj200RowStart, (float) image.getWidth(), (float) ArtLayout::sj200RowStart, mark2);
            }
        if (name == "felt.png" || name == "analog.png")
        {
            juce::Path r;
            r.addRectangle (ArtLayout::artworkSource);
            outline (g, r, t, mark2);
        }
        if (name == "analog.png")
        {
            juce::Path face;
            face.addRectangle (ArtLayout::knobFace.toFloat());
            outline (g, face, t, mark);
            // Footswitches, LEDs and jacks are laid out in window coordinates, so they pass
            // through the artwork mapping first. The knob face and the meter window are already in
            // artwork pixels and take t alone.
            const auto toArt = ArtLayout::windowToArtwork().followedBy (t);
            for (size_t i = 0; i < 3; ++i)
            {
                juce::Path c;
                const auto f = ArtLayout::footswitches[i];
                // The same radii as the clip in footswitchCopy, 30 and 8; a change there has to be
                // made here too.
                c.addEllipse (f.x - 30, f.y - 30, 60, 60);
                c.addEllipse (ArtLayout::ledX[i] - 8, f.y - 8, 16, 16);
                outline (g, c, toArt, mark);
            }
            outline (g, ArtLayout::jackClip(), toArt, mark2, 1.5f);
            outline (g, ArtLayout::meterWindow(), t, mark);
        }
        // Three bands for each of the four sprites, the middle one in the second colour so that
        // the seams can be seen.
        if (name == "sunset.png")
            for (int s = 0; s < 4; ++s)
                for (size_t k2 = 0; k2 < 3; ++k2)
                {
                    juce::Path r;
                    r.addRectangle ((float) ArtLayout::spriteColumns[(size_t) s], (float) ArtLayout::slices[k2].row,
                                    (float) ArtLayout::spriteWidth (s), (float) ArtLayout::slices[k2].height);
                    outline (g, r, t, k2 == 1 ? mark2 : mark, 1.5f);
                }
        if (name == "capsules.png")
            for (int c = 0; c < 8; ++c)
            {
                // The same grid and trim as the capsule cells in studioScene; the two must be kept
                // in step.
                const auto cw = (float) image.getWidth() / 4, ch = (float) image.getHeight() / 2;
                juce::Path r;
                r.addRectangle ((float) (c % 4) * cw + 3, (float) (c / 4) * ch + 4, cw - 6, ch - 8);
                outline (g, r, t, mark, 1.5f);
            }
        if (name == "interiors.png" || name == "sessions.png" || name == "stages.png")
        {
            const auto rows = name == "sessions.png" ? 2 : 3;
            // The same rows and 3 pixel trim as the room pictures in studioScene.
            const auto rh = image.getHeight() / rows;
            for (int r = 0; r < rows; ++r)
            {
                juce::Path box;
                box.addRectangle (0.0f, (float) (r * rh + 3), (float) image.getWidth(), (float) (rh - 6));
                outline (g, box, t, mark, 1.5f);
            }
        }
    }
}

namespace AssetGen
{
    // Loads the artwork, draws the assembled pages and scenes above the thumbnails, and writes the
    // sheet as a PNG. False, with error set, when no artwork loads or the file cannot be written.
    bool renderContactSheet (const juce::File& plainDir, const juce::File& outFile, juce::String& error)
    {
        // The order fills the thumbnail grid from left to right, row by row; the loop over it
        // below counts to 12.
        const char* names[] = { "wt.png", "mart.png", "cut.png", "gibs.png", "taylor.png", "felt.png",
                                "analog.png", "sunset.png", "capsules.png", "interiors.png", "sessions.png", "stages.png" };
        Sources src;
        for (auto* n : names)
        {
            // A file that does not load is left out of the map, so its places stay empty and its
            // thumbnail says that it is missing.
            auto image = juce::ImageFileFormat::loadFrom (plainDir.getChildFile (n));
            if (image.isValid())
                src.images[n] = image;
        }
        if (src.images.empty())
        {
            error = "no artwork in " + plainDir.getFullPathName();
            return false;
        }

        // The size follows the grid: the last column ends at 20 + 3 * 525 + 505 = 2100 and the
        // last row at 1350 + 2 * 640 + 620 = 3250.
        const int width = 2120;
        Image sheet (Image::RGB, width, 3300, true, juce::SoftwareImageType());
        juce::Graphics g (sheet);
        g.fillAll (Colour (0xFF2B2B28));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        g.drawText ("Pages as the editor paints the artwork (widgets left out)", R (20, 6, 1200, 30), juce::Justification::centredLeft);

        g.drawImageAt (pedalsPage (src, 7.0f), 20, 40);
        g.drawImageAt (guitarPage (src, true, 12, 6), 1070, 40);
        {
            // The single-guitar pages are shown at half size, 520 x 347.
            auto single = guitarPage (src, false, 9, -1);
            g.drawImage (single, R (20, 750, 520, 347));
            auto single2 = guitarPage (src, false, 4, -1);
            g.drawImage (single2, R (550, 750, 520, 347));
        }
        // all eight rooms with a guitar and two microphones each
        for (int sp = 0; sp < 8; ++sp)
        {
            // The formulas vary the pictures: the guitars are 3, 8, 13, 6, 11, 4, 9 and 14, the
            // first microphone runs through models 1 to 8, and the second is never the same model
            // as the first.
            const auto scene = studioScene (src, sp, 3 + (sp * 5) % 12, 1 + sp, 1 + (sp + 3) % 8);
            // Two columns of half-size scenes. The fourth row ends at 750 + 3 * 140 + 136.5 =
            // 1306.5, just above the next heading at 1312.
            const auto x = 1080.0f + (float) (sp % 2) * 510.0f, y = 750.0f + (float) (sp / 2) * 140.0f;
            g.drawImage (scene, R (x, y, 502, 136.5f));
        }

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        g.drawText ("The files, with the places the editor cuts from them", R (20, 1312, 1200, 30), juce::Justification::centredLeft);
        for (int i = 0; i < 12; ++i)
        {
            const auto col = i % 4, row = i / 4;
            thumbnail (g, src, names[i], R (20.0f + (float) col * 525.0f, 1350.0f + (float) row * 640.0f, 505, 620));
        }

        juce::MemoryBlock png;
        // The PNG is encoded in memory first, so a failed encoding leaves an existing file alone.
        if (! Art::encodePng (sheet, png) || ! outFile.replaceWithData (png.getData(), png.getSize()))
        {
            error = "cannot write " + outFile.getFullPathName();
            return false;
        }
        return true;
    }
}

} // namespace corvantis
