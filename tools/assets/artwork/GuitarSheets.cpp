/*
 * Paints sheets of three guitars, top view, from recipe sections. The sheet renderer looks up the
 * sheet by file name, turns each row's section into a design, has the painter draw it into a cell
 * image, flips the cell where the layout asks for it and places it in the sheet. The painter works
 * in millimetres: one transform, fixed in its constructor, carries everything to cell pixels, and
 * its inverse lets textures be sampled in the same millimetres. Layers go on from the body up to
 * the strings, so later ones cover earlier ones, and bridge, tuners and strings share the position
 * helpers.
 */
#include "GuitarSheets.h"

#include "views/ArtLayout.h"

#include <cmath>

namespace corvantis
{

namespace
{
    using juce::Colour;
    using juce::Path;
    using juce::Point;
    using P = juce::Point<float>;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Paints one guitar in millimetre coordinates through the cell transform.
    class GuitarPainter
    {
    public:
        // The painter keeps a reference to s, not a copy, so the design has to outlive it. The
        // geometry is built first because the scale and the offset below are read from it.
        GuitarPainter (const GuitarDesign& s, int width, int height)
            : design (s), geo (s), cellW (width), cellH (height)
        {
            // The tallest part decides the scale: either the lower bout or the headstock with its
            // tuner buttons. The 34 mm allowance roughly covers a button, whose centre sits 24 mm
            // past the head's edge and which reaches 11 mm further.
            const auto tall = juce::jmax (design.lowerBout, 2.0f * (geo.headHalfWidth (geo.nutX + 120) + 34.0f));
            // At most half a layout unit per millimetre, less if the guitar would then be over 196
            // units high. A 397 mm lower bout gives 196 / 397, about 0.494; below 392 mm the limit
            // of 0.5 applies.
            scale = juce::jmin (0.5f, 196.0f / tall);
            // Puts the saddle 112 units from the left, so that guitars of different body lengths
            // line up at the bridge. The clamp keeps the tail between 6 and 40 units in: a saddle
            // 90 units from the tail gives an offset of 22, one at 110 units gives 6 and lands at
            // 116.
            const auto tailX = juce::jlimit (6.0f, 40.0f, 112.0f - scale * geo.saddleX);
            // The order matters: millimetres to layout units, then the offset, which puts the
            // centre line y = 0 at half height, then layout units to cell pixels. The last step
            // scales x and y separately, so a cell of another aspect ratio stretches the guitar
            // instead of cropping it.
            toCell = juce::AffineTransform::scale (scale)
                         .translated (tailX, ArtLayout::guitarDrawHeight * 0.5f)
                         .scaled ((float) width / ArtLayout::guitarDrawWidth, (float) height / ArtLayout::guitarDrawHeight);
            toMm = toCell.inverted();
            // Taken from the horizontal scale alone. When the cell is stretched, widths and
            // distances converted with it are exact along x and approximate along y.
            pxPerMm = scale * (float) width / ArtLayout::guitarDrawWidth;
        }

        // The order of the calls is the stacking order. The gloss has to come after the bridge but
        // before the fretboard, or the body's highlights would lie over the neck, and the strings
        // come last because they run over bridge, board and headstock. bodyPath must be set first,
        // since the body, gloss and neck shadow steps read it.
        juce::Image paint()
        {
            auto image = Art::makeImage (cellW, cellH);
            juce::Graphics g (image);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.addTransform (toCell);

            bodyPath = Art::toPath (geo.body);
            paintBody (g);
            paintSoundhole (g);
            paintPickguard (g);
            paintBridge (g);
            paintGloss (g);
            paintFretboard (g);
            paintHeadstock (g);
            paintStrings (g);
            return image;
        }

    private:
        const GuitarDesign& design;
        // Built from the same design object, whose type also holds a design reference, so the
        // lifetime rule for the design covers the geometry too.
        GuitarGeometry geo;
        int cellW, cellH;
        // scale is layout units per millimetre; pxPerMm is cell pixels per millimetre and includes
        // the cell's own size.
        float scale = 0.5f, pxPerMm = 1;
        juce::AffineTransform toCell, toMm;
        Path bodyPath;

        //==============================================================================
        // Textures are rendered in cell pixels over the bounds of the shape they fill.
        juce::Rectangle<int> pixelBounds (const Path& mmPath) const
        {
            // The margin of 3 pixels gives the soft edge of the shape texture to draw on. Cutting
            // the result to the cell avoids computing texture for parts that would fall outside
            // the image.
            return mmPath.getBoundsTransformed (toCell).expanded (3).getSmallestIntegerContainer()
                .getIntersection ({ 0, 0, cellW, cellH });
        }

        juce::FillType textureFill (const Path& mmPath, const std::function<Colour (float, float)>& sample) const
        {
            // The same matrix serves twice: it tells the sampler which millimetre each texture
            // pixel stands for, and it places the finished image. As the graphics context then
            // applies toCell, the two cancel down to a shift, and texture pixel (0, 0) lands on
            // cell pixel (r.getX(), r.getY()) without being resampled to another size.
            const auto r = pixelBounds (mmPath);
            const auto pixelToMm = juce::AffineTransform::translation ((float) r.getX(), (float) r.getY()).followedBy (toMm);
            auto image = Materials::render (r.getWidth(), r.getHeight(), pixelToMm, sample);
            return juce::FillType (image, pixelToMm);
        }

        void fillTexture (juce::Graphics& g, const Path& mmPath, const std::function<Colour (float, float)>& sample) const
        {
            // Leaves the texture as the current fill, so whatever is drawn next has to set its own
            // colour or gradient.
            g.setFillType (textureFill (mmPath, sample));
            g.fillPath (mmPath);
        }

        float px (float pixels) const { return pixels / pxPerMm; }   // a width in cell pixels, in mm

        static Path circle (P c, float r)
        {
            Path p;
            p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            return p;
        }

        static Path ring (P c, float r0, float r1)
        {
            Path p;
            p.addEllipse (c.x - r1, c.y - r1, 2 * r1, 2 * r1);
            p.addEllipse (c.x - r0, c.y - r0, 2 * r0, 2 * r0);
            // Even-odd filling is what makes the hole: points inside the small circle are enclosed
            // twice and stay empty. Both circles run the same way round, so the default winding
            // rule would fill the whole disc.
            p.setUsingNonZeroWinding (false);
            return p;
        }

