/*
 * Turns one guitar's recipe section into a GuitarDesign, then derives from it the outlines and
 * positions in millimetres that the painter draws with. fromRecipe starts from the struct's
 * defaults and lays recipe values over them. The GuitarGeometry constructor works out the lobe
 * reaches, fret positions and soundhole before it builds the body and headstock outlines. That
 * order matters: a body with a cutaway asks boardHalfWidth for the neck's width, which needs nutX,
 * and profile needs lowerBack and upperBack. The geometry keeps a reference to its design, so the
 * design must outlive it.
 */
#include "GuitarModel.h"

#include <cmath>

namespace corvantis
{

using P = juce::Point<float>;

namespace
{
    // Items without an @ are skipped, and a distance that does not parse reads as 0, the edge. The
    // stops are sorted because the painter's burstAt walks them from the edge inwards and expects
    // rising distances: "#80301808@40, #C0200C04@0" comes back as 0, then 40. Empty text gives no
    // stops, which means no burst.
    std::vector<std::pair<float, juce::Colour>> parseBurst (const juce::String& text)
    {
        // "#AARRGGBB@mm, #AARRGGBB@mm, ..." : overlay colour by distance from the edge
        std::vector<std::pair<float, juce::Colour>> stops;
        for (auto& item : juce::StringArray::fromTokens (text, ",", {}))
        {
            const auto at = item.indexOfChar ('@');
            if (at < 0)
                continue;
            stops.push_back ({ item.substring (at + 1).trim().getFloatValue(),
                               Art::parseColour (item.substring (0, at), juce::Colours::transparentBlack) });
        }
        std::sort (stops.begin(), stops.end(), [] (auto& a, auto& b) { return a.first < b.first; });
        return stops;
    }
}

GuitarDesign GuitarDesign::fromRecipe (const ArtworkRecipe& recipe, const ArtworkRecipe::Section& g)
{
    GuitarDesign s;
    s.model = g.text ("model", g.name);
    s.seed = (uint32_t) g.integer ("seed", 1);

    // the body shape comes from its [shape ...] section; the guitar may override any of it
    const auto& shape = recipe.section ("shape " + g.text ("body", "dreadnought"));
    // Looks in the guitar's section first, then in the shape's, then keeps the default. With a
    // lowerBout of 390 in the shape and none in the guitar the result is 390; a value in the
    // guitar beats both.
    auto dim = [&] (const char* key, float fallback) { return g.number (key, shape.number (key, fallback)); };
    s.length = dim ("length", s.length);
    s.lowerBout = dim ("lowerBout", s.lowerBout);
    s.upperBout = dim ("upperBout", s.upperBout);
    s.waist = dim ("waist", s.waist);
    s.lowerCentre = dim ("lowerCentre", s.lowerCentre);
    s.upperCentre = dim ("upperCentre", s.upperCentre);
    s.waistAt = dim ("waistAt", s.waistAt);
    s.tailRound = dim ("tailRound", s.tailRound);
    s.shoulderRound = dim ("shoulderRound", s.shoulderRound);
    s.cutaway = g.text ("cutaway", "none");
    s.cutDepth = dim ("cutDepth", s.cutDepth);

    s.top = Materials::woodFromName (g.text ("top", "spruce"), Materials::Wood::spruce);
    s.topColour = g.colour ("topColour", s.topColour);
    s.grain = g.number ("grain", s.grain);
    s.burst = parseBurst (g.text ("burst"));
    s.binding = g.colour ("binding", s.binding);
    s.bindingWidth = g.number ("bindingWidth", s.bindingWidth);
    s.purfling = g.text ("purfling", s.purfling);

    s.soundhole = g.text ("soundhole", s.soundhole);
    s.holeRadius = g.number ("holeRadius", shape.number ("holeRadius", s.holeRadius));
    s.rosette = g.text ("rosette", s.rosette);
    s.rosetteColour = g.colour ("rosetteColour", s.rosetteColour);

    s.pickguard = g.text ("pickguard", s.pickguard);
    const auto guard = g.text ("guardColour", "tortoise");
    // The word tortoise selects the patterned guard with its two shades. Other text is read as a
    // single colour and put in both members, with near-black as the fallback.
    s.guardTortoise = guard == "tortoise";
    if (! s.guardTortoise)
        s.guardDark = s.guardLight = Art::parseColour (guard, juce::Colour (0xFF151311));

    s.bridge = g.text ("bridge", s.bridge);
    s.bridgeWood = Materials::woodFromName (g.text ("bridgeWood", "rosewood"), Materials::Wood::rosewood);
    s.bridgeColour = g.colour ("bridgeColour", s.bridgeColour);
    s.pinColour = g.colour ("pinColour", s.pinColour);

    s.scale = g.number ("scale", s.scale);
    // The joint and the fret count may come from the body shape too, by the same three steps as
    // dim, but as whole numbers.
    s.joint = g.integer ("joint", shape.integer ("joint", s.joint));
    s.frets = g.integer ("frets", shape.integer ("frets", s.frets));
    s.nutWidth = g.number ("nutWidth", s.nutWidth);
    s.fretboardWood = Materials::woodFromName (g.text ("fretboardWood", "rosewood"), Materials::Wood::rosewood);
    s.fretboardColour = g.colour ("fretboardColour", s.fretboardColour);
    s.fretboardBinding = g.colour ("fretboardBinding", s.fretboardBinding);
    s.inlay = g.text ("inlay", s.inlay);

    s.headstock = g.text ("headstock", s.headstock);
    s.headWood = Materials::woodFromName (g.text ("headWood", "rosewood"), Materials::Wood::rosewood);
    s.headColour = g.colour ("headColour", s.headColour);
    s.logoColour = g.colour ("logoColour", s.logoColour);
    s.tuners = g.text ("tuners", s.tuners);
    s.strings = g.text ("strings", s.strings);
    return s;
}

//==============================================================================
GuitarGeometry::GuitarGeometry (const GuitarDesign& s) : design (s)
{
    const auto lb = design.length;
    const auto xl = design.lowerCentre * lb, xu = design.upperCentre * lb, xw = design.waistAt * lb;
    const auto wl = design.lowerBout * 0.5f, wu = design.upperBout * 0.5f;
    // the smooth maximum of the two lobes adds 2^(1/k) where they cross
    const auto ww = design.waist * 0.5f / std::pow (2.0f, 1.0f / lobeFactor);
    // Solves the lobe formula in profile for its reach, so that each lobe has fallen to ww at the
    // waist and the two together give half the waist width. With the defaults ww is 136.5 / 1.122
    // = 121.6 and lowerBack comes to about 178 mm. The cap of 0.98 keeps the inner power below 1
    // when the waist is as wide as a bout; otherwise this would divide by zero or take a root of a
    // negative number.
    lowerBack = (xw - xl) / std::pow (1.0f - std::pow (juce::jmin (0.98f, ww / wl), design.tailRound), 1.0f / design.tailRound);
    upperBack = (xu - xw) / std::pow (1.0f - std::pow (juce::jmin (0.98f, ww / wu), design.shoulderRound), 1.0f / design.shoulderRound);

    // the neck joins the body at the joint fret
    nutX = lb + design.scale * (1.0f - std::pow (2.0f, -(float) design.joint / 12.0f));
    // Fret n lies scale * (1 - 2^(-n/12)) from the nut. With a scale of 645 the 14th fret is 357.7
    // mm from it, so on a 508 mm body nutX is 865.7 and saddleX 220.7.
    saddleX = nutX - design.scale;
    for (int n = 0; n <= design.frets; ++n)
        fretX.push_back (nutX - design.scale * (1.0f - std::pow (2.0f, -(float) n / 12.0f)));
    // The soundhole hangs off the last fret, so more frets push it towards the bridge. With 20
    // frets and the other defaults the board ends at 418.8 and the hole's centre is at 363.8. The
    // fret count must not be negative, or fretX would be empty here.
    boardEndX = fretX.back() - 5.0f;
    holeR = design.holeRadius;
    holeX = boardEndX - holeR - 5.0f;

    buildBody();
    buildHeadstock();
}

// Half the body width at x, before any cutaway. Each bout is a superellipse lobe whose two sides
// have their own reach, and the lobes are joined by a smooth maximum. Both reaches are chosen so
// that the width is 0 at x = 0 and at x = length, which closes the outline at the tail and at the
// neck.
float GuitarGeometry::profile (float x) const
{
    const auto lb = design.length;
    const auto xl = design.lowerCentre * lb, xu = design.upperCentre * lb;
    auto lobe = [] (float x0, float centre, float before, float after, float half, float n)
    {
        const auto d = x0 < centre ? (centre - x0) / before : (x0 - centre) / after;
        if (d >= 1.0f)
            return 0.0f;
        return half * std::pow (1.0f - std::pow (d, n), 1.0f / n);
    };
    const auto a = lobe (x, xl, xl, lowerBack, design.lowerBout * 0.5f, design.tailRound);
    const auto b = lobe (x, xu, upperBack, lb - xu, design.upperBout * 0.5f, design.shoulderRound);
    return std::pow (std::pow (a, lobeFactor) + std::pow (b, lobeFactor), 1.0f / lobeFactor);
}

// This is the uncut, symmetrical outline: on a guitar with a cutaway it still gives the full width
// on the treble side.
float GuitarGeometry::halfWidthAt (float x) const { return profile (juce::jlimit (0.0f, design.length, x)); }

void GuitarGeometry::buildBody()
{
    const int n = 700;
    const auto lb = design.length;
    Art::Polygon poly;
    for (int i = 0; i <= n; ++i)
    {
        // Cosine spacing crowds the points at the two ends, where the outline turns steeply. On a
        // 508 mm body the first step is about 0.003 mm and the middle ones about 1.1 mm.
        const auto x = lb * (1.0f - std::cos (juce::MathConstants<float>::pi * (float) i / (float) n)) * 0.5f;
        poly.push_back ({ x, -profile (x) });
    }
    // The way back leaves out i = n and i = 0, which the bass side already holds, so no point is
    // doubled.
    for (int i = n - 1; i > 0; --i)
    {
        const auto x = lb * (1.0f - std::cos (juce::MathConstants<float>::pi * (float) i / (float) n)) * 0.5f;
        poly.push_back ({ x, profile (x) });
    }

    if (design.cutaway == "venetian" || design.cutaway == "florentine")
    {
        // The treble upper bout is scooped out: the outline runs up to a horn
        // pointing at the headstock, curls back into the scoop and meets the
        // neck beside the fretboard. Control points scale with the upper bout.
        const auto wu = design.upperBout * 0.5f;
        const auto board = boardHalfWidth (lb);
        const auto sharp = design.cutaway == "florentine";
        const auto d = design.cutDepth;
        Art::Polygon control {
            { lb, 0 },
            { lb - 2, board - 4 },
            { lb - 56 * d, board + 1.5f },
            { lb - 80 * d, wu * (0.30f + 0.06f * d) },
            { lb - (sharp ? 46.0f : 60.0f) * d, wu * 0.49f },
            sharp ? P { lb - 9, wu * 0.60f } : P { lb - 24, wu * 0.63f },
            { lb - (sharp ? 34.0f : 44.0f) * d, profile (lb - 44 * d) * 0.985f },
            { lb - 100 * d, profile (lb - 100 * d) },
            { lb - 118 * d, profile (lb - 118 * d) },
        };
        // The last control point lies here on the uncut outline, so the scoop meets the treble
        // side without a step. The copy loop below stops half a millimetre short of it to avoid a
        // near-duplicate point.
        const auto joinX = lb - 118 * d;
        auto curve = Art::smoothThrough (control, false, 24);
        // keep the bass side, then the scooped treble side, then the rest of the treble side
        Art::Polygon cut;
        for (auto& p : poly)
            if (p.y <= 0)
                cut.push_back (p);
        cut.insert (cut.end(), curve.begin(), curve.end());
        for (int i = n - 1; i > 0; --i)
        {
            const auto x = lb * (1.0f - std::cos (juce::MathConstants<float>::pi * (float) i / (float) n)) * 0.5f;
            if (x < joinX - 0.5f)
                cut.push_back ({ x, profile (x) });
        }
        poly = cut;
    }

    body = Art::resample (poly, 1600);
}

void GuitarGeometry::buildHeadstock()
{
    // the outline as points from the nut (u = 0) outwards, bass side (v < 0)
    // first; the treble side mirrors it unless the style is asymmetric.
    const auto& style = design.headstock;
    Art::Polygon half;
    // headLength only places the logo. It need not match the outline's furthest point: the slotted
    // head has 192 here and reaches 194.
    headLength = 185.0f;

    if (style == "gibson")
    {
        headLength = 178;
        half = { { 0, -27 }, { 40, -32 }, { 110, -40 }, { 150, -44.5f }, { 166, -43 }, { 175, -34 }, { 178, -20 }, { 172, -8 }, { 168, 0 } };
    }
    else if (style == "taylor")
    {
        headLength = 180;
        half = { { 0, -27 }, { 60, -33 }, { 130, -40 }, { 158, -42 }, { 172, -36 }, { 178, -22 }, { 180, -6 }, { 178, 0 } };
    }
    else if (style == "yamaha")
    {
        headLength = 182;
        half = { { 0, -27 }, { 70, -34 }, { 150, -41 }, { 162, -40 }, { 172, -28 }, { 180, -10 }, { 182, 0 } };
    }
    else if (style == "ovation")
    {
        headLength = 188;
        half = { { 0, -26 }, { 60, -31 }, { 140, -38 }, { 164, -36 }, { 178, -26 }, { 188, -14 }, { 182, -5 }, { 178, 0 } };
    }
    else if (style == "guild")
    {
        headLength = 182;
        half = { { 0, -27 }, { 60, -33 }, { 140, -42 }, { 160, -43 }, { 170, -36 }, { 174, -22 }, { 180, -10 }, { 182, 0 } };
    }
    else if (style == "lakewood")
    {
        headLength = 182;
        half = { { 0, -27 }, { 60, -32 }, { 140, -39 }, { 160, -40 }, { 172, -33 }, { 180, -18 }, { 183, 0 } };
    }
    else if (style == "cort")
    {
        headLength = 180;
        half = { { 0, -27 }, { 60, -33 }, { 140, -40 }, { 162, -42 }, { 176, -36 }, { 178, -20 }, { 174, -8 }, { 172, 0 } };
    }
    else if (style == "slotted")
    {
        headLength = 192;
        half = { { 0, -28 }, { 40, -33 }, { 150, -37 }, { 172, -37.5f }, { 182, -33 }, { 186, -22 }, { 192, -12 }, { 194, -4 }, { 190, 0 } };
    }
    else if (style == "twelve")
    {
        headLength = 232;
        half = { { 0, -28 }, { 60, -36 }, { 180, -44 }, { 212, -45 }, { 226, -38 }, { 232, -20 }, { 228, -6 }, { 226, 0 } };
    }
    else // martin
    {
        headLength = 182;
        half = { { 0, -27 }, { 40, -32 }, { 120, -39 }, { 170, -42.5f }, { 178, -42 }, { 182, -36 }, { 182.5f, -10 }, { 182.5f, 0 } };
    }

    Art::Polygon outline;
    for (auto& p : half)
        outline.push_back ({ nutX + p.x, p.y });
    // Starts at size - 2 because the last point of each half lies on the centre line, and runs
    // down to 0 so that the treble corner at the nut is included.
    for (int i = (int) half.size() - 2; i >= 0; --i)
        outline.push_back ({ nutX + half[(size_t) i].x, -half[(size_t) i].y });
    // close along the nut
    headstock = Art::toPath (Art::smoothThrough (outline, false, 12), true);
}

// The board widens by taper for each millimetre away from the nut. By default it is 21.5 mm either
// side at the nut and about 29.1 mm at the body end.
float GuitarGeometry::boardHalfWidth (float x) const
{
    const auto taper = design.nylon() ? 0.031f : 0.034f;
    return 0.5f * (design.nutWidth + taper * (nutX - x));
}

// Steps down from the bass edge in quarter millimetres and takes the first point inside the path,
// so it needs the finished headstock. At or below the nut it gives a fixed 27, and past the tip 0.
// Only the bass half is measured, which is enough while the outlines are symmetrical.
float GuitarGeometry::headHalfWidth (float x) const
{
    // width of the outline at x, measured on the path
    const auto u = x - nutX;
    auto bounds = headstock.getBounds();
    if (u <= 0)
        return 27;
    float best = 0;
    for (float y = bounds.getY(); y <= 0; y += 0.25f)
        if (headstock.contains (x, y))
        {
            best = -y;
            break;
        }
    return best;
}

} // namespace corvantis
