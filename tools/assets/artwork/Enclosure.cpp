/*
 * Draws the painted metal housings of four sprites, with a title band or grooves, a meter bezel on
 * one of them, and corner screws. A style is read from the recipe for each sprite, and the drawing
 * works in the on-screen target coordinates of ArtLayout, not in sheet pixels. The sheet renderer
 * repeats that drawing once per slice, under a clip and a transform that squeeze the target area
 * back into the sheet. Texture and screw angles come from the style's seed alone, so repeated
 * passes over one sprite agree where slices meet.
 */
#include "Enclosure.h"
#include "ArtworkCommon.h"

#include "views/ArtLayout.h"

#include <cmath>

namespace corvantis
{

namespace
{
    using juce::Colour;
    using P = juce::Point<float>;

    struct Style
    {
        Colour paint, accent, band;
        float corner;
        uint32_t seed;
    };

    // Reads the section "enclosure N", N being the sprite index. A missing section or key falls
    // back to the defaults here, so a recipe need only list what differs.
    Style styleOf (const ArtworkRecipe& recipe, int sprite)
    {
        const auto& s = recipe.section ("enclosure " + juce::String (sprite));
        Style style;
        style.paint = s.colour ("paint", Colour (0xFFE8DCC6));
        style.accent = s.colour ("accent", Colour (0xFFB34D2C));
        // The fallback is derived from the paint just read, so paint has to be assigned first.
        style.band = s.colour ("band", style.paint.darker (0.06f));
        style.corner = s.number ("corner", 30.0f);
        // Adding the index gives each sprite its own default texture: sprite 2 gets seed 102.
        style.seed = (uint32_t) s.integer ("seed", 100 + sprite);
        return style;
    }

    // Fine powder-coat speckle, as a tile the body fill repeats.
    juce::Image speckle (uint32_t seed)
    {
        auto tile = Art::makeImage (128, 128);
        Art::forEachPixel (tile, [seed] (int x, int y, juce::Colour)
        {
            const auto n = Art::hashUnit (x, y, seed);
            // Coordinates scaled by 0.25 spread this noise over about four pixels per lattice
            // step, adding soft blotches to the per-pixel grain of n.
            const auto m = Art::valueNoise ((float) x * 0.25f, (float) y * 0.25f, seed + 1);
            const auto v = n * 0.6f + m * 0.4f;
            // Distance from 0.5 becomes opacity: v = 0.75 gives white at alpha 0.04, v = 0.25
            // black at 0.04, and 0.5 leaves the paint untouched. Alpha stays within 0.08.
            return v > 0.5f ? Colour::fromFloatRGBA (1, 1, 1, (v - 0.5f) * 0.16f) : Colour::fromFloatRGBA (0, 0, 0, (0.5f - v) * 0.16f);
        });
        return tile;
    }