        //==============================================================================
        void paintBody (juce::Graphics& g)
        {
            // the rim just outside the binding: the sides, seen edge on
            g.setColour (Colour (0xFF1B120D));
            g.strokePath (Art::toPath (Art::offset (geo.body, design.bindingWidth * 0.5f)), juce::PathStrokeType (px (1.6f)));

            // top: grain, burst and a little edge darkening, by distance from the outline
            const auto r = pixelBounds (bodyPath);
            // The mask is the body shape at cell resolution, in an image that covers just the
            // body's bounds. The distance of every pixel from the outline is measured from it.
            auto mask = Art::makeImage (r.getWidth(), r.getHeight());
            {
                juce::Graphics mg (mask);
                // Shifts by the corner of r after the scaling, so mask pixel (0, 0) is the same
                // spot as pixel (0, 0) of the top image below. The two must stay aligned because
                // they are read with the same x and y.
                mg.addTransform (toCell.translated ((float) -r.getX(), (float) -r.getY()));
                mg.setColour (juce::Colours::white);
                mg.fillPath (bodyPath);
            }
            const auto distance = Art::insideDistance (mask);
            const auto pixelToMm = juce::AffineTransform::translation ((float) r.getX(), (float) r.getY()).followedBy (toMm);
            auto top = Art::makeImage (r.getWidth(), r.getHeight());
            {
                juce::Image::BitmapData data (top, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < data.height; ++y)
                    for (int x = 0; x < data.width; ++x)
                    {
                        // The distances come row by row and in pixels; dividing by pxPerMm turns
                        // them into millimetres, the unit of the burst stops and of the edge
                        // shading.
                        const auto d = distance[(size_t) y * (size_t) data.width + (size_t) x] / pxPerMm;
                        if (d <= 0)
                        {
                            data.setPixelColour (x, y, juce::Colours::transparentBlack);
                            continue;
                        }
                        // The half pixel moves the sample to the pixel's centre rather than its
                        // corner.
                        auto p = P ((float) x + 0.5f, (float) y + 0.5f).transformedBy (pixelToMm);
                        auto c = Materials::wood (design.top, design.topColour, p.x, p.y, design.grain, design.seed, true);
                        c = c.overlaidWith (burstAt (d));
                        // Dims the wood to 84% at the outline and leaves it unchanged from 16 mm
                        // inwards. Halfway, at 8 mm, the smoothstep is 0.5 and the factor 0.92.
                        const auto edge = 1.0f - 0.16f * (1.0f - Art::smoothstep (0.0f, 16.0f, d));
                        c = Colour::fromFloatRGBA (c.getFloatRed() * edge, c.getFloatGreen() * edge, c.getFloatBlue() * edge, 1.0f);
                        data.setPixelColour (x, y, c);
                    }
            }
            // Filling the path with the image, instead of drawing the image itself, lets the
            // vector outline cut the edge smoothly; the texture alone would end in hard pixel
            // steps.
            g.setFillType (juce::FillType (top, pixelToMm));
            g.fillPath (bodyPath);

            // binding and purfling
            const auto bw = design.bindingWidth;
            g.setColour (design.binding);
            // The stroke is centred on the outline, so half of the binding lies outside the body
            // and half inside. That is why the purfling below starts counting at bw * 0.5 and the
            // rim above was drawn that far outwards.
            g.strokePath (bodyPath, juce::PathStrokeType (bw));
            g.setColour (design.binding.darker (0.5f).withAlpha (0.6f));
            g.strokePath (Art::toPath (Art::offset (geo.body, bw * 0.5f)), juce::PathStrokeType (px (0.8f)));

            // Gives the outline moved d mm inwards. With the default 2.4 mm binding the first fine
            // line of the "lines" style runs 1.2 + 0.6 = 1.8 mm inside the outline. A purfling
            // name that matches none of the branches, such as "none", draws nothing.
            const auto inner = [&] (float d) { return Art::toPath (Art::offset (geo.body, -d)); };
            if (design.purfling == "herringbone")
            {
                g.setColour (Colour (0xFF17110D));
                g.strokePath (inner (bw * 0.5f + 1.8f), juce::PathStrokeType (2.6f));
                Path dashed;
                const float dashes[] = { 1.3f, 1.3f };
                // The result is already a filled outline of the dashes, so it is filled below and
                // not stroked. Light dashes of 1.3 mm with equal gaps sit on the 2.6 mm dark band;
                // being 2 mm wide, they leave 0.3 mm of dark on either side.
                juce::PathStrokeType (2.0f).createDashedStroke (dashed, inner (bw * 0.5f + 1.8f), dashes, 2);
                g.setColour (Colour (0xFFEDE3CC));
                g.fillPath (dashed);
                g.setColour (Colour (0xFF17110D));
                g.strokePath (inner (bw * 0.5f + 3.5f), juce::PathStrokeType (0.6f));
            }
            else if (design.purfling == "abalone")
            {
                const auto band = inner (bw * 0.5f + 1.6f);
                Path stroke;
                // A texture can only fill an area, so the line is first turned into the outline of
                // a 2.4 mm band.
                juce::PathStrokeType (2.4f).createStrokedPath (stroke, band);
                // The parts add different numbers to the design's seed, so that each textured part
                // is sampled with its own seed while all of them still follow from the one in the
                // recipe.
                fillTexture (g, stroke, [this] (float x, float y) { return Materials::abalone (x, y, design.seed + 40); });
                g.setColour (Colour (0xFF120D0A));
                g.strokePath (inner (bw * 0.5f + 3.0f), juce::PathStrokeType (0.5f));
            }
            else if (design.purfling == "lines")
            {
                g.setColour (Colour (0xFF17110D).withAlpha (0.9f));
                g.strokePath (inner (bw * 0.5f + 0.6f), juce::PathStrokeType (0.7f));
                g.setColour (design.binding.withAlpha (0.85f));
                g.strokePath (inner (bw * 0.5f + 1.3f), juce::PathStrokeType (0.55f));
                g.setColour (Colour (0xFF17110D).withAlpha (0.8f));
                g.strokePath (inner (bw * 0.5f + 1.9f), juce::PathStrokeType (0.5f));
            }
        }

        Colour burstAt (float d) const
        {
            // Expects the stops in rising order of distance. No stops means no burst; nearer than
            // the first stop gives the first colour, and beyond the last stop the last colour goes
            // on to the middle of the top, so a burst that should fade out into bare wood has to
            // end in a transparent colour.
            const auto& stops = design.burst;
            if (stops.empty())
                return juce::Colours::transparentBlack;
            if (d <= stops.front().first)
                return stops.front().second;
            for (size_t i = 1; i < stops.size(); ++i)
                if (d <= stops[i].first)
                {
                    // The loop stops at the first stop that is not nearer than d, so d lies
                    // between stops i - 1 and i and t between 0 and 1. With stops at 0 and 40 mm,
                    // d = 10 gives t = 0.25, which the smoothstep eases to about 0.16.
                    const auto t = (d - stops[i - 1].first) / juce::jmax (0.001f, stops[i].first - stops[i - 1].first);
                    return Art::mix (stops[i - 1].second, stops[i].second, Art::smoothstep (0.0f, 1.0f, t));
                }
            return stops.back().second;
        }

        //==============================================================================
        void paintSoundhole (juce::Graphics& g)
        {
            // The leaves replace the round hole altogether, so neither the rosette nor the hole is
            // drawn for this style.
            if (design.soundhole == "epaulette")
            {
                paintEpaulettes (g);
                return;
            }
            const P c (geo.holeX, 0);
            const auto r = geo.holeR;
            // Painted before the hole. The bands start at least 2 mm outside the hole's edge, so a
            // strip of the top's wood stays visible between them.
            paintRosette (g, c, r);

            // the hole: dark inside, the top's cut edge catching light on the far side
            juce::ColourGradient inside (Colour (0xFF2A1A10), c.x - r * 0.2f, c.y + r * 0.55f, Colour (0xFF060403),
                                         c.x + r * 0.3f, c.y - r * 0.6f, false);
            g.setGradientFill (inside);
            g.fillPath (circle (c, r));
            // The brace is 2.4 radii long and the lining circle reaches well past the rim, so both
            // need clipping to the hole. The state is restored before the lip and the shade are
            // stroked.
            g.saveState();
            g.reduceClipRegion (circle (c, r));
            // a brace and the lining glimpsed through the hole
            g.setColour (Colour (0xFF3C2716).withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (c.x - r * 1.2f, c.y + r * 0.62f, r * 2.4f, r * 0.16f));
            g.setColour (Colour (0xFF5A3C22).withAlpha (0.35f));
            g.fillPath (circle ({ c.x - r * 0.25f, c.y + r * 1.35f }, r * 0.7f));
            g.restoreState();
            Path lip;
            // These arc angles count clockwise from twelve o'clock, unlike the sine and cosine
            // angles used elsewhere in the class. From 0.15 pi to 0.85 pi is therefore the
            // right-hand side, towards the headstock, and the shade below lies opposite. Radius r
            // - 0.7 with a 1.4 mm stroke puts the outer edge of the lip exactly on the hole's rim.
            lip.addCentredArc (c.x, c.y, r - 0.7f, r - 0.7f, 0, pi * 0.15f, pi * 0.85f, true);
            g.setColour (design.topColour.darker (0.25f));
            g.strokePath (lip, juce::PathStrokeType (1.4f));
            Path shade;
            shade.addCentredArc (c.x, c.y, r - 0.6f, r - 0.6f, 0, pi * 1.15f, pi * 1.85f, true);
            g.setColour (Colour (0xFF000000).withAlpha (0.6f));
            g.strokePath (shade, juce::PathStrokeType (1.2f));
        }

