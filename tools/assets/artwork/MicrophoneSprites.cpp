/*
 * Paints a sheet of eight microphone sprites, four to a row in two rows, entirely from vector
 * shapes and gradients. The render function at the end walks the cells, takes each microphone's
 * colours from the recipe or a default table, moves the origin to the cell's centre, scales, and
 * calls one drawing function. Those functions build every microphone from shared helpers: a metal
 * cylinder, a wire mesh, a shade laid over the mesh, rings and a connector. Later paint covers
 * earlier paint, so the order of calls within a drawing function is part of the design.
 */
#include "MicrophoneSprites.h"
#include "ArtworkCommon.h"

#include "views/ArtLayout.h"

#include <cmath>

namespace corvantis
{

namespace
{
    using juce::Colour;
    using juce::Path;
    using P = juce::Point<float>;
    using R = juce::Rectangle<float>;

    // Each microphone is drawn in screen pixels as the studio scene shows it:
    // upright, centred on its grab point, the cable leaving 44 px below it and
    // the scene's badge sitting at y 19..28 on the body.

    void cylinder (juce::Graphics& g, const Path& shape, R box, Colour base)
    {
        // The gradient runs along x only, since both ends have y 0, so box must match the shape's
        // left and right edges for the shading to reach them. The brightest stop sits at 32% of
        // the width, which puts the light on the left, and both edges fall off to dark.
        juce::ColourGradient grad (base.darker (0.45f), box.getX(), 0, base.darker (0.6f), box.getRight(), 0, false);
        grad.addColour (0.18, base.brighter (0.25f));
        grad.addColour (0.32, base.brighter (0.5f));
        grad.addColour (0.5, base);
        grad.addColour (0.8, base.darker (0.3f));
        g.setGradientFill (grad);
        g.fillPath (shape);
    }

    // Two sets of 45 degree lines cross to form the mesh. Each line shifts sideways by the full
    // height of the bounds, so t has to run past the width by that height to fill the far corner.
    // pitch is measured along x, so the true gap between parallel lines is about 0.7 of it: 1.6
    // gives roughly 1.13.
    void mesh (juce::Graphics& g, const Path& shape, Colour wire, float pitch, float width)
    {
        g.saveState();
        // The lines overrun the shape on all sides; the clip trims them to its outline.
        g.reduceClipRegion (shape);
        const auto b = shape.getBounds().expanded (4);
        g.setColour (wire);
        for (float t = -b.getHeight(); t < b.getWidth() + b.getHeight(); t += pitch)
        {
            g.drawLine (b.getX() + t, b.getY(), b.getX() + t - b.getHeight(), b.getBottom(), width);
            g.drawLine (b.getX() + t - b.getHeight(), b.getY(), b.getX() + t, b.getBottom(), width);
        }
        g.restoreState();
    }

    // shading over a grille: round highlight on the left, shadow on the right
    void roundShade (juce::Graphics& g, const Path& shape, R box)
    {
        // These colours are translucent, so this goes on after the mesh and tints wires and base
        // together.
        juce::ColourGradient grad (Colour (0x30000000), box.getX(), 0, Colour (0x70000000), box.getRight(), 0, false);
        grad.addColour (0.3, Colour (0x40FFFFFF));
        grad.addColour (0.55, Colour (0x00FFFFFF));
        g.setGradientFill (grad);
        g.fillPath (shape);
    }

    // Only the top corners are rounded. A radius of half the width turns the top into a half
    // circle, as with the 37 wide head of radius 18.5.
    Path roundTopped (R r, float radius)
    {
        Path p;
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, true, true, false, false);
        return p;
    }

