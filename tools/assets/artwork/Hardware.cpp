/*
 * Paints pedal parts by stacking filled discs, outlines and strokes from the bottom layer up, so
 * the order of the fills decides what shows. Light comes mostly from the upper left: gradients are
 * bright there and shadows are shifted down and right. Nearly all sizes are fractions of the
 * radius, width or box passed in, so a part keeps its proportions at another scale. The functions
 * keep no state of their own and can be called in any order on the caller's graphics context.
 */
#include "Hardware.h"
#include "ArtworkCommon.h"

#include <cmath>

namespace corvantis
{

namespace Hardware
{
    using juce::Colour;
    using P = juce::Point<float>;
    constexpr float pi = juce::MathConstants<float>::pi;

    static juce::Path disc (P c, float r)
    {
        juce::Path p;
        p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        return p;
    }

    void knobFace (juce::Graphics& g, juce::Rectangle<float> r)
    {
        // drawn in a unit circle, stretched onto the ellipse of r
        g.saveState();
        // Scaling comes first and moving second, so the unit circle's edge lands on the edge of r:
        // for an 80 x 60 box at the origin, (1, 0) goes to (80, 30). The stroke widths below are
        // in these units too and stretch with the box.
        g.addTransform (juce::AffineTransform::scale (r.getWidth() * 0.5f, r.getHeight() * 0.5f).translated (r.getCentre()));

        // knurled skirt: dark with fine radial ridges, lit from the top left
        juce::ColourGradient skirt (Colour (0xFF55504A), -0.7f, -0.8f, Colour (0xFF0E0D0C), 0.7f, 0.9f, false);
        g.setGradientFill (skirt);
        g.fillPath (disc ({}, 1.0f));
        for (int i = 0; i < 96; ++i)
        {
            const auto a = (float) i * 2 * pi / 96.0f;
            // The cosine peaks at a = -135 degrees, the upper left with y pointing down, so ridges
            // there get alpha 0.21 and those opposite get 0.05.
            const auto light = 0.5f + 0.5f * std::cos (a + pi * 0.75f);
            g.setColour (Colour (0xFFFFFFFF).withAlpha (0.05f + 0.16f * light));
            juce::Path ridge;
            ridge.startNewSubPath (std::cos (a) * 0.8f, std::sin (a) * 0.8f);
            ridge.lineTo (std::cos (a) * 0.99f, std::sin (a) * 0.99f);
            g.strokePath (ridge, juce::PathStrokeType (0.022f));
        }
        // the step down to the cap
        g.setColour (Colour (0xFF060505));
        g.fillPath (disc ({}, 0.8f));
        // cap: glossy black with a soft reflection
        juce::ColourGradient cap (Colour (0xFF3C3935), -0.4f, -0.7f, Colour (0xFF0B0A09), 0.4f, 0.7f, false);
        g.setGradientFill (cap);
        g.fillPath (disc ({}, 0.76f));
        juce::ColourGradient sheen (Colour (0x50FFFFFF), -0.25f, -0.45f, Colour (0x00FFFFFF), -0.25f, 0.1f, true);
        g.setGradientFill (sheen);
        g.fillEllipse (-0.65f, -0.7f, 0.9f, 0.65f);
        // a fine ring where the cap meets the skirt
        g.setColour (Colour (0x40FFFFFF));
        juce::Path rim;
        // Arc angles run clockwise from twelve o'clock, so this covers the lit side, from the
        // lower left to just past the top.
        rim.addCentredArc (0, 0, 0.78f, 0.78f, 0, -pi * 0.75f, pi * 0.05f, true);
        g.strokePath (rim, juce::PathStrokeType (0.025f));
        g.restoreState();
    }

    void knobSkirt (juce::Graphics& g, P c, float radius)
    {
        const auto start = pi * -0.75f, end = pi * 0.75f;
        for (int i = 0; i <= 20; ++i)
        {
            // Angles are clockwise from the top, hence sine for x and minus cosine for y. The 21
            // ticks span 270 degrees in steps of 13.5, with i = 10 straight up.
            const auto a = start + (end - start) * (float) i / 20.0f;
            const auto major = i % 5 == 0;
            const auto r0 = radius * 1.14f, r1 = radius * (major ? 1.36f : 1.25f);
            juce::Path tick;
            tick.startNewSubPath (c.x + r0 * std::sin (a), c.y - r0 * std::cos (a));
            tick.lineTo (c.x + r1 * std::sin (a), c.y - r1 * std::cos (a));
            g.setColour (Colour (0xDA211814));
            g.strokePath (tick, juce::PathStrokeType (radius * (major ? 0.06f : 0.04f)));
        }
        // Eight faint discs overlap, so the shadow is darkest in the middle and fades outwards.
        // For radius 20 they shrink from 25.6 to 20.7, moved 1.4 right and 4 down. The shadow
        // therefore reaches about 1.5 radii below the centre, further than the ticks, and needs
        // that much room.
        for (int k = 8; k >= 1; --k)
        {
            g.setColour (Colour (0x14000000));
            g.fillPath (disc (c + P (radius * 0.07f, radius * 0.2f), radius + radius * 0.035f * (float) k));
        }
    }