        void paintRosette (juce::Graphics& g, P c, float r)
        {
            const auto dark = Colour (0xFF15100C), ivory = Colour (0xFFEFE6D2);
            // Radii are given as distances from the hole's edge. For a hole of radius 50, band (3,
            // 4.2) fills the ring from 53 to 54.2 mm, so one set of numbers fits any hole size.
            auto band = [&] (float r0, float r1, Colour colour)
            {
                g.setColour (colour);
                g.fillPath (ring (c, r + r0, r + r1));
            };
            const auto& style = design.rosette;
            if (style == "abalone")
            {
                band (3.0f, 4.2f, dark);
                band (4.2f, 5.0f, ivory);
                g.setFillType (textureFill (ring (c, r + 5.0f, r + 11.0f), [this] (float x, float y) { return Materials::abalone (x, y, design.seed + 17); }));
                g.fillPath (ring (c, r + 5.0f, r + 11.0f));
                band (11.0f, 11.8f, ivory);
                band (11.8f, 13.0f, dark);
            }
            else if (style == "herringbone")
            {
                band (3.0f, 4.0f, dark);
                band (4.6f, 5.2f, dark);
                band (6.0f, 12.0f, dark);
                // One small chevron per degree on the dark band from 6 to 12 mm. The bend at 9 mm
                // is shifted by 0.012 radians, about 0.7 mm for a hole of radius 50, and the
                // direction changes from one tick to the next, which gives the zigzag.
                for (int i = 0; i < 360; ++i)
                {
                    const auto a = (float) i * pi / 180.0f;
                    const auto lean = (i % 2 == 0 ? 1.0f : -1.0f) * 0.012f;
                    Path tick;
                    tick.startNewSubPath (c + P (std::cos (a), std::sin (a)) * (r + 6.6f));
                    tick.lineTo (c + P (std::cos (a + lean), std::sin (a + lean)) * (r + 9.0f));
                    tick.lineTo (c + P (std::cos (a), std::sin (a)) * (r + 11.4f));
                    g.setColour (ivory);
                    g.strokePath (tick, juce::PathStrokeType (0.55f));
                }
                band (12.8f, 13.4f, dark);
                band (14.0f, 15.2f, dark);
            }
            else if (style == "mosaic")
            {
                // a classical tile band: concentric rings of coloured tiles in a wave motif
                band (2.0f, 3.0f, dark);
                const Colour tiles[] = { Colour (0xFF7A2E1B), Colour (0xFFD8C08A), Colour (0xFF2F4A3A), Colour (0xFFEFE6D2), Colour (0xFF5A3A22) };
                const int rows = 6, segments = 160;
                for (int row = 0; row < rows; ++row)
                    for (int s = 0; s < segments; ++s)
                    {
                        // Six rows of 2.4 mm fill the space from 3 to 17.4 mm, just where the
                        // closing dark band begins. Changing the number of rows or their width
                        // means moving the three bands after the loop.
                        const auto r0 = r + 3.0f + (float) row * 2.4f, r1 = r0 + 2.4f;
                        const auto a0 = (float) s * 2 * pi / (float) segments, a1 = a0 + 2 * pi / (float) segments;
                        Path cell;
                        // The last argument is the inner radius as a fraction of the outer one,
                        // which cuts the wedge down to a tile.
                        cell.addPieSegment (c.x - r1, c.y - r1, 2 * r1, 2 * r1, a0, a1, r0 / r1);
                        // The rounded sine gives 0, 1 or 2, and odd rows add one. In row 0 segment
                        // 4 has sin (1.6), which rounds to 2 and picks the third colour. The row
                        // term shifts the wave from ring to ring, so the motif runs at a slant.
                        const auto pick = (int) std::abs (std::round (2.0f * std::sin ((float) s * 0.4f + (float) row * 0.9f))) + (row % 2);
                        g.setColour (tiles[pick % 5]);
                        g.fillPath (cell);
                    }
                band (17.4f, 18.4f, dark);
                band (18.4f, 19.0f, ivory);
                band (19.0f, 20.0f, dark);
            }
            else if (style == "rope")
            {
                band (3.0f, 4.0f, dark);
                // A strand every two degrees, alternating in colour. The outer end is turned 0.05
                // radians ahead of the inner one, about 3 mm for a hole of radius 50, and because
                // all strands lean the same way the band looks twisted.
                for (int i = 0; i < 180; ++i)
                {
                    const auto a = (float) i * 2 * pi / 180.0f;
                    Path seg;
                    seg.startNewSubPath (c + P (std::cos (a), std::sin (a)) * (r + 4.8f));
                    seg.lineTo (c + P (std::cos (a + 0.05f), std::sin (a + 0.05f)) * (r + 9.6f));
                    g.setColour (i % 2 ? ivory : Colour (0xFF6E3A1E));
                    g.strokePath (seg, juce::PathStrokeType (1.0f));
                }
                band (10.4f, 11.2f, dark);
            }
            else // rings
            {
                // Also the fallback for a rosette name that matches none of the branches above.
                // This is the one style that uses the recipe's rosetteColour; the others have
                // fixed colours.
                band (3.5f, 4.6f, design.rosetteColour);
                band (5.4f, 6.0f, design.rosetteColour);
                band (6.0f, 7.4f, ivory.withAlpha (0.9f));
                band (7.4f, 8.0f, design.rosetteColour);
                band (11.0f, 12.2f, design.rosetteColour);
            }
        }

        void paintEpaulettes (juce::Graphics& g)
        {
            // a leaf of figured wood on each upper bout, pierced by a curved row of holes
            for (auto side : { -1.0f, 1.0f })
            {
                // Placed from the end of the fretboard: 40 mm towards the headstock and 50 mm out
                // from the board's edge. Multiplying y values by side, and turning by -side, makes
                // the treble leaf the mirror image of the bass one.
                const P centre (geo.boardEndX + 40.0f, side * (geo.boardHalfWidth (geo.boardEndX) + 50.0f));
                const auto rot = juce::AffineTransform::rotation (-side * 0.32f, centre.x, centre.y);
                Art::Polygon leafPoints { centre + P (-52, 0), centre + P (-30, -side * 15), centre + P (10, -side * 17),
                                          centre + P (44, -side * 6), centre + P (52, side * 2), centre + P (20, side * 14),
                                          centre + P (-22, side * 12) };
                auto leaf = Art::toPath (Art::smoothThrough (leafPoints, true, 12));
                leaf.applyTransform (rot);
                g.setFillType (textureFill (leaf, [this] (float x, float y)
                {
                    // Sampling at 2.5 times the position shrinks the wood's figure, so that it
                    // suits a leaf only about 104 mm long.
                    return Materials::wood (Materials::Wood::maple, Colour (0xFFB07A44), x * 2.5f, y * 2.5f, 2.5f, design.seed + 5);
                }));
                g.fillPath (leaf);
                g.setColour (Colour (0xFF1A120C));
                g.strokePath (leaf, juce::PathStrokeType (1.1f));
                for (int i = 0; i < 9; ++i)
                {
                    // Nine holes from the tail end to the headstock end, shrinking from 5.4 to 2.8
                    // mm in radius. The sine bends the row by up to 9 mm towards the neck in the
                    // middle, and turning each point by rot keeps the row on the turned leaf.
                    const auto t = (float) i / 8.0f;
                    auto p = centre + P (-38.0f + 80.0f * t, side * (2.0f - 9.0f * std::sin (t * pi)));
                    p = p.transformedBy (rot);
                    const auto rad = 5.4f - 2.6f * t;
                    g.setColour (Colour (0xFFE8DCC0));
                    g.fillPath (circle (p, rad + 0.8f));
                    juce::ColourGradient hole (Colour (0xFF050302), p.x, p.y, Colour (0xFF24170D), p.x, p.y + rad, true);
                    g.setGradientFill (hole);
                    g.fillPath (circle (p, rad));
                }
            }
        }