    Path box (R r, float corner)
    {
        Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    // The connector is 4 units high and callers place it at y 44, so drawings end at y 48.
    void connector (juce::Graphics& g, float halfWidth, float y)
    {
        const R r (-halfWidth, y, 2 * halfWidth, 4);
        cylinder (g, box (r, 1), r, Colour (0xFF3A3A3A));
    }

    // Callers make rings slightly wider than the part beneath, so they stand proud of it, and draw
    // them late because they often cover a joint.
    void ring (juce::Graphics& g, float halfWidth, float y, float height, Colour c)
    {
        const R r (-halfWidth, y, 2 * halfWidth, height);
        cylinder (g, box (r, 0.8f), r, c);
    }

    // Shared by three microphones. The body starts at y 2 and the head reaches down to y 4, so the
    // two overlap, and the ring painted last at y 1 to 4.4 hides the seam.
    void drawLargeDiaphragm (juce::Graphics& g, Colour bodyColour, Colour grilleColour, bool squareHead, float headHalf, float bodyHalf)
    {
        // body, slightly tapered towards the connector
        Path body;
        body.startNewSubPath (-bodyHalf - 1, 2);
        body.lineTo (bodyHalf + 1, 2);
        // With bodyHalf 17.5 the half width narrows from 18.5 at the top to 16 here, and the
        // connector below takes 15.
        body.lineTo (bodyHalf - 1.5f, 44);
        body.lineTo (-bodyHalf + 1.5f, 44);
        body.closeSubPath();
        cylinder (g, body, { -bodyHalf - 1, 2, 2 * bodyHalf + 2, 42 }, bodyColour);
        connector (g, bodyHalf - 2.5f, 44);

        const R head (-headHalf, -38, 2 * headHalf, 42);
        const auto shape = squareHead ? box (head, 7) : roundTopped (head, headHalf);
        cylinder (g, shape, head, grilleColour.darker (0.2f));
        mesh (g, shape, grilleColour.brighter (0.35f).withAlpha (0.8f), 1.6f, 0.45f);
        roundShade (g, shape, head);
        if (squareHead)
        {
            // the frame round the mesh
            g.setColour (bodyColour.darker (0.2f));
            g.strokePath (shape, juce::PathStrokeType (2.4f));
        }
        ring (g, headHalf + 0.5f, -17, 2.6f, grilleColour.brighter (0.2f));
        ring (g, bodyHalf + 1.2f, 1, 3.4f, bodyColour.brighter (0.2f));
    }

    // The grille colour is used differently by each drawing: as mesh wire, as the fill of the
    // capsule slots, or as the base of a whole head.
    struct Finish { Colour body, grille; };

    void drawU87 (juce::Graphics& g, Finish f)
    {
        drawLargeDiaphragm (g, f.body, f.grille, false, 18.5f, 17.5f);
        // the maker's roundel above the badge
        g.setColour (Colour (0xFF26282B));
        g.fillEllipse (-3.5f, 8, 7, 7);
    }

    void drawC414 (juce::Graphics& g, Finish f)
    {
        drawLargeDiaphragm (g, f.body, f.grille, true, 19.0f, 17.5f);
        // pattern switch
        g.setColour (Colour (0xFF8C8D90));
        g.fillRoundedRectangle (-4, 8, 8, 5, 1.5f);
    }

    void drawC800G (juce::Graphics& g, Finish f)
    {
        drawLargeDiaphragm (g, f.body, f.grille, false, 21.5f, 20.0f);
        // the cooling fins of the tube
        for (int i = 0; i < 5; ++i)
        {
            // The lines fall at y 31 to 40.6, below the badge. Their half length of 18 stays
            // inside the tapering body, which is still about 18.7 wide on each side at the lowest
            // one.
            const auto y = 31.0f + 2.4f * (float) i;
            g.setColour (Colour (0x55000000));
            g.drawLine (-18, y, 18, y, 0.8f);
        }
        g.setColour (Colour (0xFF9C7A3A));
        g.fillEllipse (-3, 8, 6, 6);
    }

    void drawR121 (juce::Graphics& g, Finish f)
    {
        const R body (-11, -40, 22, 84);
        const auto shape = box (body, 8);
        cylinder (g, shape, body, f.body);
        // the slotted grille over the ribbon
        const R grille (-9.5f, -36, 19, 44);
        const auto gshape = box (grille, 6);
        g.setColour (f.grille.darker (0.8f));
        g.fillPath (gshape);
        mesh (g, gshape, f.grille, 1.5f, 0.45f);
        // The slot goes over the mesh but under the shade, so it is lit like the rest of the
        // grille.
        g.setColour (Colour (0xFF15140F));
        g.fillRoundedRectangle (-1.6f, -31, 3.2f, 34, 1.2f);
        roundShade (g, gshape, grille);
        ring (g, 11.3f, 9, 2.4f, Colour (0xFFCFCDC6));
        connector (g, 8, 44);
    }

    void drawSM57 (juce::Graphics& g, Finish f)
    {
        const R body (-9.5f, 0, 19, 44);
        cylinder (g, box (body, 2), body, f.body);
        connector (g, 7.5f, 44);
        // stepped head: a wide ring, then the tapering grille with a flat top
        ring (g, 12.5f, -9, 9, Colour (0xFF3A3C40));
        Path head;
        head.startNewSubPath (-11.5f, -9);
        head.lineTo (-10.5f, -34);
        head.quadraticTo (-10, -40, -4, -40);
        head.lineTo (4, -40);
        head.quadraticTo (10, -40, 10.5f, -34);
        head.lineTo (11.5f, -9);
        head.closeSubPath();
        // The box spans the head's widest part, its base at 11.5 each side, so the narrower top
        // shows only the inner part of the gradient.
        const R hb (-11.5f, -40, 23, 31);
        cylinder (g, head, hb, f.grille.darker (0.9f));
        mesh (g, head, f.grille.withAlpha (0.7f), 1.4f, 0.4f);
        roundShade (g, head, hb);
    }

    // Serves two microphones that differ in capsule width and in having slots or mesh.
    void drawPencil (juce::Graphics& g, Finish f, float capsuleHalf, bool slotted)
    {
        const auto bodyColour = f.body;
        const R body (-9.5f, -20, 19, 64);
        cylinder (g, box (body, 1.5f), body, bodyColour);
        connector (g, 8, 44);
        const R cap (-capsuleHalf, -40, 2 * capsuleHalf, 20);
        const auto capsule = roundTopped (cap, 4);
        cylinder (g, capsule, cap, bodyColour.darker (0.1f));
        if (slotted)
        {
            // the side slots of a cardioid capsule
            g.setColour (f.grille);
            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (-capsuleHalf + 2.5f, -35 + 5.0f * (float) i, 2 * capsuleHalf - 5, 2.2f, 1);
        }
        else
        {
            mesh (g, capsule, f.grille.withAlpha (0.8f), 1.5f, 0.5f);
        }
        roundShade (g, capsule, cap);
        ring (g, capsuleHalf + 0.4f, -21, 2.2f, bodyColour.brighter (0.25f));
    }

    void draw4038 (juce::Graphics& g, Finish f)
    {
        // the yoke and the stem
        const R stem (-9.5f, 10, 19, 34);
        cylinder (g, box (stem, 2), stem, f.body);
        connector (g, 8, 44);
        Path yoke;
        yoke.startNewSubPath (-20, 2);
        yoke.quadraticTo (-20, 12, -8, 12);
        yoke.lineTo (8, 12);
        yoke.quadraticTo (20, 12, 20, 2);
        g.setColour (Colour (0xFF5B5A55));
        g.strokePath (yoke, juce::PathStrokeType (3.2f));
        // the perforated paddle head
        const R head (-23, -40, 46, 44);
        const auto shape = box (head, 14);
        cylinder (g, shape, head, f.grille);
        g.saveState();
        // The grid of holes is rectangular and would spill past the head's rounded corners without
        // this clip.
        g.reduceClipRegion (shape);
        g.setColour (Colour (0xFF23221F));
        for (float y = -36; y < 2; y += 3.6f)
            for (float x = -21; x < 22; x += 3.6f)
                g.fillEllipse (x + (std::fmod (y + 36, 7.2f) < 1 ? 0 : 1.8f), y, 2.0f, 2.0f);
        // The clip must end before the outline is stroked, because half of that stroke lies
        // outside the shape.
        g.restoreState();
        roundShade (g, shape, head);
        g.setColour (Colour (0xFF4A4944));
        g.strokePath (shape, juce::PathStrokeType (1.6f));
    }
}

namespace MicrophoneSprites
{
    // Replaces out with a new image. It has no failure path, so the error string is left
    // untouched.
    bool render (const ArtworkRecipe& recipe, juce::Image& out, juce::String&)
    {
        // body and grille colours by microphone, overridable by [microphone k]
        const Finish defaults[] = { { Colour (0xFFB9B7B0), Colour (0xFFA9A79F) }, { Colour (0xFF2A2A2C), Colour (0xFF6E6F72) },
                                    { Colour (0xFFB5B3AC), Colour (0xFF9A9890) }, { Colour (0xFF4A4C50), Colour (0xFF8A8C90) },
                                    { Colour (0xFFBDBBB3), Colour (0xFF3A3935) }, { Colour (0xFFB3AE9E), Colour (0xFF24221F) },
                                    { Colour (0xFF8E8C84), Colour (0xFF7D7B74) }, { Colour (0xFFC9C6BD), Colour (0xFFC7B27A) } };
        // A further microphone needs a row in the defaults table, a case in the switch, a higher
        // loop limit and a cell in the sheet.
        constexpr int cw = ArtLayout::capsuleCellWidth, ch = ArtLayout::capsuleCellHeight;
        out = Art::makeImage (4 * cw, 2 * ch);
        juce::Graphics g (out);

        // microphone k (1..8) sits in cell k - 1; the scene draws 5..7 smaller
        for (int k = 1; k <= 8; ++k)
        {
            const auto col = (k - 1) % 4, row = (k - 1) / 4;
            // The number of drawing units that fill the cell's width less 3 pixels each side. The
            // smaller figure scales 5 to 7 up by about 1.21 against the others, so they use more
            // of the cell's resolution.
            const auto drawn = (k >= 5 && k <= 7) ? 96.0f : 116.0f;
            const auto inner = (float) (cw - 6);
            const auto& section = recipe.section ("microphone " + juce::String (k));
            const Finish f { section.colour ("body", defaults[k - 1].body), section.colour ("grille", defaults[k - 1].grille) };
            // Restores the context at the end of each pass; otherwise the cell transforms would
            // pile up.
            juce::Graphics::ScopedSaveState state (g);
            // Scaling comes first, so the offset to the cell's centre stays in sheet pixels.
            // Microphone 6 lands in column 1, row 1. Nothing clips to the cell, so a drawing that
            // grows too large would run into its neighbour.
            g.addTransform (juce::AffineTransform::scale (inner / drawn)
                                .translated ((float) (col * cw) + cw * 0.5f, (float) (row * ch) + ch * 0.5f));
            switch (k)
            {
                case 1: drawU87 (g, f); break;
                case 2: drawC414 (g, f); break;
                case 3: drawR121 (g, f); break;
                case 4: drawSM57 (g, f); break;
                case 5: drawPencil (g, f, 10.0f, false); break;
                case 6: drawPencil (g, f, 10.5f, true); break;
                case 7: draw4038 (g, f); break;
                default: drawC800G (g, f); break;
            }
        }
        return true;
    }
}

} // namespace corvantis