    void footswitch (juce::Graphics& g, P c, float r)
    {
        // black washer
        juce::ColourGradient washer (Colour (0xFF2C2A28), c.x, c.y - r, Colour (0xFF0C0B0A), c.x, c.y + r, false);
        g.setGradientFill (washer);
        g.fillPath (disc (c, r));
        g.setColour (Colour (0x30FFFFFF));
        g.strokePath (disc (c, r * 0.95f), juce::PathStrokeType (r * 0.03f));

        // hex nut
        juce::Path hex;
        for (int i = 0; i < 6; ++i)
        {
            // Starting at 30 degrees puts corners at the top and bottom and flats at the sides.
            // The flats lie about 0.69 r from the centre, so the collar of 0.56 r fits inside
            // them.
            const auto a = pi / 6.0f + (float) i * pi / 3.0f;
            const P q (c.x + std::cos (a) * r * 0.8f, c.y + std::sin (a) * r * 0.8f);
            if (i == 0) hex.startNewSubPath (q); else hex.lineTo (q);
        }
        hex.closeSubPath();
        g.setColour (Colour (0x70000000));
        g.fillPath (hex, juce::AffineTransform::translation (r * 0.03f, r * 0.08f));
        juce::ColourGradient steel (Colour (0xFFF2F2EF), c.x - r * 0.6f, c.y - r * 0.7f, Colour (0xFF5B5A57), c.x + r * 0.6f, c.y + r * 0.7f, false);
        steel.addColour (0.45, Colour (0xFFB9B8B3));
        steel.addColour (0.55, Colour (0xFF8E8D89));
        g.setGradientFill (steel);
        g.fillPath (hex);
        g.setColour (Colour (0x60000000));
        g.strokePath (hex, juce::PathStrokeType (r * 0.025f));

        // threaded collar and the domed button
        g.setColour (Colour (0xFF6F6E6A));
        g.fillPath (disc (c, r * 0.56f));
        juce::ColourGradient dome (Colour (0xFFFFFFFF), c.x - r * 0.18f, c.y - r * 0.22f, Colour (0xFF4A4946), c.x + r * 0.45f, c.y + r * 0.45f, true);
        dome.addColour (0.25, Colour (0xFFDAD9D4));
        dome.addColour (0.7, Colour (0xFF8A8985));
        g.setGradientFill (dome);
        g.fillPath (disc (c, r * 0.47f));
        g.setColour (Colour (0x50000000));
        g.strokePath (disc (c, r * 0.47f), juce::PathStrokeType (r * 0.025f));
    }

    void led (juce::Graphics& g, P c, float r)
    {
        juce::ColourGradient bezel (Colour (0xFFEDEDEA), c.x - r * 0.6f, c.y - r * 0.6f, Colour (0xFF6E6D6A), c.x + r * 0.6f, c.y + r * 0.7f, false);
        g.setGradientFill (bezel);
        g.fillPath (disc (c, r));
        g.setColour (Colour (0xFF1A0C06));
        g.fillPath (disc (c, r * 0.7f));
        juce::ColourGradient lens (Colour (0xFF9A3A10), c.x - r * 0.15f, c.y - r * 0.2f, Colour (0xFF3A1206), c.x + r * 0.6f, c.y + r * 0.6f, true);
        g.setGradientFill (lens);
        g.fillPath (disc (c, r * 0.6f));
        g.setColour (Colour (0xB0FFF2E0));
        g.fillPath (disc (c + P (-r * 0.2f, -r * 0.22f), r * 0.14f));
    }

    void plug (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        g.setColour (Colour (0x60000000));
        g.fillRoundedRectangle (r.translated (1.0f, 2.0f), corner);
        juce::ColourGradient body (Colour (0xFF3A3835), r.getX(), r.getY(), Colour (0xFF0D0C0B), r.getRight(), r.getBottom(), false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (r, corner);
        // a chrome band and the strain relief ridges
        g.setColour (Colour (0xFFB8B6B0));
        // The band is cut to 14% of the height, then lowered by 16%: in a housing 50 high it
        // covers 8 to 15 from the top. The ridges start at 55%, clear of it.
        g.fillRect (r.withHeight (r.getHeight() * 0.14f).translated (0, r.getHeight() * 0.16f).reduced (r.getWidth() * 0.08f, 0));
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (Colour (0x30FFFFFF));
            const auto y = r.getY() + r.getHeight() * (0.55f + 0.1f * (float) i);
            g.drawLine (r.getX() + r.getWidth() * 0.2f, y, r.getRight() - r.getWidth() * 0.2f, y, 1.0f);
        }
        g.setColour (Colour (0x45FFFFFF));
        g.drawRoundedRectangle (r.reduced (1.0f), corner, 1.0f);
    }

    void cable (juce::Graphics& g, const juce::Path& path, float w)
    {
        // a soft shadow kept inside the cable's own band
        for (int k = 3; k >= 1; --k)
        {
            g.setColour (Colour (0x22000000));
            // For w = 10 the strokes are 14.8, 13.2 and 11.6 wide, so the dark builds up beside
            // the rubber and thins out further off.
            g.strokePath (path, juce::PathStrokeType (w + (float) k * 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                          juce::AffineTransform::translation (0.8f, 1.6f));
        }
        g.setColour (Colour (0xFF0E0D0C));
        g.strokePath (path, juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (Colour (0xFF2E2C29));
        // The shift is a share of w in drawing coordinates, not sideways to the path, so the shine
        // stays on the upper left wherever the cable turns. This stroke and the next stay within w
        // / 2 of the path and do not spill over the black.
        g.strokePath (path, juce::PathStrokeType (w * 0.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (-w * 0.12f, -w * 0.1f));
        g.setColour (Colour (0x40FFFFFF));
        g.strokePath (path, juce::PathStrokeType (w * 0.14f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (-w * 0.22f, -w * 0.18f));
    }
}

} // namespace corvantis