        //==============================================================================
        void paintPickguard (juce::Graphics& g)
        {
            const auto& style = design.pickguard;
            if (style == "none" || style.isEmpty())
                return;
            const P c (geo.holeX, 0);
            // The radius of the guard's inner edge, which has to pass round the rosette. The
            // mosaic ends 20 mm outside the hole and needs the larger allowance; the plain rings
            // end at 12.2 mm and fit within 15.
            const auto rg = geo.holeR + (design.rosette == "mosaic" ? 22.0f : 15.0f);
            Art::Polygon outline;
            // Adds 25 points to the outline. Angle 0 points to the headstock and pi / 2 to the
            // treble side, so going from a small angle to a large one passes round the treble side
            // of the hole and ends towards the bridge.
            auto arc = [&] (float a0, float a1, float radius)
            {
                for (int i = 0; i <= 24; ++i)
                {
                    const auto a = a0 + (a1 - a0) * (float) i / 24.0f;
                    outline.push_back (c + P (std::cos (a), std::sin (a)) * radius);
                }
            };

            if (style == "hummingbird" || style == "sj200")
            {
                // a big guard over the treble side, from the soundhole down to the
                // bridge's end, its outer edge following the body's edge
                const auto big = style == "sj200";
                // The gap in millimetres between the guard's outer edge and the body's edge. As
                // edgeAt asks the geometry for the width at each x, the guard follows the waist
                // and bouts of whatever body the recipe describes.
                const auto inset = big ? 12.0f : 15.0f;
                arc (pi * 0.12f, pi * 0.86f, rg);
                // The lower tip lies beside the saddle, beyond the bridge's end. For a 397 mm
                // lower bout the factors 0.30 and 0.27 put it about 119 or 107 mm from the centre
                // line.
                const auto tipX = geo.saddleX + (big ? -6.0f : 6.0f);
                const auto tipY = design.lowerBout * (big ? 0.30f : 0.27f);
                const auto edgeAt = [&] (float x) { return P (x, geo.halfWidthAt (x) - inset); };
                // Carries on from the last point of the arc: down to the tip, back along the
                // body's edge past the waist, and round to the arc's first point, which closes the
                // outline.
                Art::Polygon pts { outline.back(),
                                   c + P (-rg * 1.25f, rg * 0.55f),
                                   { tipX + 30, tipY - 4 },
                                   { tipX, tipY },
                                   edgeAt (tipX + 14),
                                   edgeAt (geo.saddleX + 70),
                                   edgeAt (design.length * design.waistAt - 10),
                                   edgeAt (c.x + rg * 0.1f) + P (0, -6),
                                   c + P (rg * 0.62f, rg * 0.95f),
                                   outline.front() };
                auto smooth = Art::smoothThrough (pts, false, 14);
                // The curve starts and ends on points the arc has already added. Leaving out both
                // ends avoids doubled points, which would give edges of no length to the outline
                // that is later offset.
                outline.insert (outline.end(), smooth.begin() + 1, smooth.end() - 1);
            }
            else
            {
                // teardrop: narrow beside the fretboard, widening round the treble
                // side of the soundhole towards the bridge
                const auto k = style == "dreadnought" ? 1.15f : 1.0f;
                arc (pi * 0.16f, pi * 0.99f, rg);
                Art::Polygon pts { outline.back() };
                const bool taylor = style == "taylor";
                // Points in units of rg from the centre of the hole, so the guard grows with the
                // hole. With rg = 65 the point (-0.12, 1.78) lies about 116 mm out on the treble
                // side. The factor k enlarges only this outer edge; the inner arc keeps its radius
                // and still fits the rosette.
                const P shape[] = { taylor ? P (-1.25f, 0.52f) : P (-1.15f, 0.45f), taylor ? P (-1.18f, 1.2f) : P (-1.1f, 1.15f),
                                    P (-0.72f, 1.62f), P (-0.12f, 1.78f), P (0.42f, 1.48f), P (0.8f, 0.86f) };
                for (auto q : shape)
                    pts.push_back (c + P (q.x * rg * k, q.y * rg * k));
                pts.push_back (outline.front());
                auto smooth = Art::smoothThrough (pts, false, 14);
                outline.insert (outline.end(), smooth.begin() + 1, smooth.end() - 1);
            }

            const auto guard = Art::toPath (outline);
            // With tortoise on, the two guard colours go to the texture. Otherwise guardDark alone
            // fills the guard and guardLight has no effect.
            if (design.guardTortoise)
                fillTexture (g, guard, [this] (float x, float y) { return Materials::tortoise (x, y, design.seed + 21, design.guardDark, design.guardLight); });
            else
            {
                g.setColour (design.guardDark);
                g.fillPath (guard);
            }
            g.setColour (Colour (0x50FFFFFF));
            g.strokePath (Art::toPath (Art::offset (outline, -0.6f)), juce::PathStrokeType (0.6f));
            g.setColour (Colour (0x90000000));
            g.strokePath (guard, juce::PathStrokeType (0.7f));

            if (style == "hummingbird" || style == "sj200")
                paintEngraving (g, guard, style == "hummingbird");
        }

        void paintEngraving (juce::Graphics& g, const Path& guard, bool bird)
        {
            // painted flowers and vines on the guard
            g.saveState();
            // Vines wander up to 50 mm from their flower, so they have to be cut off at the
            // guard's edge.
            g.reduceClipRegion (guard);
            const auto b = guard.getBounds();
            // Seeded from the design, so the flowers follow from the recipe. The numbers are drawn
            // in sequence: adding or removing a call to r.range changes the flowers that come
            // after it.
            Art::Rng r (design.seed + 77);
            const Colour petals[] = { Colour (0xFFE7C46A), Colour (0xFFD98A7A), Colour (0xFFEFE6D2) };
            for (int i = 0; i < 7; ++i)
            {
                const P p (b.getX() + b.getWidth() * r.range (0.15f, 0.85f), b.getY() + b.getHeight() * r.range (0.3f, 0.85f));
                // Positions are drawn from the bounding box, and the guard is not a rectangle. A
                // miss is dropped rather than drawn again, so seven is the upper limit for the
                // flowers, not their number.
                if (! guard.contains (p))
                    continue;
                Path vine;
                vine.startNewSubPath (p);
                vine.cubicTo (p + P (r.range (-30, 30), r.range (-20, 20)), p + P (r.range (-40, 40), r.range (-30, 30)),
                              p + P (r.range (-50, 50), r.range (-30, 30)));
                g.setColour (Colour (0xFF9DB07A).withAlpha (0.85f));
                g.strokePath (vine, juce::PathStrokeType (1.1f));
                const auto pr = r.range (4.0f, 7.5f);
                for (int k = 0; k < 5; ++k)
                {
                    // Five petals 72 degrees apart, each turned by up to one radian more so that
                    // the flowers look hand painted.
                    const auto a = (float) k * 2 * pi / 5 + r.range (0, 1);
                    Path petal;
                    // The petal is built with its base at the origin, so the rotation swings it
                    // about the flower's centre before it is moved to p.
                    petal.addEllipse (-pr * 0.45f, -pr, pr * 0.9f, pr);
                    petal.applyTransform (juce::AffineTransform::rotation (a).translated (p));
                    g.setColour (petals[i % 3].withAlpha (0.9f));
                    g.fillPath (petal);
                }
                g.setColour (Colour (0xFF7A3A18));
                g.fillPath (circle (p, pr * 0.3f));
            }
            if (bird)
            {
                // the bird: body, wing and a long beak, in flight towards the soundhole
                const P p (b.getCentreX() + b.getWidth() * 0.05f, b.getY() + b.getHeight() * 0.62f);
                Path body;
                // Offsets are from p, and positive x points towards the headstock. The beak tip at
                // (34, -4) therefore points to the soundhole, as the guard lies between the bridge
                // and the hole.
                body.startNewSubPath (p + P (-22, 4));
                body.cubicTo (p + P (-10, -6), p + P (8, -6), p + P (16, -1));
                body.lineTo (p + P (34, -4));
                body.lineTo (p + P (17, 2));
                body.cubicTo (p + P (8, 8), p + P (-8, 8), p + P (-22, 4));
                body.closeSubPath();
                Path wing;
                wing.startNewSubPath (p + P (-4, -3));
                wing.cubicTo (p + P (-14, -22), p + P (-2, -30), p + P (8, -26));
                wing.cubicTo (p + P (4, -16), p + P (2, -8), p + P (-4, -3));
                g.setColour (Colour (0xFF4F8F86));
                g.fillPath (body);
                g.setColour (Colour (0xFFB8D2C2));
                g.fillPath (wing);
                g.setColour (Colour (0xFFCB4B3B));
                g.fillPath (circle (p + P (10, 1), 2.2f));
            }
            g.restoreState();
        }

        //==============================================================================
        Art::Polygon bridgeOutline() const
        {
            // Each shape lists only the bass half: it starts on the centre line on the headstock
            // side, goes out round the wing and returns to the centre line on the tail side.
            // mirrorHalf relies on the first and last points having y = 0. A name without a branch
            // gets the belly bridge.
            const auto s = geo.saddleX;
            const auto& style = design.bridge;
            // Used by the classical shape only. A span of 78 gives a tie block 36.9 mm to each
            // side and wings out to 64.9 mm.
            const auto span = design.twelveString() ? 84.0f : 78.0f;
            if (style == "mustache")
            {
                Art::Polygon half { { s + 9, 0 }, { s + 10, -30 }, { s + 7, -48 }, { s + 12, -66 }, { s + 20, -84 }, { s + 10, -92 },
                                    { s - 4, -86 }, { s - 10, -70 }, { s - 22, -62 }, { s - 30, -50 }, { s - 26, -30 }, { s - 26, 0 } };
                return mirrorHalf (half);
            }
            if (style == "classical")
                return mirrorHalf ({ { s + 8, 0 }, { s + 8, -span * 0.55f - 12 }, { s + 2, -span * 0.55f - 20 }, { s - 6, -span * 0.55f - 22 },
                                     { s - 10, -span * 0.55f - 16 }, { s - 12, -span * 0.55f + 6 }, { s - 24, -span * 0.55f + 6 }, { s - 24, 0 } });
            if (style == "pyramid")
                return mirrorHalf ({ { s + 8, 0 }, { s + 8, -56 }, { s + 4, -58 }, { s - 1, -66 }, { s - 7, -74 }, { s - 13, -66 }, { s - 18, -58 }, { s - 24, -56 }, { s - 24, 0 } });
            if (style == "rectangle" || style == "ovation")
                return mirrorHalf ({ { s + 9, 0 }, { s + 9, -66 }, { s + 7, -73 }, { s, -76 }, { s - 18, -76 }, { s - 23, -72 }, { s - 25, -62 }, { s - 25, 0 } });
            if (style == "taylor")
                return mirrorHalf ({ { s + 8, 0 }, { s + 9, -44 }, { s + 8, -66 }, { s + 3, -74 }, { s - 6, -76 }, { s - 14, -72 }, { s - 18, -60 }, { s - 22, -40 }, { s - 26, -26 }, { s - 26, 0 } });
            // belly bridge
            return mirrorHalf ({ { s + 8, 0 }, { s + 8, -62 }, { s + 7, -70 }, { s + 3, -74 }, { s - 5, -75 }, { s - 12, -73 }, { s - 16, -66 }, { s - 18, -50 }, { s - 24, -36 }, { s - 30, -20 }, { s - 31, 0 } });
        }