    // Paints back to front: offset shadow, shaded head, then two slots at right angles crossing at
    // c.
    void screw (juce::Graphics& g, P c, float r, float angle)
    {
        g.setColour (Colour (0x50000000));
        g.fillEllipse (c.x - r + 0.6f, c.y - r + 1.0f, 2 * r, 2 * r);
        juce::ColourGradient head (Colour (0xFFF4F3EF), c.x - r * 0.5f, c.y - r * 0.6f, Colour (0xFF6B6A66), c.x + r * 0.6f, c.y + r * 0.7f, false);
        g.setGradientFill (head);
        g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        g.setColour (Colour (0xFF3A3936));
        for (auto a : { angle, angle + juce::MathConstants<float>::halfPi })
        {
            const P d (std::cos (a) * r * 0.62f, std::sin (a) * r * 0.62f);
            g.drawLine ({ c - d, c + d }, r * 0.28f);
        }
    }
}

namespace Enclosure
{
    // Draws one sprite at its target position. The index goes straight into spriteTargets, so it
    // must be valid there; onBoard matters only for the meter bezel of sprite 2.
    void paint (juce::Graphics& g, int sprite, const ArtworkRecipe& recipe, bool onBoard)
    {
        const auto style = styleOf (recipe, sprite);
        const auto r = ArtLayout::spriteTargets[(size_t) sprite];
        juce::Path body;
        body.addRoundedRectangle (r, style.corner);

        // painted aluminium: a gentle top light, speckle, darker lower edge
        juce::ColourGradient base (style.paint.brighter (0.07f), r.getX(), r.getY(), style.paint.darker (0.1f), r.getX(), r.getBottom(), false);
        base.addColour (0.5, style.paint);
        g.setGradientFill (base);
        g.fillPath (body);
        // At half scale the 128-pixel tile repeats every 64 units. It is translucent, so the base
        // gradient has to be down first.
        g.setFillType (juce::FillType (speckle (style.seed), juce::AffineTransform::scale (0.5f)));
        g.fillPath (body);

        if (sprite > 0)
        {
            // the printed title band (the editor writes the pedal's name on it) and an accent rule
            juce::Rectangle<float> band (r.getX() + 12, r.getY() + 12, r.getWidth() - 24, 64);
            g.setColour (style.band);
            g.fillRoundedRectangle (band, 12.0f);
            g.setColour (style.accent);
            // The band ends at 12 + 64 = 76, which leaves a gap of 6 above this rule.
            g.fillRect (juce::Rectangle<float> (r.getX() + 20, r.getY() + 82, r.getWidth() - 40, 2.5f));
            g.setColour (style.accent.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (r.getX() + 20, r.getY() + 87, r.getWidth() * 0.3f, 1.2f));
        }
        else
        {
            // the mixer panel: two printed grooves
            g.setColour (Colour (0x30000000));
            g.fillRect (juce::Rectangle<float> (r.getX() + 18, r.getY() + 14, r.getWidth() - 36, 1.2f));
            g.fillRect (juce::Rectangle<float> (r.getX() + 18, r.getBottom() - 44, r.getWidth() - 36, 1.2f));
            g.setColour (Colour (0x50FFFFFF));
            // Each highlight starts where its dark groove ends (14 + 1.2 = 15.2), which makes the
            // line look pressed in.
            g.fillRect (juce::Rectangle<float> (r.getX() + 18, r.getY() + 15.2f, r.getWidth() - 36, 1.0f));
            g.fillRect (juce::Rectangle<float> (r.getX() + 18, r.getBottom() - 42.8f, r.getWidth() - 36, 1.0f));
        }

        if (sprite == 2)
        {
            // the gain-reduction meter's bezel; on the board picture the meter
            // face sits 16 pixels higher than on screen
            auto window = ArtLayout::meterWindow();
            window.applyTransform (ArtLayout::meterToWindow().translated (0.0f, onBoard ? -16.0f : 0.0f));
            // Three strokes follow the same outline from widest to narrowest; in another order the
            // wide ones would cover the thin dark line.
            g.setColour (Colour (0x50000000));
            g.strokePath (window, juce::PathStrokeType (12.0f), juce::AffineTransform::translation (0.8f, 2.0f));
            juce::ColourGradient chrome (Colour (0xFFF0EFEA), 0, window.getBounds().getY() - 6, Colour (0xFF55534F), 0, window.getBounds().getBottom() + 6, false);
            chrome.addColour (0.5, Colour (0xFF9D9B96));
            g.setGradientFill (chrome);
            g.strokePath (window, juce::PathStrokeType (9.0f));
            g.setColour (Colour (0xFF1C1A18));
            g.strokePath (window, juce::PathStrokeType (2.5f));
        }

        // edges: a dark rim and a bevel that catches the light along the top
        g.setColour (style.paint.darker (0.6f));
        g.strokePath (body, juce::PathStrokeType (1.6f));
        juce::Path bevel;
        // Radius and inset shrink by the same 2.5, keeping the bevel's corners concentric with the
        // body's.
        bevel.addRoundedRectangle (r.reduced (2.5f), style.corner - 2.5f);
        juce::ColourGradient edge (Colour (0x90FFFFFF), 0, r.getY(), Colour (0x60000000), 0, r.getBottom(), false);
        edge.addColour (0.25, Colour (0x00FFFFFF));
        edge.addColour (0.85, Colour (0x00000000));
        edge.addColour (1.0, Colour (0x60000000));
        g.setGradientFill (edge);
        g.strokePath (bevel, juce::PathStrokeType (2.6f));

        // corner screws
        const auto inset = juce::jmin (16.0f, style.corner * 0.55f);
        // Reseeding on every call gives each screw the same angle in all three slice passes. A
        // cross repeats every quarter turn (about 1.57), so angles up to 1.5 cover nearly every
        // look.
        Art::Rng rng (style.seed);
        for (auto c : { P (r.getX() + inset, r.getY() + inset), P (r.getRight() - inset, r.getY() + inset),
                        P (r.getX() + inset, r.getBottom() - inset), P (r.getRight() - inset, r.getBottom() - inset) })
            screw (g, c, 5.0f, rng.range (0.0f, 1.5f));
    }

    // Replaces out with a new sheet; there is no failure path, so error stays untouched.
    bool renderSheet (const ArtworkRecipe& recipe, juce::Image& out, juce::String& error)
    {
        juce::ignoreUnused (error);
        out = Art::makeImage (ArtLayout::enclosureWidth, ArtLayout::enclosureHeight);
        juce::Graphics g (out);
        for (int s = 0; s < 4; ++s)
        {
            const auto sx = (float) ArtLayout::spriteColumns[(size_t) s];
            const auto sw = (float) ArtLayout::spriteWidth (s);
            const auto targets = ArtLayout::sliceTargets (s);
            // each slice is painted through the inverse of the stretch the editor
            // applies to it, so the sprite looks right once it is on screen
            for (size_t k = 0; k < 3; ++k)
            {
                const juce::Rectangle<float> source (sx, (float) ArtLayout::slices[k].row, sw, (float) ArtLayout::slices[k].height);
                const auto& target = targets[k];
                g.saveState();
                // The clip is in sheet pixels and must be set before the transform, which would
                // otherwise apply to it as well.
                g.reduceClipRegion (source.toNearestIntEdges());
                // Moves the target's corner to the origin, scales, then moves to the slice's
                // place. A slice shown at twice its sheet height is painted here at half height.
                g.addTransform (juce::AffineTransform::translation (-target.getX(), -target.getY())
                                    .scaled (source.getWidth() / target.getWidth(), source.getHeight() / target.getHeight())
                                    .translated (source.getX(), source.getY()));
                // The whole sprite is painted each time; the clip keeps only the current slice.
                paint (g, s, recipe, false);
                // Drops this slice's clip and transform, which would otherwise accumulate into the
                // next one.
                g.restoreState();
            }
        }
        return true;
    }
}

} // namespace corvantis
