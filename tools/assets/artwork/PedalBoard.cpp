/*
 * Paints the pedal board pictures procedurally: a woven-looking felt on its own, and the same felt
 * with cables, pedals, switches, knobs and a meter face laid over it. Both pictures start from
 * felt(), so with one recipe they agree pixel for pixel until the board adds its tint. renderBoard
 * paints from back to front, first in window coordinates under the windowToArtwork() transform,
 * then in artwork pixels once that transform is gone. Positions come from ArtLayout, while colours
 * and strengths come from recipe sections with fallbacks here.
 */
#include "PedalBoard.h"
#include "ArtworkCommon.h"
#include "Enclosure.h"
#include "Hardware.h"

#include "views/ArtLayout.h"

#include <cmath>

namespace corvantis
{

namespace
{
    using juce::Colour;
    using P = juce::Point<float>;

    // The editor darkens the felt with this before it draws the pedals; parts of
    // the board picture that show beside the felt carry the same tint.
    const Colour feltTint (0x152D1A0B);

    // Works in artwork pixels, so call it with no window transform active. The clip to the meter
    // window lets the shapes below overshoot the opening; saveState and restoreState keep that
    // clip from reaching the caller.
    void paintMeterFace (juce::Graphics& g, const ArtworkRecipe& recipe)
    {
        const auto& s = recipe.section ("meter");
        const auto paper = s.colour ("face", Colour (0xFFF1E3C0));
        const auto edge = s.colour ("faceEdge", Colour (0xFFC9AE7A));
        const auto ink = s.colour ("ink", Colour (0xFF2A1C12));
        const auto red = s.colour ("red", Colour (0xFFB23A22));

        const auto window = ArtLayout::meterWindow();
        const auto bounds = window.getBounds();
        g.saveState();
        g.reduceClipRegion (window);

        // backlit paper: bright behind the scale, warmer at the edges
        juce::ColourGradient light (paper.brighter (0.12f), bounds.getCentreX(), bounds.getY() + 45, edge, bounds.getRight(), bounds.getBottom(), true);
        g.setGradientFill (light);
        g.fillRect (bounds.expanded (2));

        // the scale: an arc below the needle's tip, ticks at the numbers, red at the end
        auto arcPath = [] (float from, float to, float drop)
        {
            // Samples the needle tip's own path at 61 points and moves it down by drop pixels, so
            // the scale follows the needle if the layout changes. From 0.72 to 1.0, i = 30 gives f
            // = 0.86.
            juce::Path p;
            for (int i = 0; i <= 60; ++i)
            {
                const auto f = from + (to - from) * (float) i / 60.0f;
                const auto q = ArtLayout::meterTip (f) + P (0, drop);
                if (i == 0) p.startNewSubPath (q); else p.lineTo (q);
            }
            return p;
        };
        // The red band goes first because the ink line partly overlaps it: where the arc is level,
        // red covers drops 4.5 to 9.5 and ink 3.2 to 4.8.
        g.setColour (red);
        g.strokePath (arcPath (0.72f, 1.0f, 7.0f), juce::PathStrokeType (5.0f));
        g.setColour (ink);
        g.strokePath (arcPath (0.0f, 1.0f, 4.0f), juce::PathStrokeType (1.6f));
        // 25 ticks, with each fourth one long. The first red tick is i = 18 (0.75), since i = 17
        // gives only 0.708.
        for (int i = 0; i <= 24; ++i)
        {
            const auto f = (float) i / 24.0f;
            const auto tip = ArtLayout::meterTip (f);
            auto dir = ArtLayout::meterPivot - tip;
            // Makes dir a unit vector from the tip towards the pivot, so the tick lengths below
            // are in pixels. A long tick reaches 9 away from the pivot and 2 towards it. The tip
            // must not coincide with the pivot.
            dir /= std::sqrt (dir.x * dir.x + dir.y * dir.y);
            const auto major = i % 4 == 0;
            const auto a = tip + P (0, 4.0f) - dir * (major ? 9.0f : 4.5f);
            const auto b = tip + P (0, 4.0f) + dir * (major ? 2.0f : 1.0f);
            g.setColour (f >= 0.72f ? red.darker (0.2f) : ink);
            g.drawLine ({ a, b }, major ? 2.0f : 1.2f);
        }

        // the needle's pivot cover
        const auto pivot = ArtLayout::meterPivot;
        juce::ColourGradient cover (Colour (0xFF4A3A2C), pivot.x - 20, pivot.y - 30, Colour (0xFF120C08), pivot.x + 20, pivot.y + 20, false);
        g.setGradientFill (cover);
        g.fillEllipse (pivot.x - 34, pivot.y - 22, 68, 60);
        g.setColour (Colour (0x40FFFFFF));
        g.drawEllipse (pivot.x - 33, pivot.y - 21, 66, 58, 1.2f);

        // shadow of the bezel on the face, and the glass
        for (int k = 0; k < 10; ++k)
        {
            // Widths run from 24 down to 6, so ten faint layers pile up at the rim and only one
            // reaches furthest in. The clip hides the outer half, and the shift down by 3 deepens
            // the shadow under the top edge.
            g.setColour (Colour (0x10000000));
            g.strokePath (window, juce::PathStrokeType (24.0f - 2.0f * (float) k), juce::AffineTransform::translation (0, 3));
        }
        juce::Path glare;
        glare.startNewSubPath (bounds.getX() + 30, bounds.getY());
        glare.lineTo (bounds.getX() + 120, bounds.getY());
        glare.lineTo (bounds.getX() + 40, bounds.getBottom());
        glare.lineTo (bounds.getX() - 50, bounds.getBottom());
        glare.closeSubPath();
        g.setColour (Colour (0x16FFFFFF));
        g.fillPath (glare);
        g.restoreState();
    }
}

namespace PedalBoard
{
    juce::Image felt (const ArtworkRecipe& recipe)
    {
        const auto& s = recipe.section ("felt");
        const auto colour = s.colour ("colour", Colour (0xFF34352F));
        const auto fibre = s.number ("fibre", 0.16f);
        const auto mottle = s.number ("mottle", 0.12f);
        const auto light = s.number ("spotlight", 0.28f);
        const auto seed = (uint32_t) s.integer ("seed", 7);

        auto image = Art::makeImage (ArtLayout::boardWidth, ArtLayout::boardHeight);
        const float cx = ArtLayout::boardWidth * 0.5f, cy = ArtLayout::boardHeight * 0.45f;
        Art::forEachPixel (image, [&] (int x, int y, Colour)
        {
            const auto fx = (float) x, fy = (float) y;
            // short fibres in random directions, fuzz, tufts and slow mottling
            const auto fuzz = Art::hashUnit (x, y, seed) - 0.5f;
            // The two noise layers are sampled on grids turned in different directions. Their
            // difference swings either side of zero, so it both lightens and darkens.
            const auto fibres = Art::valueNoise (fx * 0.55f + fy * 0.21f, fy * 0.55f - fx * 0.21f, seed + 1)
                              - Art::valueNoise (fx * 0.3f - fy * 0.4f, fy * 0.3f + fx * 0.4f, seed + 2);
            const auto tufts = Art::fbm (fx * 0.06f, fy * 0.06f, seed + 3, 3) - 0.5f;
            const auto slow = Art::fbm (fx * 0.004f, fy * 0.004f, seed + 4, 3) - 0.5f;
            auto k = 1.0f + fibre * (0.5f * fuzz + 0.6f * fibres) + mottle * (tufts + slow);
            const auto dx = (fx - cx) / cx, dy = (fy - cy) / cy;
            // The spotlight sits slightly above the middle. With 0.28 the centre is multiplied by
            // about 1.10 and, from distance 1.4 outwards, by about 0.82; the bottom corners lie at
            // about 1.48.
            k *= 1.0f + light * (0.35f - Art::smoothstep (0.0f, 1.4f, std::sqrt (dx * dx * 0.7f + dy * dy)));
            return Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, colour.getFloatRed() * k),
                                          juce::jlimit (0.0f, 1.0f, colour.getFloatGreen() * k),
                                          juce::jlimit (0.0f, 1.0f, colour.getFloatBlue() * k), 1.0f);
        });
        return image;
    }

    bool renderFelt (const ArtworkRecipe& recipe, juce::Image& out, juce::String&)
    {
        // Dropping the alpha channel loses nothing, because felt() writes opaque pixels.
        out = felt (recipe).convertedToFormat (juce::Image::RGB);
        return true;
    }

    bool renderBoard (const ArtworkRecipe& recipe, juce::Image& out, juce::String&)
    {
        out = felt (recipe);
        juce::Graphics g (out);
        // The tint must go on before the hardware, or the pedals and cables would be browned too.
        // renderFelt leaves it out.
        g.setColour (feltTint);
        g.fillAll();

        // Everything placed by window coordinates goes through the artwork mapping.
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (ArtLayout::windowToArtwork());

            // patch cables between the pedals, inside the band the editor shows
            Hardware::cable (g, [] { juce::Path p; p.startNewSubPath (315, 346); p.cubicTo (315, 436, 345, 447, 355, 412); return p; }(), 13.0f);
            Hardware::cable (g, [] { juce::Path p; p.startNewSubPath (720, 346); p.cubicTo (720, 436, 690, 447, 680, 412); return p; }(), 13.0f);
            Hardware::plug (g, { 301.0f, 305.0f, 29.0f, 46.0f }, 8.0f);
            Hardware::plug (g, { 705.0f, 305.0f, 29.0f, 46.0f }, 8.0f);
            Hardware::plug (g, { 349.0f, 388.0f, 22.0f, 30.0f }, 4.0f);
            Hardware::plug (g, { 664.0f, 388.0f, 22.0f, 30.0f }, 4.0f);

            // Enclosures are numbered from 1, whereas the ArtLayout arrays below are indexed from
            // 0.
            for (int s = 1; s <= 3; ++s)
                Enclosure::paint (g, s, recipe, true);

            // the stomp switches and their LEDs, where the editor copies them from
            for (size_t p = 0; p < 3; ++p)
            {
                Hardware::footswitch (g, ArtLayout::footswitches[p], ArtLayout::switchRadius + 1.0f);
                Hardware::led (g, { ArtLayout::ledX[p], ArtLayout::footswitches[p].y }, ArtLayout::ledRadius + 0.8f);
            }
        }

        // knobs: skirts and faces at every knob of the pedals, in artwork pixels;
        // the first preamp knob's face is the one the look cuts out
        const auto face = ArtLayout::knobFace.toFloat();
        // A plain shift from window to artwork position, without scaling. For the first knob, at +
        // offset is exactly the centre of knobFace; the others keep their layout spacing around
        // it.
        const auto offset = face.getCentre() - P (ArtLayout::knobColumns[0][0], ArtLayout::knobRows[0][0]);
        for (size_t p = 0; p < 3; ++p)
        {
            // The middle pedal has three knobs per row and the others two, in two rows each. In
            // the middle pedal k = 4 is column 1, row 1.
            const int perRow = p == 1 ? 3 : 2;
            for (int k = 0; k < 2 * perRow; ++k)
            {
                const P at (ArtLayout::knobColumns[p][(size_t) (k % perRow)], ArtLayout::knobRows[p][(size_t) (k / perRow)]);
                const auto r = face.withCentre (at + offset);
                Hardware::knobSkirt (g, r.getCentre(), r.getWidth() * 0.5f);
                Hardware::knobFace (g, r);
            }
        }

        paintMeterFace (g, recipe);
        // Painting has to be finished here: g was opened on the picture before this conversion,
        // not on its result.
        out = out.convertedToFormat (juce::Image::RGB);
        return true;
    }
}

} // namespace corvantis