        static Art::Polygon mirrorHalf (const Art::Polygon& half)
        {
            // Walks back through the half and adds each point with y negated, so the outline
            // continues in one direction. The first and last points lie on the centre line and are
            // left out, or they would appear twice: 8 points become 8 + 6 = 14.
            Art::Polygon pts = half;
            for (int i = (int) half.size() - 2; i > 0; --i)
                pts.push_back ({ half[(size_t) i].x, -half[(size_t) i].y });
            return Art::smoothThrough (pts, true, 10);
        }

        // string positions across the top: at the saddle, and where the pins sit
        float saddleY (int i) const
        {
            const auto n = design.stringCount();
            if (design.twelveString())
            {
                // Strings 2c and 2c + 1 form course c. The courses lie 11.6 mm apart from -29 to
                // 29, and the two strings of a pair lie 1.3 mm to either side, so string 0 is at
                // -30.3.
                const auto course = i / 2, member = i % 2;
                return -29.0f + (float) course * 11.6f + (member ? 1.3f : -1.3f);
            }
            // Six strings from -27 to 27 mm, 10.8 mm apart, with string 0 on the bass side. The
            // count is 6 here, so the divisor cannot be zero.
            return -27.0f + 54.0f * (float) i / (float) (n - 1);
        }

        // The saddle is slanted: at y = -30 it is 1.3 mm further from the nut and at y = 30 it is
        // 1.3 mm nearer, which gives the bass strings the extra length they need to play in tune.
        float saddleXAt (float y) const { return geo.saddleX + 1.3f * (y / 30.0f); }

        P pinPoint (int i) const
        {
            if (design.nylon())
                return { geo.saddleX - 17.0f, saddleY (i) * 1.02f };
            // Pins sit 12 mm behind the saddle and fan out by 2%. On a twelve-string every second
            // pin goes 4 mm further back: the pair is only about 2.7 mm apart sideways, and pins
            // of radius 2.2 would overlap side by side. With the step their centres are about 4.8
            // mm apart.
            return { geo.saddleX - 12.0f - (design.twelveString() && i % 2 ? 4.0f : 0.0f), saddleY (i) * 1.02f };
        }

