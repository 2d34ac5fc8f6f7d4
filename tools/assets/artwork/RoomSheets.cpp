/*
 * Paints rooms as flat polygons seen through a pinhole camera, gives them a photographic finish
 * and stacks them into sheets. render() looks the file name up in a table and calls renderRoom for
 * each row, which reads that room's recipe section, builds a Scene and hands it to one painter
 * function. There is no depth test: whatever is painted later covers what came before, so the
 * order of calls in a painter is part of the picture. A painter draws its random values from the
 * single generator in its Scene, so adding or removing one draw shifts the values that follow in
 * that room.
 */
#include "RoomSheets.h"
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
    using Section = ArtworkRecipe::Section;
    constexpr float pi = juce::MathConstants<float>::pi;

    struct V3 { float x, y, z; };

    // A pinhole camera looking down +z from the origin, y up, in metres.
    struct Camera
    {
        // width, height, focal and horizon are in pixels, eye and x in metres. horizon is the
        // pixel row on which points at eye height land, at whatever distance. renderRoom fills
        // these by position, so their order matters.
        float width, height, focal, horizon, eye, x = 0;

        P at (float X, float Y, float Z) const
        {
            // Keeps points at or behind the camera from dividing by zero or flipping to the other
            // side. With focal 560 and eye 1.25, a floor point 2 m to the right at Z = 7 lands 160
            // pixels right of centre and 100 below the horizon.
            Z = juce::jmax (Z, 0.05f);
            return { width * 0.5f + focal * (X - x) / Z, horizon - focal * (Y - eye) / Z };
        }

        Path quad (std::initializer_list<V3> corners) const
        {
            // Corners must be given in order round the outline, or the shape crosses itself.
            // Projecting only the corners is enough, because a pinhole camera keeps straight edges
            // straight.
            Path p;
            bool first = true;
            for (auto& c : corners)
            {
                const auto q = at (c.x, c.y, c.z);
                if (first) p.startNewSubPath (q); else p.lineTo (q);
                first = false;
            }
            p.closeSubPath();
            return p;
        }

        // rectangles on the room's planes
        Path back (float x0, float x1, float y0, float y1, float z) const { return quad ({ { x0, y0, z }, { x1, y0, z }, { x1, y1, z }, { x0, y1, z } }); }
        // A rectangle on a plane of constant X, running in depth from z0 to z1; used for the side
        // walls and for things hung on them.
        Path side (float X, float z0, float z1, float y0, float y1) const { return quad ({ { X, y0, z0 }, { X, y0, z1 }, { X, y1, z1 }, { X, y1, z0 } }); }
        // y lifts the rectangle off the ground: the room height turns it into the ceiling, and a
        // few millimetres place a rug. The lift doesn't decide what covers what; paint order does.
        Path floor (float x0, float x1, float z0, float z1, float y = 0) const { return quad ({ { x0, y, z0 }, { x1, y, z0 }, { x1, y, z1 }, { x0, y, z1 } }); }
    };

    struct Room
    {
        // The room is centred on x = 0 and its surfaces begin at nearZ, just in front of the
        // camera. renderRoom replaces width, height and depth from the recipe but leaves nearZ
        // alone.
        float width = 8, height = 3.2f, depth = 7, nearZ = 0.6f;
        float left() const { return -width * 0.5f; }
        float right() const { return width * 0.5f; }
    };

    struct Scene
    {
        // g and s are references, so the Graphics and the recipe section must outlive the Scene.
        // cam, room and rng are its own copies, and painters take the Scene by reference so that
        // rng advances.
        juce::Graphics& g;
        Camera cam;
        Room room;
        Art::Rng rng;
        const Section& s;

        Colour c (const char* key, juce::uint32 fallback) const { return s.colour (key, Colour (fallback)); }

        void fill (const Path& p, Colour colour) { g.setColour (colour); g.fillPath (p); }

        // the box of the room: back wall, two side walls, floor and ceiling
        void shell (Colour wall, Colour sideWall, Colour floor, Colour ceiling)
        {
            // Call this first in a painter, since it covers the room's surfaces with flat colour.
            // Those colours then remain visible in the gaps between bricks, slats or blocks
            // painted on top.
            const auto L = room.left(), Rt = room.right(), H = room.height, D = room.depth, N = room.nearZ;
            fill (cam.floor (L, Rt, N, D), floor);
            fill (cam.floor (L, Rt, N, D, H), ceiling);
            fill (cam.side (L, N, D, 0, H), sideWall);
            fill (cam.side (Rt, N, D, 0, H), sideWall);
            fill (cam.back (L, Rt, 0, H, D), wall);
        }

        // planks running from the camera to the back wall
        void floorPlanks (Colour base, float plankWidth, float variation, float seamAlpha)
        {
            const auto L = room.left(), Rt = room.right(), D = room.depth, N = room.nearZ;
            for (float x = L; x < Rt; x += plankWidth)
            {
                // Each strip starts up to 1.5 m before the near edge, so the end joints of
                // neighbouring strips don't line up. A plank from -0.4 to 1.2 is drawn from 0.6
                // when nearZ is 0.6.
                float z = N - rng.range (0.0f, 1.5f);
                while (z < D)
                {
                    const auto len = rng.range (0.9f, 2.2f);
                    const auto z1 = juce::jmin (D, z + len);
                    // A variation of 0.1 gives a brightness between 0.9 and 1.1 of the base, and
                    // the hue moves by up to a hundredth of the colour wheel either way.
                    const auto tone = base.withMultipliedBrightness (1.0f + rng.range (-variation, variation))
                                          .withRotatedHue (rng.range (-0.01f, 0.01f));
                    fill (cam.floor (x, x + plankWidth, juce::jmax (z, N), z1), tone);
                    // Seams are one pixel wide at whatever distance, so they look denser towards
                    // the back wall; seamAlpha is how a room softens them.
                    g.setColour (Colour (0xFF000000).withAlpha (seamAlpha));
                    g.strokePath (cam.floor (x, x + plankWidth, juce::jmax (z, N), z1), juce::PathStrokeType (1.0f));
                    z = z1;
                }
            }
        }

        // vertical boards on the back wall and on both side walls
        void wallBoards (Colour base, float boardWidth, float variation, bool sides, bool backWall)
        {
            const auto L = room.left(), Rt = room.right(), H = room.height, D = room.depth, N = room.nearZ;
            // Random values are drawn only for the walls asked for, so changing either flag also
            // changes the planks and other random details painted afterwards.
            if (backWall)
                for (float x = L; x < Rt; x += boardWidth)
                {
                    const auto tone = base.withMultipliedBrightness (1.0f + rng.range (-variation, variation));
                    fill (cam.back (x, x + boardWidth, 0, H, D), tone);
                    g.setColour (Colour (0x50000000));
                    g.strokePath (cam.back (x, x + boardWidth, 0, H, D), juce::PathStrokeType (1.0f));
                }
            if (sides)
                for (auto X : { L, Rt })
                    for (float z = N; z < D; z += boardWidth)
                    {
                        // Starts from 0.9 rather than 1.0, which leaves the side walls a tenth
                        // darker on average than the back wall and helps the corner to read.
                        const auto tone = base.withMultipliedBrightness (0.9f + rng.range (-variation, variation));
                        fill (cam.side (X, z, juce::jmin (D, z + boardWidth), 0, H), tone);
                        g.setColour (Colour (0x50000000));
                        g.strokePath (cam.side (X, z, juce::jmin (D, z + boardWidth), 0, H), juce::PathStrokeType (1.0f));
                    }
        }

        // a window in a side wall: frame, bright view, glazing bars, and the light it throws
        void sideWindow (float X, float z0, float z1, float y0, float y1, Colour sky, Colour frame, Colour view, float floorLight)
        {
            const auto outline = cam.side (X, z0, z1, y0, y1);
            // The gradient runs down the window's bounds on screen, from a brightened sky at the
            // top to the view colour at the bottom; it doesn't follow the perspective.
            const auto b = outline.getBounds();
            juce::ColourGradient daylight (sky.brighter (0.3f), b.getX(), b.getY(), view, b.getX(), b.getBottom(), false);
            g.setGradientFill (daylight);
            g.fillPath (outline);
            g.setColour (frame);
            g.strokePath (outline, juce::PathStrokeType (6.0f));
            // The upright bar stands at the middle in metres, so the far half looks narrower on
            // screen. The crossbar height scales the sum of both heights: 0.9 to 2.5 puts it at
            // 1.87, but 2.3 to 2.9 puts it at 2.86, close to the top. It stays inside only while
            // 0.55 * y0 is below 0.45 * y1.
            const auto zm = (z0 + z1) * 0.5f, ym = (y0 + y1) * 0.55f;
            g.drawLine ({ cam.at (X, y0, zm), cam.at (X, y1, zm) }, 4.0f);
            g.drawLine ({ cam.at (X, ym, z0), cam.at (X, ym, z1) }, 4.0f);
            if (floorLight > 0)
            {
                // the patch of light on the floor, thrown away from the window
                const auto dir = X < 0 ? 1.0f : -1.0f;
                // The patch starts at the foot of the wall, reaches 2.4 m into the room and slides
                // 0.8 m deeper on the way. From a left wall at -4 it ends at x = -1.6.
                const auto patch = cam.quad ({ { X, 0, z0 }, { X, 0, z1 }, { X + dir * 2.4f, 0, z1 + 0.8f }, { X + dir * 2.4f, 0, z0 + 0.8f } });
                g.setColour (Colour (0xFFFFF3D6).withAlpha (floorLight));
                g.fillPath (patch);
            }
        }

        void glow (P centre, float radius, Colour colour)
        {
            // Fades to the same colour at zero alpha, so the rim doesn't turn grey. The radius is
            // in pixels and doesn't shrink with distance; callers have to pick a smaller one for
            // something far away.
            juce::ColourGradient gl (colour, centre.x, centre.y, colour.withAlpha (0.0f), centre.x + radius, centre.y, true);
            g.setGradientFill (gl);
            g.fillEllipse (centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
        }

        // soft darkening where walls meet floor and ceiling
        void corners (float strength)
        {
            const auto L = room.left(), Rt = room.right(), H = room.height, D = room.depth;
            for (int k = 0; k < 6; ++k)
            {
                // Six strips of growing width overlap, each with a sixth of the strength, which
                // gives a stepped fade. With strength 0.35 the innermost part ends about 30%
                // darker. The floor strip reaches 0.24 m out from the back wall. Painters call
                // this last, so it also darkens furniture standing there.
                const auto d = 0.04f * (float) (k + 1);
                g.setColour (Colour (0xFF000000).withAlpha (strength / 6.0f));
                g.fillPath (cam.floor (L, Rt, D - d, D));
                g.fillPath (cam.back (L, Rt, H - d * 1.5f, H, D));
                g.fillPath (cam.side (L, room.nearZ, D, 0, d * 2));
                g.fillPath (cam.side (Rt, room.nearZ, D, 0, d * 2));
            }
        }

        // an axis-aligned box: front, top and the side facing the camera
        void box (float x0, float x1, float y0, float y1, float z0, float z1, Colour colour)
        {
            // Chooses the faces by where the camera is: a top only below eye height, a side only
            // when the whole box lies left or right of the camera. With the eye at 1.25, a box
            // 0.75 high shows its top and one 1.3 high doesn't. Undersides are not drawn.
            const auto top = y1 < cam.eye;
            if (top)
                fill (cam.quad ({ { x0, y1, z0 }, { x1, y1, z0 }, { x1, y1, z1 }, { x0, y1, z1 } }), colour.brighter (0.15f));
            if (x1 < cam.x)
                fill (cam.side (x1, z0, z1, y0, y1), colour.darker (0.25f));
            if (x0 > cam.x)
                fill (cam.side (x0, z0, z1, y0, y1), colour.darker (0.25f));
            // The front goes last, at the near depth z0, so it covers the edges of the top and
            // side where they meet.
            fill (cam.back (x0, x1, y0, y1, z0), colour);
        }

        void picture (float x0, float x1, float y0, float y1, float z, Colour frame, Colour a, Colour b)
        {
            const auto outline = cam.back (x0, x1, y0, y1, z);
            // A rectangle parallel to the back wall stays upright after projection, so its bounds
            // are its exact shape and plain rectangles can be used from here on.
            const auto r = outline.getBounds();
            g.setColour (Colour (0x40000000));
            g.fillRect (r.translated (3, 4));
            g.setColour (frame);
            g.fillRect (r);
            juce::ColourGradient art (a, r.getX(), r.getY(), b, r.getRight(), r.getBottom(), false);
            g.setGradientFill (art);
            // The border is 8% of the picture's width on all four sides, so it is equally thick
            // whatever the height.
            g.fillRect (r.reduced (r.getWidth() * 0.08f));
        }
    };

    //==============================================================================
    void bedroom (Scene& sc)
    {
        auto& g = sc.g;
        const auto wall = sc.c ("wall", 0xFFC7AE92);
        sc.shell (wall, wall.darker (0.12f), sc.c ("floor", 0xFF7E5234), sc.c ("ceiling", 0xFFE9E1D4));
        // striped wallpaper
        for (float x = sc.room.left(); x < sc.room.right(); x += 0.24f)
            sc.fill (sc.cam.back (x, x + 0.08f, 0, sc.room.height, sc.room.depth), Colour (0x14FFFFFF));
        // The stripes repeat each 0.24 m and are 0.08 m wide, as on the back wall, but in a
        // slightly weaker white.
        for (auto X : { sc.room.left(), sc.room.right() })
            for (float z = sc.room.nearZ; z < sc.room.depth; z += 0.24f)
                sc.fill (sc.cam.side (X, z, z + 0.08f, 0, sc.room.height), Colour (0x10FFFFFF));
        sc.floorPlanks (sc.c ("floor", 0xFF7E5234), 0.2f, 0.1f, 0.35f);
        // skirting
        sc.fill (sc.cam.back (sc.room.left(), sc.room.right(), 0, 0.12f, sc.room.depth), Colour (0xFFEDE6DA));
        sc.sideWindow (sc.room.left(), 2.0f, 4.4f, 0.9f, 2.5f, sc.c ("sky", 0xFFBFD6E6), Colour (0xFFF2EDE4), Colour (0xFF8FA37A), 0.22f);
        // curtains either side of the window
        const auto curtain = sc.c ("curtain", 0xFF9C4A3A);
        // The curtains hang 5 cm inside the room. The near one spans 1.6 to 2.05 and just overlaps
        // the window's edge at 2.0; the far one begins at its other edge, 4.4.
        for (auto z : { 1.6f, 4.4f })
            sc.fill (sc.cam.side (sc.room.left() + 0.05f, z, z + 0.45f, 0.3f, 2.8f), curtain);
        // bed with headboard against the right wall
        const auto linen = sc.c ("linen", 0xFFEDE8DF);
        sc.box (2.0f, 4.0f, 0.0f, 0.55f, 2.6f, 5.2f, Colour (0xFF6A4630));
        // The bed is a stack in which each box starts at the height where the one below ends:
        // 0.55, then 0.75. Changing one height means moving the boxes above it.
        sc.box (2.0f, 4.0f, 0.55f, 0.75f, 2.6f, 5.0f, linen);
        sc.box (2.2f, 3.8f, 0.75f, 0.9f, 4.4f, 4.9f, Colour (0xFFF7F3EC));
        sc.box (2.0f, 4.0f, 0.0f, 1.3f, 5.2f, 5.35f, Colour (0xFF5A3A28));
        // Starts just inside the linen, at 0.56, and rises to 0.8, so it stands 5 cm above it and
        // covers the bed's nearest metre.
        sc.box (2.0f, 3.95f, 0.56f, 0.8f, 2.6f, 3.6f, sc.c ("blanket", 0xFF6F8C9A));
        // rug, picture and a bedside lamp
        g.setColour (sc.c ("rug", 0xFF8E5A48).withAlpha (0.9f));
        g.fillPath (sc.cam.floor (-1.6f, 1.4f, 3.0f, 5.6f, 0.005f));
        g.setColour (Colour (0x50EFE4CC));
        // The border is the rug's rectangle drawn again 0.15 m further in on each side, so the two
        // sets of numbers must change together.
        g.strokePath (sc.cam.floor (-1.45f, 1.25f, 3.15f, 5.45f, 0.006f), juce::PathStrokeType (3.0f));
        sc.picture (-1.0f, 0.2f, 1.5f, 2.3f, sc.room.depth - 0.02f, Colour (0xFF3A2A20), Colour (0xFF6E8FA3), Colour (0xFFD9B98A));
        sc.box (3.0f, 3.5f, 0.0f, 0.5f, 5.6f, 6.1f, Colour (0xFF5E3E2A));
        sc.box (3.15f, 3.35f, 0.5f, 0.9f, 5.8f, 5.9f, Colour (0xFFE9D3A6));
        sc.glow (sc.cam.at (3.25f, 0.85f, 5.85f), 160, Colour (0x50FFD28A));
        sc.corners (0.35f);
    }

    void woodenRoom (Scene& sc)
    {
        auto& g = sc.g;
        const auto wood = sc.c ("wall", 0xFFA26A3C);
        sc.shell (wood, wood.darker (0.1f), sc.c ("floor", 0xFF6A4326), sc.c ("ceiling", 0xFF8E5C34));
        // Boards cover the back and both side walls, so the ceiling slats, diffusers and window
        // have to be painted after this.
        sc.wallBoards (wood, 0.16f, 0.12f, true, true);
        // ceiling slats
        for (float x = sc.room.left(); x < sc.room.right(); x += 0.3f)
            sc.fill (sc.cam.floor (x, x + 0.04f, sc.room.nearZ, sc.room.depth, sc.room.height - 0.001f), Colour (0x40000000));
        sc.floorPlanks (sc.c ("floor", 0xFF6A4326), 0.22f, 0.12f, 0.4f);
        // slatted diffusers on the back wall
        for (int i = 0; i < 14; ++i)
        {
            const auto x = -1.8f + 0.26f * (float) i;
            // The sine gives uneven depths between 0.05 and 0.25 m without using the random
            // generator: i = 0 gives 0.05 and i = 1 about 0.25. Changing the number of slats
            // therefore leaves later random values as they are.
            const auto d = 0.05f + 0.2f * std::abs (std::sin ((float) i * 1.7f));
            sc.box (x, x + 0.2f, 0.6f, 2.4f, sc.room.depth - d, sc.room.depth, wood.brighter (0.12f));
        }
        sc.sideWindow (sc.room.right(), 2.4f, 4.2f, 1.0f, 2.4f, sc.c ("sky", 0xFFD2DEE6), Colour (0xFF4A2E1A), Colour (0xFF7F9468), 0.18f);
        // pendant lamps and their light
        for (auto x : { -2.0f, 2.0f })
        {
            // The cord and bulb are placed in metres, but the glow and the bulb's ellipse are
            // sized in pixels. The glow comes first so that the bright bulb stays crisp on top of
            // it.
            const auto top = sc.cam.at (x, sc.room.height, 4.0f), bulb = sc.cam.at (x, 2.4f, 4.0f);
            g.setColour (Colour (0xFF1E1410));
            g.drawLine ({ top, bulb }, 1.5f);
            sc.glow (bulb, 110, Colour (0x80FFD9A0));
            g.setColour (Colour (0xFFFFF0D0));
            g.fillEllipse (bulb.x - 7, bulb.y - 4, 14, 12);
        }
        sc.box (-3.6f, -2.4f, 0.0f, 0.45f, 3.0f, 4.0f, Colour (0xFF5C3A22));
        // The backrest stands on the seat, starting at its height of 0.45, on the side next to the
        // left wall.
        sc.box (-3.6f, -3.4f, 0.45f, 1.1f, 3.0f, 4.0f, Colour (0xFF5C3A22));
        sc.corners (0.45f);
    }

    void scandinavian (Scene& sc)
    {
        auto& g = sc.g;
        const auto wall = sc.c ("wall", 0xFFE8E5DF);
        sc.shell (wall, wall.darker (0.07f), sc.c ("floor", 0xFFCFB08A), sc.c ("ceiling", 0xFFF4F2EE));
        sc.floorPlanks (sc.c ("floor", 0xFFCFB08A), 0.25f, 0.06f, 0.18f);
        // a wide window in the back wall with trees outside
        const auto frame = sc.cam.back (-2.2f, 1.6f, 0.5f, 2.6f, sc.room.depth);
        const auto b = frame.getBounds();
        // Both x values are 0, which makes the gradient purely vertical. The even mix of sky and
        // trees is placed at 55% of the way down, leaving the sky slightly more than half.
        juce::ColourGradient view (sc.c ("sky", 0xFFDCE8EE), 0, b.getY(), sc.c ("trees", 0xFF7E9A72), 0, b.getBottom(), false);
        view.addColour (0.55, sc.c ("sky", 0xFFDCE8EE).interpolatedWith (sc.c ("trees", 0xFF7E9A72), 0.5f));
        g.setGradientFill (view);
        g.fillPath (frame);
        {
            // trees outside, seen only through the glass
            juce::Graphics::ScopedSaveState clip (g);
            // The glows for the trees are soft discs that spill past the window; without this clip
            // they would stain the wall. The scope ends before the frame is stroked, so the frame
            // keeps its full width.
            g.reduceClipRegion (frame);
            for (int i = 0; i < 9; ++i)
                sc.glow ({ b.getX() + b.getWidth() * sc.rng.range (0.0f, 1.0f), b.getY() + b.getHeight() * sc.rng.range (0.45f, 0.9f) },
                         b.getHeight() * sc.rng.range (0.2f, 0.35f), sc.c ("trees", 0xFF7E9A72).darker (0.3f).withAlpha (0.6f));
        }
        g.setColour (Colour (0xFF2C2C2A));
        g.strokePath (frame, juce::PathStrokeType (5.0f));
        // The bar is at -0.3, the middle of the window's -2.2 to 1.6; move it when the window's
        // sides change.
        g.drawLine ({ sc.cam.at (-0.3f, 0.5f, sc.room.depth), sc.cam.at (-0.3f, 2.6f, sc.room.depth) }, 4.0f);
        // the daylight on the floor
        g.setColour (Colour (0x40FFFFFF));
        // Starts along the foot of the back wall beneath the window and comes forward to z = 4.4,
        // drifting right and widening from 3.8 to 4 m.
        g.fillPath (sc.cam.quad ({ { -2.2f, 0, sc.room.depth }, { 1.6f, 0, sc.room.depth }, { 2.4f, 0, 4.4f }, { -1.6f, 0, 4.4f } }));
        // plant, stool, shelf and a black pendant
        sc.box (-3.4f, -2.8f, 0, 0.45f, 4.6f, 5.2f, Colour (0xFFE2DCD0));
        for (int i = 0; i < 22; ++i)
        {
            // Leaves scatter up to 0.5 m either side of the pot's centre at -3.1, from just above
            // its rim to 1.7 m up. They share one depth, the middle of the pot, so their sizes
            // vary only through the random radius.
            const auto leaf = sc.cam.at (-3.1f + sc.rng.range (-0.5f, 0.5f), 0.5f + sc.rng.range (0.0f, 1.2f), 4.9f);
            sc.glow (leaf, sc.rng.range (14.0f, 26.0f), Colour (0xFF4F7A48).withAlpha (0.85f));
        }
        sc.box (2.4f, 3.0f, 0, 0.45f, 4.0f, 4.5f, Colour (0xFFC9A47A));
        sc.box (2.0f, 3.8f, 1.4f, 1.46f, 6.6f, 7.0f, Colour (0xFFD2B48E));
        const auto top = sc.cam.at (0.8f, sc.room.height, 4.6f), lamp = sc.cam.at (0.8f, 2.35f, 4.6f);
        g.setColour (Colour (0xFF222222));
        g.drawLine ({ top, lamp }, 1.2f);
        Path shade;
        // The shade is a trapezoid in pixels, 16 wide at the top and 52 at the bottom. It is
        // filled with the colour still set for the cord.
        shade.startNewSubPath (lamp.x - 8, lamp.y);
        shade.lineTo (lamp.x + 8, lamp.y);
        shade.lineTo (lamp.x + 26, lamp.y + 22);
        shade.lineTo (lamp.x - 26, lamp.y + 22);
        shade.closeSubPath();
        g.fillPath (shade);
        sc.corners (0.15f);
    }

    void studioA (Scene& sc)
    {
        auto& g = sc.g;
        const auto fabric = sc.c ("panels", 0xFF3D4652);
        sc.shell (Colour (0xFF50483F), Colour (0xFF4A433B), sc.c ("floor", 0xFF4B3A2E), Colour (0xFF2A2726));
        sc.floorPlanks (sc.c ("floor", 0xFF6B4E36), 0.2f, 0.08f, 0.35f);
        // fabric panels in frames on the side walls
        for (auto X : { sc.room.left(), sc.room.right() })
            for (float z = 1.0f; z < sc.room.depth - 0.6f; z += 1.2f)
                for (auto y : { 0.4f, 1.7f })
                {
                    // The larger rectangle is painted first and shows as a 5 cm frame round the
                    // fabric. Panels are 1.1 m long at steps of 1.2 m, leaving a 10 cm gap of bare
                    // wall.
                    sc.fill (sc.cam.side (X, z, z + 1.1f, y, y + 1.2f), Colour (0xFF6B5540));
                    sc.fill (sc.cam.side (X, z + 0.05f, z + 1.05f, y + 0.05f, y + 1.15f), fabric.withMultipliedBrightness (sc.rng.range (0.9f, 1.1f)));
                }
        // the control room window in the back wall, console lights behind the glass
        const auto glass = sc.cam.back (-1.6f, 1.6f, 1.0f, 2.3f, sc.room.depth);
        const auto gb = glass.getBounds();
        juce::ColourGradient dim (Colour (0xFF2A3438), 0, gb.getY(), Colour (0xFF11161A), 0, gb.getBottom(), false);
        g.setGradientFill (dim);
        g.fillPath (glass);
        for (int i = 0; i < 40; ++i)
        {
            // The lights keep to the lower part of the glass, between 60% and 92% of the way down.
            // Colours rotate with i % 3, so only their positions are random.
            const auto p = P (gb.getX() + gb.getWidth() * sc.rng.range (0.05f, 0.95f), gb.getY() + gb.getHeight() * sc.rng.range (0.6f, 0.92f));
            const Colour leds[] = { Colour (0xFFFF6A3A), Colour (0xFF7CFF9A), Colour (0xFFFFD36A) };
            sc.glow (p, 4.0f, leds[i % 3].withAlpha (0.9f));
        }
        g.setColour (Colour (0x30FFFFFF));
        // A thick, faint diagonal stroke stands for a reflection. The frame is stroked after it so
        // that the frame isn't whitened.
        g.drawLine ({ P (gb.getX() + 20, gb.getBottom()), P (gb.getX() + 90, gb.getY()) }, 18.0f);
        g.setColour (Colour (0xFF2A221C));
        g.strokePath (glass, juce::PathStrokeType (8.0f));
        // wooden diffusers either side of the window
        for (auto x0 : { -3.8f, 1.9f })
            for (int i = 0; i < 10; ++i)
            {
                const auto x = x0 + 0.19f * (float) i;
                // The squares modulo 7 run 0, 1, 4, 2, 2, 4, 1 and repeat, as in a quadratic
                // residue diffuser. The depth goes from 0.04 to about 0.18 m, and because d is
                // added to the brightness the deeper blocks are also lighter.
                const auto d = 0.04f + 0.25f * (float) ((i * i) % 7) / 7.0f;
                sc.box (x, x + 0.17f, 0.5f, 2.7f, sc.room.depth - d, sc.room.depth, Colour (0xFF9A7048).withMultipliedBrightness (0.85f + d));
            }
        // a baffle and a rug, and warm spots from the ceiling
        sc.box (-3.0f, -1.9f, 0.05f, 1.8f, 3.4f, 3.5f, fabric.darker (0.2f));
        g.setColour (sc.c ("rug", 0xFF7A3A2A));
        g.fillPath (sc.cam.floor (-1.8f, 1.8f, 2.8f, 5.8f, 0.005f));
        for (auto x : { -2.5f, 0.0f, 2.5f })
        {
            // A small bright spot marks the lamp just below the ceiling. The beam under it is a
            // flat trapezoid at the same depth, 0.4 m wide at the ceiling and 2 m at the floor.
            sc.glow (sc.cam.at (x, sc.room.height - 0.02f, 4.5f), 40, Colour (0xC0FFE6B0));
            g.setColour (Colour (0x18FFD9A0));
            g.fillPath (sc.cam.quad ({ { x - 0.2f, sc.room.height, 4.5f }, { x + 0.2f, sc.room.height, 4.5f }, { x + 1.0f, 0, 4.5f }, { x - 1.0f, 0, 4.5f } }));
        }
        sc.corners (0.5f);
    }

    void nashville (Scene& sc)
    {
        auto& g = sc.g;
        const auto brick = sc.c ("brick", 0xFF8A4A34);
        // The two wall colours act as joints: the back one shows as mortar between the bricks, the
        // side one in the 3 cm gaps between the wood slats.
        sc.shell (Colour (0xFF5A3A2A), Colour (0xFF5C3C28), sc.c ("floor", 0xFF5E3E26), Colour (0xFF2C221C));
        // brick back wall
        const auto D = sc.room.depth;
        int row = 0;
        for (float y = 0; y < sc.room.height; y += 0.075f, ++row)
            for (float x = sc.room.left() - (row % 2 ? 0.11f : 0.0f); x < sc.room.right(); x += 0.22f)
            {
                // Bricks are 0.205 by 0.062 m on a grid of 0.22 by 0.075, and the difference is
                // the mortar. Odd rows start half a brick to the left; the clamps below trim them
                // at the side walls.
                const auto tone = brick.withMultipliedBrightness (sc.rng.range (0.78f, 1.15f)).withRotatedHue (sc.rng.range (-0.015f, 0.015f));
                sc.fill (sc.cam.back (juce::jmax (x, sc.room.left()), juce::jmin (x + 0.205f, sc.room.right()), y, y + 0.062f, D), tone);
            }
        // wood slat side walls
        for (auto X : { sc.room.left(), sc.room.right() })
            for (float z = sc.room.nearZ; z < D; z += 0.12f)
                sc.fill (sc.cam.side (X, z, z + 0.09f, 0, sc.room.height), sc.c ("wood", 0xFF9A6638).withMultipliedBrightness (sc.rng.range (0.85f, 1.1f)));
        sc.floorPlanks (sc.c ("floor", 0xFF5E3E26), 0.18f, 0.12f, 0.4f);
        // a patterned rug and two amplifiers
        const auto rug = sc.cam.floor (-2.0f, 2.0f, 2.6f, 6.0f, 0.005f);
        g.setColour (sc.c ("rug", 0xFF8C2E22));
        g.fillPath (rug);
        for (int i = 1; i < 6; ++i)
        {
            // Five nested borders, each 12 cm further in than the last, light for odd i and dark
            // for even. The innermost, i = 5, runs from -1.4 to 1.4 across and from 3.2 to 5.4 in
            // depth.
            const auto k = 0.12f * (float) i;
            g.setColour ((i % 2 ? Colour (0x70E8C27A) : Colour (0x60203048)));
            g.strokePath (sc.cam.floor (-2.0f + k, 2.0f - k, 2.6f + k, 6.0f - k, 0.006f), juce::PathStrokeType (3.0f));
        }
        for (auto x : { -3.4f, 2.6f })
        {
            sc.box (x, x + 0.8f, 0, 0.65f, 5.6f, 5.9f, Colour (0xFF1E1A18));
            // The cloth and the panel above it lie 1 cm in front of the cabinet's front at 5.6.
            // They must follow the box, which would otherwise paint over them.
            sc.fill (sc.cam.back (x + 0.06f, x + 0.74f, 0.06f, 0.48f, 5.59f), Colour (0xFFC9B68A));
            sc.fill (sc.cam.back (x + 0.06f, x + 0.74f, 0.52f, 0.6f, 5.59f), Colour (0xFF2C2622));
        }
        // amber lamps
        for (auto x : { -2.8f, 2.8f })
        {
            const auto p = sc.cam.at (x, 1.8f, D - 0.1f);
            // A wide, weak halo first, then a small, nearly white core on the same point; the
            // reverse order would dull the core.
            sc.glow (p, 150, Colour (0x70FFB85A));
            sc.glow (p, 18, Colour (0xFFFFE2A8));
        }
        sc.corners (0.5f);
    }

    void chapel (Scene& sc)
    {
        auto& g = sc.g;
        const auto stone = sc.c ("stone", 0xFFA39A8A);
        const auto D = sc.room.depth, H = sc.room.height;
        sc.shell (stone, stone.darker (0.12f), sc.c ("floor", 0xFF8A8274), stone.darker (0.45f));
        // ashlar blocks
        auto blocks = [&] (auto makeQuad, float span)
        {
            // Lays blocks on a wall of length span, measured in u from one end. makeQuad turns u
            // and height into a polygon, so one routine serves the back wall, where u runs across,
            // and the side walls, where u runs in depth.
            int row = 0;
            for (float y = 0; y < H; y += 0.42f, ++row)
                for (float u = (row % 2 ? -0.35f : 0.0f); u < span; u += 0.7f)
                {
                    const auto tone = stone.withMultipliedBrightness (sc.rng.range (0.82f, 1.1f)).withRotatedHue (sc.rng.range (-0.02f, 0.02f));
                    // Odd rows begin at u = -0.35, half a block early, and the clamp cuts that
                    // first block to 0.33 m. Blocks are 2 cm smaller than their spacing in both
                    // directions, which leaves the shell's stone as the joint.
                    const auto q = makeQuad (juce::jmax (u, 0.0f), juce::jmin (u + 0.68f, span), y, y + 0.4f);
                    sc.fill (q, tone);
                    g.setColour (Colour (0x30000000));
                    g.strokePath (q, juce::PathStrokeType (1.0f));
                }
        };
        blocks ([&] (float a, float b, float y0, float y1) { return sc.cam.back (sc.room.left() + a, sc.room.left() + b, y0, y1, D); }, sc.room.width);
        for (auto X : { sc.room.left(), sc.room.right() })
            blocks ([&] (float a, float b, float y0, float y1) { return sc.cam.side (X, sc.room.nearZ + a, sc.room.nearZ + b, y0, y1); }, D - sc.room.nearZ);
        // floor flags
        for (float x = sc.room.left(); x < sc.room.right(); x += 0.6f)
            for (float z = sc.room.nearZ; z < D; z += 0.6f)
            {
                const auto q = sc.cam.floor (x, x + 0.6f, z, z + 0.6f);
                sc.fill (q, sc.c ("floor", 0xFF8A8274).withMultipliedBrightness (sc.rng.range (0.85f, 1.1f)));
                g.setColour (Colour (0x40000000));
                g.strokePath (q, juce::PathStrokeType (1.0f));
            }
        // pointed windows with stained glass, in the back and side walls
        auto gothic = [&] (std::function<P (float, float)> map, float u0, float u1, float y0, float y1)
        {
            Path w;
            // The outline is built in metres on the wall and projected point by point through map,
            // so a side window is foreshortened correctly. The arch starts 0.9 of the window's
            // width below its tip: a window 1.6 m wide with its top at 5.6 begins to curve at
            // 4.16.
            const auto um = (u0 + u1) * 0.5f, spring = y1 - (u1 - u0) * 0.9f;
            w.startNewSubPath (map (u0, y0));
            w.lineTo (map (u0, spring));
            for (int i = 1; i <= 12; ++i)
            {
                const auto t = (float) i / 12.0f;
                // At t = 1 this reaches the tip in the middle. Halfway, at t = 0.5, it has covered
                // 71% of the way across and 67% of the way up.
                w.lineTo (map (u0 + (um - u0) * std::sin (t * pi * 0.5f), spring + (y1 - spring) * (1 - std::pow (1 - t, 1.6f))));
            }
            // Runs down the other side, mirrored. It starts at 11 because i = 12 would repeat the
            // tip, and ends at t = 0, where the right edge becomes straight.
            for (int i = 11; i >= 0; --i)
            {
                const auto t = (float) i / 12.0f;
                w.lineTo (map (u1 - (u1 - um) * std::sin (t * pi * 0.5f), spring + (y1 - spring) * (1 - std::pow (1 - t, 1.6f))));
            }
            w.lineTo (map (u1, y0));
            w.closeSubPath();
            g.setColour (stone.darker (0.5f));
            // The stone surround is stroked before the clip is set. The glass then covers its
            // inner half, leaving about 3.5 pixels outside the opening.
            g.strokePath (w, juce::PathStrokeType (7.0f));
            g.saveState();
            g.reduceClipRegion (w);
            const auto b = w.getBounds();
            const Colour glassColours[] = { Colour (0xFF2E4FA0), Colour (0xFFB83A2E), Colour (0xFFE2B03C), Colour (0xFF3C8A5A), Colour (0xFF6A3C8E) };
            // Five panes across, but never smaller than 6 pixels. The minimum keeps a strongly
            // foreshortened window from breaking into specks, and keeps the loops' step above
            // zero.
            const auto cell = juce::jmax (6.0f, b.getWidth() / 5.0f);
            for (float y = b.getY(); y < b.getBottom(); y += cell)
                for (float x = b.getX(); x < b.getRight(); x += cell)
                {
                    // The index range must match glassColours, which has five entries. The panes
                    // are upright squares on screen; only the clip gives them the window's shape.
                    g.setColour (glassColours[sc.rng.integer (0, 4)].withMultipliedBrightness (sc.rng.range (0.9f, 1.4f)));
                    g.fillRect (juce::Rectangle<float> (x, y, cell, cell));
                }
            g.setColour (Colour (0xFF1A1612));
            for (float x = b.getX(); x < b.getRight(); x += cell)
                g.drawLine (x, b.getY(), x, b.getBottom(), 1.2f);
            for (float y = b.getY(); y < b.getBottom(); y += cell)
                g.drawLine (b.getX(), y, b.getRight(), y, 1.2f);
            g.restoreState();
            // Comes after restoreState so that the light spills over the surrounding stone.
            sc.glow (b.getCentre(), b.getHeight() * 0.9f, Colour (0x30FFE6C0));
        };
        // These heights are fixed, so the recipe has to give this room a height above 5.6 m for
        // the point to stay under the ceiling; the general fallback of 3.2 is too low.
        gothic ([&] (float u, float y) { return sc.cam.at (u, y, D); }, -0.8f, 0.8f, 1.6f, 5.6f);
        // Side windows are 1.1 m wide and 2.4 m apart, and stop before the back wall. For a depth
        // of 7 they start at 1.6 and 4.0.
        for (auto X : { sc.room.left(), sc.room.right() })
            for (float z = 1.6f; z < D - 1.5f; z += 2.4f)
                gothic ([&, X] (float u, float y) { return sc.cam.at (X, y, u); }, z, z + 1.1f, 1.8f, 5.0f);
        // pews either side of the aisle
        for (float z = 2.2f; z < D - 0.8f; z += 0.9f)
            for (auto x : { -3.6f, 0.9f })
            {
                // Each pew is a seat with a thin back at its far edge. The left ones end at -0.9
                // and the right ones begin at 0.9, which leaves an aisle of 1.8 m.
                sc.box (x, x + 2.7f, 0, 0.45f, z, z + 0.4f, Colour (0xFF5A3A24));
                sc.box (x, x + 2.7f, 0.45f, 0.95f, z + 0.36f, z + 0.44f, Colour (0xFF4E321F));
            }
        // candles at the far end
        for (auto x : { -1.4f, 1.4f })
        {
            const auto p = sc.cam.at (x, 1.2f, D - 0.3f);
            sc.glow (p, 70, Colour (0x70FFC870));
            sc.glow (p, 6, Colour (0xFFFFF2C8));
        }
        sc.corners (0.4f);
    }

    void concertHall (Scene& sc)
    {
        auto& g = sc.g;
        const auto D = sc.room.depth, H = sc.room.height;
        const auto wood = sc.c ("wood", 0xFFB0733E);
        sc.shell (Colour (0xFF3A2418), Colour (0xFF4A2C1C), sc.c ("floor", 0xFF8A5A30), Colour (0xFF1E140E));
        sc.floorPlanks (sc.c ("floor", 0xFF8A5A30), 0.14f, 0.08f, 0.3f);
        // the acoustic shell behind the stage: tall curved wooden panels
        for (int i = 0; i < 16; ++i)
        {
            const auto x0 = -6.0f + 0.75f * (float) i;
            // Bends the row of panels towards the audience: bow is 0 at i = 0 and 0.5 m at i = 8.
            // It also feeds the brightness below, so the middle panels are lighter and the curve
            // can be seen although each panel is flat.
            const auto bow = 0.5f * std::cos ((float) (i - 8) / 8.0f * pi * 0.5f);
            const auto z = D - bow;
            sc.fill (sc.cam.back (x0, x0 + 0.73f, 0, 4.2f, z), wood.withMultipliedBrightness (0.85f + 0.25f * bow + sc.rng.range (-0.05f, 0.05f)));
            g.setColour (Colour (0x50000000));
            g.strokePath (sc.cam.back (x0, x0 + 0.73f, 0, 4.2f, z), juce::PathStrokeType (1.2f));
        }
        // organ pipes above the shell
        const auto baseY = 4.4f;
        for (int i = 0; i < 40; ++i)
        {
            const auto x = -3.9f + 0.2f * (float) i;
            // Lengths peak in the middle of the 40 pipes, with a small sine ripple so the tops
            // aren't a clean slope. Pipe 0 is about 1.64 m long and pipe 20 about 3.12, so the
            // tops reach roughly 7.5 m and the room must be higher than that.
            const auto len = 1.6f + 1.4f * (1.0f - std::abs ((float) i - 19.5f) / 20.0f) + 0.2f * std::sin ((float) i * 1.3f);
            const auto q = sc.cam.back (x, x + 0.15f, baseY, baseY + len, D - 0.2f);
            const auto b = q.getBounds();
            juce::ColourGradient metal (Colour (0xFF6E6A62), b.getX(), 0, Colour (0xFF3A3834), b.getRight(), 0, false);
            // The highlight sits off centre, at 35% of the width, which makes a flat rectangle
            // look like a round metal tube.
            metal.addColour (0.35, Colour (0xFFE8E2D2));
            g.setGradientFill (metal);
            g.fillPath (q);
            g.setColour (Colour (0xFF1A1612));
            // The dark mouth is sized from the pipe's width, so it keeps its shape on screen, and
            // sits a tenth of the pipe's length below its top.
            g.fillRect (b.withHeight (b.getWidth() * 0.4f).translated (0, b.getHeight() * 0.1f).reduced (b.getWidth() * 0.2f, 0));
        }
        // The beam spans 4.2 to 4.45 and so hides the joint between the panels' top at 4.2 and the
        // pipes' feet at 4.4; it has to be painted after both.
        sc.fill (sc.cam.back (-4.2f, 4.2f, 4.2f, 4.45f, D - 0.1f), wood.darker (0.3f));
        // balconies with lamps along their fronts, on the side walls
        for (auto X : { sc.room.left(), sc.room.right() })
        {
            // The sign test moves each front 0.6 m from its own wall into the room. The same
            // expression is used for the rail and the lamps, so change all three together.
            sc.fill (sc.cam.side (X + (X < 0 ? 0.6f : -0.6f), sc.room.nearZ, D - 0.6f, 2.6f, 3.3f), Colour (0xFF6E2A22));
            sc.fill (sc.cam.side (X + (X < 0 ? 0.6f : -0.6f), sc.room.nearZ, D - 0.6f, 3.2f, 3.3f), Colour (0xFFC9A054));
            for (float z = 1.0f; z < D - 0.8f; z += 0.8f)
            {
                const auto p = sc.cam.at (X + (X < 0 ? 0.6f : -0.6f), 3.0f, z);
                sc.glow (p, 22, Colour (0xA0FFD890));
            }
        }
        // stage lights from above
        for (auto x : { -3.0f, -1.0f, 1.0f, 3.0f })
        {
            g.setColour (Colour (0x14FFE0A8));
            // The beam leans: it leaves the ceiling at z = 3.5 and meets the floor at 4.5,
            // widening from 0.3 to 2.4 m. The lamps are 2 m apart, so neighbouring beams overlap
            // near the floor and are brighter there.
            g.fillPath (sc.cam.quad ({ { x - 0.15f, H, 3.5f }, { x + 0.15f, H, 3.5f }, { x + 1.2f, 0, 4.5f }, { x - 1.2f, 0, 4.5f } }));
            sc.glow (sc.cam.at (x, 0.01f, 4.5f), 90, Colour (0x30FFE6B8));
        }
        // music stands and chairs in silhouette
        for (auto x : { -2.6f, -1.6f, 1.7f, 2.7f })
        {
            sc.box (x, x + 0.45f, 0, 0.48f, 5.0f, 5.4f, Colour (0xFF1C1410));
            sc.box (x, x + 0.45f, 0.48f, 0.95f, 5.38f, 5.44f, Colour (0xFF1C1410));
        }
        sc.corners (0.5f);
    }

    void loFi (Scene& sc)
    {
        auto& g = sc.g;
        const auto block = sc.c ("block", 0xFF8C8A80);
        const auto D = sc.room.depth, H = sc.room.height;
        sc.shell (block, block.darker (0.15f), sc.c ("floor", 0xFF5A4E44), Colour (0xFF3A3832));
        // cinder block walls
        int row = 0;
        // Odd rows shift by 0.2 m, half a block. Each block is 1 cm smaller than its spacing, so
        // the shell's plain block colour shows as the joint.
        for (float y = 0; y < H; y += 0.2f, ++row)
            for (float x = sc.room.left() - (row % 2 ? 0.2f : 0.0f); x < sc.room.right(); x += 0.4f)
            {
                const auto q = sc.cam.back (juce::jmax (x, sc.room.left()), juce::jmin (x + 0.39f, sc.room.right()), y, y + 0.19f, D);
                sc.fill (q, block.withMultipliedBrightness (sc.rng.range (0.88f, 1.06f)));
            }
        // The side walls get only the level joints, at the same 0.2 m spacing as the back wall's
        // rows so that the lines meet in the corners.
        for (auto X : { sc.room.left(), sc.room.right() })
            for (float y = 0.2f; y < H; y += 0.2f)
                sc.fill (sc.cam.side (X, sc.room.nearZ, D, y, y + 0.012f), Colour (0x40000000));
        // old carpet
        for (float x = sc.room.left(); x < sc.room.right(); x += 0.5f)
            for (float z = sc.room.nearZ; z < D; z += 0.5f)
                sc.fill (sc.cam.floor (x, x + 0.5f, z, z + 0.5f), sc.c ("floor", 0xFF5A4E44).withMultipliedBrightness (sc.rng.range (0.85f, 1.08f)));
        g.setColour (sc.c ("rug", 0xFF6E4A6A).withAlpha (0.85f));
        g.fillPath (sc.cam.floor (-1.6f, 1.2f, 2.8f, 5.4f, 0.005f));
        // egg-crate foam on the back wall
        const auto foam = sc.c ("foam", 0xFF5C5A62);
        for (float x = -2.0f; x < 2.0f; x += 0.16f)
            for (float y = 0.8f; y < 2.4f; y += 0.16f)
            {
                const auto q = sc.cam.back (x, x + 0.16f, y, y + 0.16f, D - 0.05f);
                const auto b = q.getBounds();
                // Light at the top left and dark at the bottom right makes each flat square read
                // as a raised bump, so no geometry is needed.
                juce::ColourGradient bump (foam.brighter (0.3f), b.getX(), b.getY(), foam.darker (0.4f), b.getRight(), b.getBottom(), false);
                g.setGradientFill (bump);
                g.fillPath (q);
            }
        // posters, a small high window, an amp and a lamp
        sc.picture (-3.6f, -2.7f, 1.2f, 2.4f, D - 0.02f, Colour (0xFFE8E0D0), Colour (0xFFD0483A), Colour (0xFF2A3A7A));
        sc.picture (2.5f, 3.4f, 1.0f, 2.1f, D - 0.02f, Colour (0xFF1A1A1A), Colour (0xFFE8C23A), Colour (0xFF3A8A6A));
        // The last argument is 0, so this window throws no patch of light on the floor.
        sc.sideWindow (sc.room.right(), 2.8f, 4.0f, 2.3f, 2.9f, Colour (0xFFB8D8B0), Colour (0xFF3A3A34), Colour (0xFF6A8A5A), 0.0f);
        sc.box (-3.5f, -2.5f, 0, 0.8f, 4.6f, 5.0f, Colour (0xFF2A2420));
        sc.fill (sc.cam.back (-3.42f, -2.58f, 0.08f, 0.62f, 4.59f), Colour (0xFF4A3A2E));
        const auto lamp = sc.cam.at (2.8f, 1.2f, 4.0f);
        sc.glow (lamp, 170, Colour (0x60FFC060));
        sc.glow (lamp, 14, Colour (0xFFFFE8B0));
        // string lights along the ceiling
        for (int i = 0; i < 24; ++i)
        {
            // Dividing by 23 puts the first and last of the 24 lamps exactly on the ends. The
            // squared sine is never negative, so the string only sags: three dips of up to 0.25 m,
            // held up at t = 0, 1/3, 2/3 and 1. The depth grows from 4.5 to 6 m along it.
            const auto t = (float) i / 23.0f;
            const auto p = sc.cam.at (-3.8f + 7.6f * t, H - 0.15f - 0.25f * std::sin (t * pi * 3.0f) * std::sin (t * pi * 3.0f), 4.5f + 1.5f * t);
            sc.glow (p, 16, Colour (0x90FFD07A));
            sc.glow (p, 3, Colour (0xFFFFF4D0));
        }
        sc.corners (0.55f);
    }

    //==============================================================================
    struct SheetInfo { const char* file; int rows; const char* rooms[3]; };
    // The rooms of a sheet are listed from top to bottom. rows must equal the number of names that
    // are set, because render() uses it for the loop and the image height and doesn't test for
    // nullptr. A name must match a case in renderRoom, where an unknown one is painted as the
    // lo-fi room.
    const SheetInfo sheets[] = {
        { "interiors.png", 3, { "bedroom", "wooden", "scandinavian" } },
        { "sessions.png", 2, { "studioA", "nashville", nullptr } },
        { "stages.png", 3, { "chapel", "concertHall", "loFi" } },
    };

    const SheetInfo* find (const juce::String& fileName)
    {
        // The match is exact, including case. The result points into the static table, so the
        // caller doesn't own it; nullptr means that the name isn't a room sheet.
        for (auto& s : sheets)
            if (fileName == s.file)
                return &s;
        return nullptr;
    }

    juce::Image renderRoom (const juce::String& name, const ArtworkRecipe& recipe)
    {
        // The section's name is the word "room", a space and the room's name, for example "room
        // chapel".
        const auto& section = recipe.section ("room " + name);
        const int w = ArtLayout::roomWidth, h = ArtLayout::roomRowHeight;
        auto image = juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
        {
            // The block ends the Graphics before the image is converted and its pixels are read,
            // so no drawing can still be pending by then.
            juce::Graphics g (image);
            // Values follow the order of Camera's fields. The recipe gives the horizon as a
            // fraction of the picture's height, 0.46 being slightly above the middle, and it is
            // turned into a pixel row here.
            Camera cam { (float) w, (float) h, section.number ("focal", 560.0f), (float) h * section.number ("horizon", 0.46f),
                         section.number ("eye", 1.25f) };
            Room room;
            // The painters place most furniture at fixed positions in metres, so changing these
            // sizes moves the walls, floor and ceiling but leaves that furniture where it was.
            room.width = section.number ("width", 8.0f);
            room.height = section.number ("height", 3.2f);
            room.depth = section.number ("depth", 7.0f);
            Scene sc { g, cam, room, Art::Rng ((uint64_t) section.integer ("seed", 5)), section };

            if (name == "bedroom") bedroom (sc);
            else if (name == "wooden") woodenRoom (sc);
            else if (name == "scandinavian") scandinavian (sc);
            else if (name == "studioA") studioA (sc);
            else if (name == "nashville") nashville (sc);
            else if (name == "chapel") chapel (sc);
            else if (name == "concertHall") concertHall (sc);
            else loFi (sc);

            // the room's light: a colour wash over everything
            g.setColour (section.colour ("tint", Colour (0x00000000)));
            g.fillAll();
        }
        // photographic finish: uneven light and surface texture, shallow focus,
        // vignette, grain
        image = image.convertedToFormat (juce::Image::ARGB);
        {
            const auto seed = (uint32_t) section.integer ("seed", 5);
            const auto texture = section.number ("texture", 0.05f), unevenLight = section.number ("unevenLight", 0.10f);
            Art::forEachPixel (image, [&] (int x, int y, Colour c)
            {
                const auto fx = (float) x, fy = (float) y;
                // For noise between 0 and 1, each term swings either way by its strength: with
                // 0.05 and 0.10 the brightness factor stays within 0.85 to 1.15. The second noise
                // is sampled far more coarsely, which gives broad patches of light instead of
                // texture.
                const auto k = 1.0f + texture * (Art::fbm (fx * 0.05f, fy * 0.05f, seed + 3, 3) - 0.5f) * 2.0f
                                    + unevenLight * (Art::fbm (fx * 0.004f, fy * 0.006f, seed + 4, 2) - 0.5f) * 2.0f;
                return Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.getFloatRed() * k), juce::jlimit (0.0f, 1.0f, c.getFloatGreen() * k),
                                              juce::jlimit (0.0f, 1.0f, c.getFloatBlue() * k), 1.0f);
            });
        }
        // The blur must come before the grain, or it would smear the grain away. The texture above
        // is applied earlier and is meant to soften with the room.
        Art::boxBlur (image, section.integer ("blur", 2), 2);
        Art::vignette (image, section.number ("vignette", 0.35f));
        Art::addGrain (image, section.number ("grain", 0.025f), (uint32_t) section.integer ("seed", 5) + 99u);
        return image;
    }
}

namespace RoomSheets
{
    // Uses the same lookup as render(), so a name accepted here is not rejected there.
    bool handles (const juce::String& fileName) { return find (fileName) != nullptr; }

    bool render (const juce::String& fileName, const ArtworkRecipe& recipe, juce::Image& out, juce::String& error)
    {
        const auto* info = find (fileName);
        if (info == nullptr)
        {
            // On failure out is left untouched; only error is set.
            error = "not a room sheet";
            return false;
        }
        // The sheet is one room wide and rows rooms high, so row 2 of a three-row sheet starts at
        // twice roomRowHeight.
        out = juce::Image (juce::Image::RGB, ArtLayout::roomWidth, ArtLayout::roomRowHeight * info->rows, true, juce::SoftwareImageType());
        juce::Graphics g (out);
        for (int row = 0; row < info->rows; ++row)
            g.drawImageAt (renderRoom (info->rooms[row], recipe), 0, row * ArtLayout::roomRowHeight);
        return true;
    }
}

} // namespace corvantis