        void paintBridge (juce::Graphics& g)
        {
            const auto outline = bridgeOutline();
            const auto bridgePath = Art::toPath (outline);
            // shadow on the top
            g.setColour (Colour (0x50000000));
            g.fillPath (bridgePath, juce::AffineTransform::translation (0.8f, 1.6f));
            const auto base = design.bridgeColour;
            const auto wood = design.bridgeWood;
            fillTexture (g, bridgePath, [this, base, wood] (float x, float y) { return Materials::wood (wood, base, x, y, 2.0f, design.seed + 31); });
            g.setColour (Colour (0x35FFFFFF));
            g.strokePath (Art::toPath (Art::offset (outline, -0.8f)), juce::PathStrokeType (0.7f));
            g.setColour (Colour (0xB0000000));
            g.strokePath (bridgePath, juce::PathStrokeType (0.6f));

            if (design.bridge == "mustache")
                for (auto side : { -1.0f, 1.0f })
                {
                    g.setColour (Colour (0xFFEDE6D8));
                    g.fillPath (circle ({ geo.saddleX - 10, side * 58 }, 2.2f));
                    g.fillPath (circle ({ geo.saddleX + 4, side * 76 }, 2.0f));
                }

            // saddle
            const auto span = design.twelveString() ? 38.0f : 35.0f;
            Path saddle;
            // The 1.5 mm is half of the saddle's 3 mm width, so its front edge falls on saddleXAt.
            // paintStrings bends the strings at the same place, so both have to change together.
            saddle.startNewSubPath (saddleXAt (-span) - 1.5f, -span);
            saddle.lineTo (saddleXAt (span) - 1.5f, span);
            g.setColour (Colour (0xFF000000).withAlpha (0.5f));
            g.strokePath (saddle, juce::PathStrokeType (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                          juce::AffineTransform::translation (0.4f, 0.8f));
            g.setColour (Colour (0xFFF1EBDD));
            g.strokePath (saddle, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (Colour (0xFFFFFFFF).withAlpha (0.7f));
            g.strokePath (saddle, juce::PathStrokeType (0.8f), juce::AffineTransform::translation (0.5f, 0));

            // Nylon strings are tied on, so loops are drawn at the string ends and the method
            // returns before any pins are painted.
            if (design.nylon())
            {
                // tie block: the loops of the strings over the block
                for (int i = 0; i < design.stringCount(); ++i)
                {
                    const auto p = pinPoint (i);
                    g.setColour (Colour (0xFFE9E2D0));
                    g.strokePath (circle (p, 2.2f), juce::PathStrokeType (0.9f));
                }
                return;
            }

            for (int i = 0; i < design.stringCount(); ++i)
            {
                const auto p = pinPoint (i);
                const auto r = design.twelveString() ? 2.2f : 2.7f;
                g.setColour (Colour (0x70000000));
                g.fillPath (circle (p + P (0.4f, 0.7f), r + 0.3f));
                juce::ColourGradient pin (design.pinColour.brighter (0.3f), p.x - r * 0.4f, p.y - r * 0.5f, design.pinColour.darker (0.35f),
                                          p.x + r, p.y + r, true);
                g.setGradientFill (pin);
                g.fillPath (circle (p, r));
                // The dot has to stand out from the pin: dark on light pins such as the default
                // ivory colour, light on dark ones.
                const auto dot = design.pinColour.getPerceivedBrightness() > 0.5f ? Colour (0xFF1A1512) : Colour (0xFFE8E0CE);
                g.setColour (dot);
                g.fillPath (circle (p, r * 0.32f));
            }
        }

        //==============================================================================
        void paintGloss (juce::Graphics& g)
        {
            g.saveState();
            g.reduceClipRegion (bodyPath);
            const auto lb = design.length;
            // light from above: brighter bass edge, darker treble edge
            juce::ColourGradient light (Colour (0x1EFFFFFF), 0, -design.lowerBout * 0.5f, Colour (0x24000000), 0, design.lowerBout * 0.5f, false);
            // Keeps the centre line clear. Without this stop the white and black ends would blend
            // into a translucent grey veil across the middle of the top.
            light.addColour (0.5, Colour (0x00000000));
            g.setGradientFill (light);
            g.fillPath (bodyPath);

            // a broad soft highlight across the lower bout and a smaller one on the upper bout
            auto blob = [&] (P centre, float rx, float ry, float alpha)
            {
                g.saveState();
                // A radial gradient is round, so the highlight is drawn as a circle of radius ry
                // and stretched along x. For 120 by 60 the factor is 2. Saving and restoring the
                // state keeps the stretch from adding up over the three highlights.
                g.addTransform (juce::AffineTransform::scale (rx / ry, 1.0f, centre.x, centre.y));
                juce::ColourGradient spot (juce::Colours::white.withAlpha (alpha), centre.x, centre.y, juce::Colours::white.withAlpha (0.0f), centre.x + ry, centre.y, true);
                g.setGradientFill (spot);
                g.fillEllipse (centre.x - ry, centre.y - ry, 2 * ry, 2 * ry);
                g.restoreState();
            };
            blob ({ lb * 0.26f, -design.lowerBout * 0.2f }, 120, 60, 0.16f);
            blob ({ lb * 0.30f, -design.lowerBout * 0.31f }, 60, 14, 0.16f);
            blob ({ lb * 0.78f, -design.upperBout * 0.24f }, 60, 26, 0.1f);

            // the lacquer edge rolls away from the light
            g.setColour (Colour (0x30000000));
            g.strokePath (Art::toPath (Art::offset (geo.body, -2.5f)), juce::PathStrokeType (3.0f));
            g.restoreState();
        }

        //==============================================================================
        Art::Polygon boardOutline() const
        {
            const auto x0 = geo.boardEndX, x1 = geo.nutX;
            return { { x0, -geo.boardHalfWidth (x0) }, { x1, -geo.boardHalfWidth (x1) }, { x1, geo.boardHalfWidth (x1) }, { x0, geo.boardHalfWidth (x0) } };
        }

        void paintFretboard (juce::Graphics& g)
        {
            const auto outline = boardOutline();
            const auto board = Art::toPath (outline);

            // the neck's shadow on the top
            g.saveState();
            // The shadow falls on the top only; past the body there is nothing behind the neck to
            // catch it.
            g.reduceClipRegion (bodyPath);
            // Four faint copies with growing offsets, from (2, 4.8) down to (0.5, 1.2) mm. They
            // overlap most close to the neck, so the shadow is darkest there and fades outwards.
            for (int k = 4; k >= 1; --k)
            {
                g.setColour (Colour (0x18000000));
                g.fillPath (board, juce::AffineTransform::translation (0.5f * (float) k, 1.2f * (float) k));
            }
            g.restoreState();

            // the neck's edge shows a little beyond the fretboard
            g.setColour (design.neckColour.darker (0.3f));
            // Centred on the board's edge, so the wood texture drawn next hides the inner half and
            // 1 mm of neck stays visible.
            g.strokePath (board, juce::PathStrokeType (2.0f));

            const auto base = design.fretboardColour;
            const auto wood = design.fretboardWood;
            fillTexture (g, board, [this, base, wood] (float x, float y) { return Materials::wood (wood, base, x, y, 2.4f, design.seed + 51); });

            // A transparent colour, which is the default, means a board without binding.
            if (design.fretboardBinding.getAlpha() > 0)
            {
                g.setColour (design.fretboardBinding);
                for (auto side : { -1.0f, 1.0f })
                {
                    Path edge;
                    // Moving the line in by 0.7 mm, half of its 1.4 mm width, makes it end flush
                    // with the board's edge. Only the two long sides are bound.
                    edge.startNewSubPath (geo.boardEndX, side * (geo.boardHalfWidth (geo.boardEndX) - 0.7f));
                    edge.lineTo (geo.nutX, side * (geo.boardHalfWidth (geo.nutX) - 0.7f));
                    g.strokePath (edge, juce::PathStrokeType (1.4f));
                }
            }

            // Comes before the frets, so that the wires lie on top of wide inlays, and after the
            // wood and binding.
            paintInlays (g);

            // frets: nickel wire with a dark line on the bridge side
            for (int n = 1; n <= design.frets; ++n)
            {
                // Entry 0 is the nut, which is why the loop starts at 1; fretX has to hold frets +
                // 1 entries.
                const auto x = geo.fretX[(size_t) n];
                const auto hw = geo.boardHalfWidth (x) - 0.3f;
                g.setColour (Colour (0x90000000));
                // The line covers x - 1.7 to x - 0.9 and the wire starts at x - 0.9, so the dark
                // edge touches the wire without a gap.
                g.drawLine (x - 1.3f, -hw, x - 1.3f, hw, 0.8f);
                juce::ColourGradient wire (Colour (0xFFEDEDEA), x + 0.6f, -hw, Colour (0xFF8F8D88), x + 0.6f, hw, false);
                wire.addColour (0.3, Colour (0xFFC9C7C2));
                g.setGradientFill (wire);
                g.fillRect (juce::Rectangle<float> (x - 0.9f, -hw, 1.8f, 2 * hw));
            }

            // a soft gloss along the bass edge of the board
            juce::ColourGradient sheen (Colour (0x22FFFFFF), 0, -geo.boardHalfWidth (geo.boardEndX), Colour (0x00FFFFFF), 0, 0, false);
            g.setGradientFill (sheen);
            g.fillPath (board);

            // nut
            const auto nw = geo.boardHalfWidth (geo.nutX);
            juce::ColourGradient bone (Colour (0xFFF6F1E4), geo.nutX, -nw, Colour (0xFFBDB49F), geo.nutX, nw, false);
            g.setGradientFill (bone);
            // The nut reaches from 0.5 mm before nutX to 4.5 mm behind it. Its middle, nutX + 2,
            // is where paintStrings bends the strings.
            g.fillRect (juce::Rectangle<float> (geo.nutX - 0.5f, -nw, 5.0f, 2 * nw));
        }

        void paintInlays (juce::Graphics& g)
        {
            const auto& style = design.inlay;
            if (style == "none")
                return;
            // Inlay n sits in the space between frets n - 1 and n. Fret positions fall as n rises,
            // because x grows towards the nut, so gap subtracts in this order to stay positive.
            auto mid = [&] (int n) { return (geo.fretX[(size_t) n - 1] + geo.fretX[(size_t) n]) * 0.5f; };
            auto gap = [&] (int n) { return geo.fretX[(size_t) n - 1] - geo.fretX[(size_t) n]; };
            const int marked[] = { 3, 5, 7, 9, 12, 15, 17, 19, 21 };
            for (auto n : marked)
            {
                // A 20-fret neck leaves out the mark at 21. The check also keeps mid and gap from
                // reading past the end of fretX.
                if (n > design.frets)
                    continue;
                const auto x = mid (n);
                const auto hw = geo.boardHalfWidth (x);
                Path shape;
                if (style == "dots")
                {
                    if (n == 12)
                    {
                        shape.addPath (circle ({ x, -hw * 0.45f }, 3.0f));
                        shape.addPath (circle ({ x, hw * 0.45f }, 3.0f));
                    }
                    else
                        shape.addPath (circle ({ x, 0 }, 3.0f));
                }
                else if (style == "diamonds" || style == "snowflakes")
                {
                    const auto r = style == "snowflakes" ? 4.2f : 4.0f;
                    shape.startNewSubPath (x - r, 0);
                    shape.lineTo (x, -r * 1.25f);
                    shape.lineTo (x + r, 0);
                    shape.lineTo (x, r * 1.25f);
                    shape.closeSubPath();
                    if (style == "snowflakes")
                    {
                        // six short arms round the diamond
                        for (int k = 0; k < 6; ++k)
                        {
                            const auto a = (float) k * pi / 3.0f;
                            const P tip (x + std::cos (a) * r * 1.9f, std::sin (a) * r * 1.9f);
                            shape.addPath (circle (tip, 1.1f));
                        }
                    }
                }
                else if (style == "parallelograms")
                {
                    // split parallelograms: two slanted halves either side of the centre
                    const auto w = gap (n) * 0.5f, h = hw * 0.8f, lean = w * 0.35f;
                    // The halves mirror each other across the centre line, with 2.4 mm left open
                    // between them. Both lean towards the body at the outer edge. Their length is
                    // half the fret space, so they get shorter towards the body.
                    for (auto side : { -1.0f, 1.0f })
                    {
                        Path half;
                        half.startNewSubPath (x - w * 0.5f, side * 1.2f);
                        half.lineTo (x + w * 0.5f, side * 1.2f);
                        half.lineTo (x + w * 0.5f - lean, side * h);
                        half.lineTo (x - w * 0.5f - lean, side * h);
                        half.closeSubPath();
                        shape.addPath (half);
                    }
                }
                else if (style == "blocks" || style == "trapezoids")
                {
                    const auto w = gap (n) * 0.5f, h = hw * 0.78f;
                    shape.startNewSubPath (x - w * 0.5f, -h);
                    // For trapezoids the side towards the nut is 80% as high as the side towards
                    // the body, which exaggerates the taper of the board; blocks keep the full
                    // height on both sides.
                    shape.lineTo (x + w * 0.5f, style == "trapezoids" ? -h * 0.8f : -h);
                    shape.lineTo (x + w * 0.5f, style == "trapezoids" ? h * 0.8f : h);
                    shape.lineTo (x - w * 0.5f, h);
                    shape.closeSubPath();
                }
                // An inlay name without a branch leaves the shape empty, and there would be
                // nothing to texture or outline.
                if (shape.isEmpty())
                    continue;
                fillTexture (g, shape, [this] (float px, float py) { return Materials::pearl (px, py, design.seed + 61); });
                g.setColour (Colour (0x60000000));
                g.strokePath (shape, juce::PathStrokeType (0.35f));
            }
        }

        //==============================================================================
        // Tuner posts on the face of the headstock and the buttons beside it.
        std::vector<P> posts() const
        {
            // The order is part of the contract: the bass side first, then the treble side, each
            // from the nut outwards. paintStrings picks its posts by index from it, and there is
            // one post per string.
            std::vector<P> out;
            const auto perSide = design.twelveString() ? 6 : 3;
            const auto slotted = design.headstock == "slotted";
            // Distances in millimetres from the nut. The slotted values 52 and 42 are repeated in
            // paintHeadstock for the rollers, so change them in both places.
            const auto first = design.twelveString() ? 30.0f : (slotted ? 52.0f : 38.0f);
            const auto step = design.twelveString() ? 31.0f : (slotted ? 42.0f : 44.0f);
            for (auto side : { -1.0f, 1.0f })
                for (int j = 0; j < perSide; ++j)
                {
                    const auto x = geo.nutX + first + step * (float) j;
                    if (slotted)
                        out.push_back ({ x, side * 14.0f });
                    else
                        out.push_back ({ x, side * (geo.headHalfWidth (x) - 13.0f) });
                }
            return out;
        }

        void paintHeadstock (juce::Graphics& g)
        {
            const auto& head = geo.headstock;
            g.setColour (Colour (0x40000000));
            g.fillPath (head, juce::AffineTransform::translation (0.8f, 1.6f));
            const auto base = design.headColour;
            const auto wood = design.headWood;
            fillTexture (g, head, [this, base, wood] (float x, float y) { return Materials::wood (wood, base, x, y, 2.2f, design.seed + 71); });
            juce::ColourGradient sheen (Colour (0x26FFFFFF), 0, -40, Colour (0x00FFFFFF), 0, 10, false);
            g.setGradientFill (sheen);
            g.fillPath (head);
            g.setColour (Colour (0x80000000));
            g.strokePath (head, juce::PathStrokeType (0.7f));

            const auto tip = geo.nutX + geo.headLength;
            if (design.headstock == "slotted")
            {
                // two slots with rollers
                for (auto side : { -1.0f, 1.0f })
                {
                    // The slots span 7 to 21 mm on either side of the centre line, so their middle
                    // is at 14 mm, where posts() puts the slotted posts.
                    juce::Rectangle<float> slot (geo.nutX + 32, side < 0 ? -21.0f : 7.0f, 128, 14);
                    g.setColour (Colour (0xFF0B0806));
                    g.fillRoundedRectangle (slot, 5.0f);
                    for (int j = 0; j < 3; ++j)
                    {
                        const auto x = geo.nutX + 52.0f + 42.0f * (float) j;
                        juce::ColourGradient roller (Colour (0xFFF4EFE2), x, slot.getY(), Colour (0xFFA49A86), x, slot.getBottom(), false);
                        g.setGradientFill (roller);
                        g.fillRect (juce::Rectangle<float> (x - 4.5f, slot.getY(), 9.0f, slot.getHeight()));
                    }
                }
            }

            // The logo and tuners go on after the wood and its sheen, so the sheen does not dull
            // them.
            paintLogo (g, tip);
            paintTuners (g);
        }

        void paintLogo (juce::Graphics& g, float tip)
        {
            // an inlaid emblem and a script stroke: reads as a maker's mark at this size
            const auto x = tip - (design.twelveString() ? 24.0f : (design.headstock == "slotted" ? 14.0f : 32.0f));
            if (design.headstock == "gibson")
            {
                Path crown;
                crown.startNewSubPath (x - 14, -9);
                crown.lineTo (x - 6, -12);
                crown.lineTo (x - 9, -4);
                crown.lineTo (x - 2, 0);
                crown.lineTo (x - 9, 4);
                crown.lineTo (x - 6, 12);
                crown.lineTo (x - 14, 9);
                crown.lineTo (x - 11, 0);
                crown.closeSubPath();
                // Moves the crown 38 mm towards the nut so that it stays clear of the script.
                crown.applyTransform (juce::AffineTransform::translation (-38, 0));
                fillTexture (g, crown, [this] (float px, float py) { return Materials::pearl (px, py, design.seed + 9); });
            }
            Path script;
            script.startNewSubPath (x + 2, -14);
            script.cubicTo (x - 8, -14, x - 10, -6, x - 4, -4);
            script.cubicTo (x + 2, -2, x + 3, 4, x - 3, 6);
            script.cubicTo (x - 8, 8, x - 2, 12, x + 2, 12);
            script.startNewSubPath (x - 14, -10);
            script.cubicTo (x - 20, -8, x - 20, 2, x - 14, 4);
            script.lineTo (x - 14, 12);
            // The script is laid out sideways and given a quarter turn about (x - 8, 0) while it
            // is stroked. Its start at (x + 2, -14) ends up at (x + 6, 10), and its 26 mm extent
            // across the head becomes an extent along it.
            g.setColour (design.logoColour);
            g.strokePath (script, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                          juce::AffineTransform::rotation (pi * 0.5f, x - 8, 0));
        }

        void paintTuners (juce::Graphics& g)
        {
            const auto metal = design.tuners;
            // Chrome is the starting point and also serves the names not listed below. Keystone
            // and butterbean tuners therefore get chrome housings and shafts, and differ only in
            // their buttons.
            Colour light (0xFFF4F4F2), mid (0xFFB8B8B6), dark (0xFF5E5E5C);
            if (metal == "gold") { light = Colour (0xFFFFF0B8); mid = Colour (0xFFD6B054); dark = Colour (0xFF7A5A1C); }
            if (metal == "nickel") { light = Colour (0xFFEDEBE3); mid = Colour (0xFFB5B1A4); dark = Colour (0xFF64615A); }

            for (auto p : posts())
            {
                const auto side = p.y < 0 ? -1.0f : 1.0f;
                // Signed like the side, so edge + side * n is n mm beyond the head on both sides.
                // The rectangles need their smaller y as the top: for a bass edge at -40 the
                // housing takes the lesser of -37 and -47 and spans -47 to -37, 3 mm over the wood
                // and 7 mm outside it.
                const auto edge = side * geo.headHalfWidth (p.x);
                // housing peeking past the edge, shaft and button
                juce::Rectangle<float> housing (p.x - 7, juce::jmin (edge - side * 3.0f, edge + side * 7.0f), 14, 10);
                juce::ColourGradient hg (light, housing.getX(), housing.getY(), dark, housing.getRight(), housing.getBottom(), false);
                hg.addColour (0.45, mid);
                g.setColour (Colour (0x50000000));
                g.fillRoundedRectangle (housing.translated (0.6f, 1.2f), 2.0f);
                g.setGradientFill (hg);
                g.fillRoundedRectangle (housing, 2.0f);
                // The parts join end to end: the housing stops 7 mm out, the shaft runs from 7 to
                // 13 mm, and the button, centred at 24 mm and 11 mm deep towards the head, starts
                // at 13. Moving one means moving its neighbours, and the height allowance in the
                // constructor depends on the total.
                const auto shaftFrom = edge + side * 7.0f, shaftTo = edge + side * 13.0f;
                g.setColour (mid);
                g.fillRect (juce::Rectangle<float> (p.x - 1.8f, juce::jmin (shaftFrom, shaftTo), 3.6f, std::abs (shaftTo - shaftFrom)));

                const auto bc = P (p.x, edge + side * 24.0f);
                Path button;
                if (metal == "keystone")
                {
                    // Narrow towards the head, 12 mm, and widening to 18 mm at the outer end, on
                    // both sides thanks to the factor side.
                    button.startNewSubPath (bc.x - 6, bc.y - side * 11);
                    button.lineTo (bc.x + 6, bc.y - side * 11);
                    button.lineTo (bc.x + 9, bc.y + side * 10);
                    button.lineTo (bc.x - 9, bc.y + side * 10);
                    button.closeSubPath();
                    button = button.createPathWithRoundedCorners (3.0f);
                }
                else if (metal == "butterbean")
                    button.addEllipse (bc.x - 6.5f, bc.y - 11, 13, 22);
                else
                    button.addEllipse (bc.x - 8, bc.y - 11, 16, 22);

                g.setColour (Colour (0x55000000));
                g.fillPath (button, juce::AffineTransform::translation (0.7f, 1.4f));
                if (metal == "keystone" || metal == "butterbean")
                {
                    const auto plastic = metal == "keystone" ? Colour (0xFFEDE3C4) : Colour (0xFFE9DFC8);
                    juce::ColourGradient bg (plastic.brighter (0.2f), bc.x - 6, bc.y - 10, plastic.darker (0.3f), bc.x + 8, bc.y + 10, false);
                    g.setGradientFill (bg);
                }
                else
                {
                    juce::ColourGradient bg (light, bc.x - 6, bc.y - 10, dark, bc.x + 8, bc.y + 10, false);
                    bg.addColour (0.4, mid);
                    g.setGradientFill (bg);
                }
                g.fillPath (button);
                g.setColour (Colour (0x70000000));
                g.strokePath (button, juce::PathStrokeType (0.5f));

                // On a slotted head the strings wind on rollers inside the slots, so there is no
                // bushing or post to draw on the face.
                if (design.headstock == "slotted")
                    continue;
                // bushing and post on the face
                juce::ColourGradient bush (light, p.x - 3, p.y - 3, dark, p.x + 4, p.y + 4, true);
                g.setColour (Colour (0x60000000));
                g.fillPath (circle (p + P (0.5f, 1.0f), 5.2f));
                g.setGradientFill (bush);
                g.fillPath (circle (p, 5.0f));
                g.setColour (mid.darker (0.4f));
                g.fillPath (circle (p, 3.0f));
                g.setColour (light);
                g.fillPath (circle (p + P (-0.7f, -0.7f), 1.3f));
            }
        }

        //==============================================================================
        void paintStrings (juce::Graphics& g)
        {
            const auto n = design.stringCount();
            const auto postList = posts();
            // The outer strings run 3.5 mm inside the edges of the board. With a half width of
            // 21.5 mm at the nut, six strings lie from -18 to 18 mm, 7.2 mm apart.
            const auto nutHalf = geo.boardHalfWidth (geo.nutX) - 3.5f;
            std::vector<Path> paths ((size_t) n);
            std::vector<float> widths ((size_t) n);
            std::vector<bool> wound ((size_t) n);

            for (int i = 0; i < n; ++i)
            {
                float nutY;
                if (design.twelveString())
                {
                    const auto course = i / 2;
                    // The two strings of a course lie 1 mm to either side of the course's
                    // position, with the even one on the bass side as in saddleY, so the pair does
                    // not cross on its way up the neck.
                    nutY = -nutHalf + 2 * nutHalf * (float) course / 5.0f + (i % 2 ? 1.0f : -1.0f);
                }
                else
                    nutY = -nutHalf + 2 * nutHalf * (float) i / 5.0f;

                const auto sy = saddleY (i);
                Path s;
                // The string's path is one line with bends: from the pin over the saddle and the
                // nut to its post.
                s.startNewSubPath (pinPoint (i));
                s.lineTo (saddleXAt (sy) - 1.5f, sy);
                s.lineTo (geo.nutX + 2.0f, nutY);

                // bass strings go to the bass-side posts, nearest the nut first
                const auto perSide = (int) postList.size() / 2;
                const auto bass = i < n / 2;
                // Counts from the outside inwards on both sides, so the outermost strings take the
                // posts nearest the nut and no two strings cross on the headstock. With six
                // strings, string 5 gets k = 0 and post 3, and string 3 gets k = 2 and post 5.
                const auto k = bass ? i : n - 1 - i;
                const auto post = postList[(size_t) (bass ? k : perSide + k)];
                if (design.headstock == "slotted")
                    s.lineTo (post.x, post.y + (bass ? 3.0f : -3.0f));
                else
                    s.lineTo (post);
                paths[(size_t) i] = s;

                const auto course = design.twelveString() ? i / 2 : i;
                const float gauges[] = { 1.35f, 1.15f, 0.95f, 0.78f, 0.55f, 0.45f };
                auto w = gauges[course];
                // On a twelve-string the odd strings of the four lower courses are the thin octave
                // strings: 1.35 mm becomes about 0.74. The two highest courses are pairs of equal
                // strings and keep their gauge.
                if (design.twelveString() && i % 2 == 1 && course < 4)
                    w *= 0.55f;
                // No string gets thinner than one cell pixel, or it would fade out in small cells.
                // At 0.5 pixels per millimetre the minimum is 2 mm, so all strings come out
                // equally wide.
                widths[(size_t) i] = juce::jmax (px (1.0f), w);
                // Nylon sets have three wound basses. Steel sets have four wound courses, but on a
                // twelve-string the octave strings of the third and fourth courses are plain.
                wound[(size_t) i] = design.nylon() ? course < 3 : (course < 4 && ! (design.twelveString() && i % 2 == 1 && course >= 2));
            }

            // shadows on the wood, then the strings with a bright core
            for (int i = 0; i < n; ++i)
            {
                g.setColour (Colour (0x48000000));
                g.strokePath (paths[(size_t) i], juce::PathStrokeType (widths[(size_t) i] * 1.4f),
                              juce::AffineTransform::translation (0.7f, 1.5f));
            }
            // A second loop, so that the shadows are all down before the first string is painted
            // and none of them falls across a neighbouring string.
            for (int i = 0; i < n; ++i)
            {
                Colour body, core;
                if (design.nylon())
                {
                    body = wound[(size_t) i] ? Colour (0xFFC9C3B4) : Colour (0xFFEDE6D4);
                    core = juce::Colours::white;
                }
                else
                {
                    body = wound[(size_t) i] ? Colour (0xFFB08A55) : Colour (0xFFB9BBBD);
                    core = wound[(size_t) i] ? Colour (0xFFF0D9A8) : Colour (0xFFF7F8FA);
                }
                // Three strokes on the same path make the string look round: a dark one at full
                // width, the body colour at 70% and a bright core at 28%, shifted slightly towards
                // the bass side, where the light comes from.
                g.setColour (body.darker (0.35f));
                g.strokePath (paths[(size_t) i], juce::PathStrokeType (widths[(size_t) i]));
                g.setColour (body);
                g.strokePath (paths[(size_t) i], juce::PathStrokeType (widths[(size_t) i] * 0.7f));
                g.setColour (core.withAlpha (0.8f));
                g.strokePath (paths[(size_t) i], juce::PathStrokeType (widths[(size_t) i] * 0.28f),
                              juce::AffineTransform::translation (0, -widths[(size_t) i] * 0.15f));
            }

            // the windings round the posts
            if (design.headstock != "slotted")
                for (auto p : postList)
                {
                    // Drawn after the strings, so the coil covers the string's end in the middle
                    // of the post.
                    g.setColour (Colour (0xFFC7A56B));
                    g.strokePath (circle (p, 2.8f), juce::PathStrokeType (1.0f));
                }
        }
    };

    int sheetIndex (const juce::String& fileName)
    {
        // Compares the full file name including its extension, and returns -1 for a file that is
        // not a guitar sheet.
        for (size_t i = 0; i < ArtLayout::guitarSheets.size(); ++i)
            if (fileName == ArtLayout::guitarSheets[i].file)
                return (int) i;
        return -1;
    }

    int pictureOfCell (int cell)
    {
        // Looks up the layout table in reverse, from a cell of the sheets to the picture that uses
        // it. Returns -1 for a cell that no picture uses.
        for (size_t i = 0; i < ArtLayout::pictureCells.size(); ++i)
            if (ArtLayout::pictureCells[i] == cell)
                return (int) i;
        return -1;
    }
}

namespace GuitarSheets
{
    // Uses the same lookup as render, so a name accepted here also passes the first check there.
    bool handles (const juce::String& fileName) { return sheetIndex (fileName) >= 0; }

    juce::Image renderGuitar (const GuitarDesign& design, int width, int height)
    {
        // The painter refers to the design instead of copying it, which works because it lives
        // only for the length of this call.
        GuitarPainter painter (design, width, height);
        return painter.paint();
    }

    bool render (const juce::String& fileName, const ArtworkRecipe& recipe, juce::Image& out, juce::String& error)
    {
        const auto sheet = sheetIndex (fileName);
        if (sheet < 0)
        {
            // On this path out is left as it was. If a recipe section is missing further down, out
            // has already been replaced and may hold the rows painted so far, so use the image
            // only when the result is true.
            error = "not a guitar sheet";
            return false;
        }
        const auto& layout = ArtLayout::guitarSheets[(size_t) sheet];
        // The part of the file name before the first dot names the recipe sections: a sheet
        // "abc.png" reads "guitar abc 0" to "guitar abc 2".
        const auto stem = juce::String (layout.file).upToFirstOccurrenceOf (".", false, false);
        out = Art::makeImage (layout.width, layout.height);
        juce::Graphics g (out);

        for (int row = 0; row < 3; ++row)
        {
            const auto& section = recipe.section ("guitar " + stem + " " + juce::String (row));
            // A section without values counts as missing, so an empty heading in the recipe gives
            // the same error as none.
            if (section.values.size() == 0)
            {
                error = "the recipe has no [guitar " + stem + " " + juce::String (row) + "] section";
                return false;
            }
            // Cells are numbered through all sheets, three to a sheet: row 1 of sheet 2 is cell 7.
            const auto picture = pictureOfCell (sheet * 3 + row);
            int top = row == 0 ? 0 : (row == 1 ? layout.y1 : layout.y2);
            const int bottom = row == 0 ? layout.y1 : (row == 1 ? layout.y2 : layout.height);
            // This picture's cell starts at its own row instead of the usual boundary, while the
            // bottom stays put. It has to be set before the cell is rendered, as bottom - top is
            // the cell's height.
            if (picture == 9)
                top = ArtLayout::sj200RowStart;

            auto design = GuitarDesign::fromRecipe (recipe, section);
            auto cell = renderGuitar (design, out.getWidth(), bottom - top);
            // Flips the finished pixels, so light, shadows and logo are mirrored along with the
            // guitar, and the bass side ends up at the bottom.
            if (ArtLayout::pictureMirrored (picture))
                Art::flipVertically (cell);
            g.drawImageAt (cell, 0, top);
        }
        return true;
    }
}

} // namespace corvantis
