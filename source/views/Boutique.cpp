/*
 * Cuts guitar pictures out of embedded sheet images and builds the pedal word-marks as vector
 * paths. A picture index goes through ArtLayout::pictureCells to a cell number, which gives the
 * sheet and the row to clip. The word-marks come from per-letter functions that append outlines to
 * one juce::Path at a given x, with widthOf supplying the advance between them. The sheet table
 * and the finished paths are function-local statics, built on first use and kept from then on.
 */
#include "views/Boutique.h"

#include "resources/Assets.h"
#include "views/ArtLayout.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace corvantis
{

namespace
{
    struct Sheet
    {
        const char* data;
        int size;
        int y1, y2;
    };

    // Letter outlines of the pedal word-marks: 3 units strokes, ascenders from
    // y = 0, x-height from y = 7, baseline at y = 21. Angles are JUCE's
    // (clockwise from twelve o'clock).
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float stroke = 3.0f;
    constexpr float xTop = 7.0f, base = 21.0f;

    // Advance widths have to agree with the outlines drawn below, because word() spaces letters by
    // them. A letter without a case counts as zero wide and draws nothing, yet still receives a
    // gap.
    float widthOf (char letter)
    {
        switch (letter)
        {
            case 'b': case 'd': return 15.6f;
            case 'o': case 'u': case 'a': case 'h': return 14.0f;
            case 'm': return 22.0f;
            case 'l': return stroke;
            default: return 0.0f;
        }
    }

    // The round bowl letter: an outer ring and its eye.
    void addO (juce::Path& p, float x)
    {
        p.addEllipse (x, xTop, 14, 14);
        p.addEllipse (x + stroke, xTop + stroke, 14 - 2 * stroke, 14 - 2 * stroke);
    }

    // The stem-and-bowl letter ("b"), at the origin.
    juce::Path stemAndBowl()
    {
        juce::Path p;
        p.startNewSubPath (0, 0);
        p.lineTo (stroke, 0);
        p.lineTo (stroke, xTop);
        p.lineTo (8.6f, xTop);
        // Clockwise half turn from (8.6, 7) to (8.6, 21); the right edge lies at 8.6 + 7 = 15.6,
        // the width given for 'b' and 'd'.
        p.addCentredArc (8.6f, 14, 7, 7, 0, 0, pi);
        p.lineTo (0, base);
        p.closeSubPath();
        p.addRoundedRectangle (stroke, xTop + stroke, 15.6f - 2 * stroke, 14 - 2 * stroke, 4.0f);
        return p;
    }

    void addL (juce::Path& p, float x)
    {
        p.addRectangle (x, 0, stroke, base);
    }

    void addH (juce::Path& p, float x)
    {
        const float cx = x + 7, cy = 14;
        p.startNewSubPath (x, base);
        p.lineTo (x, 0);
        p.lineTo (x + stroke, 0);
        // The stem's right edge is 4 units left of the centre, so on a radius of 7 the arc has to
        // start at -asin(4/7) to meet it, at about y = 8.3.
        p.addCentredArc (cx, cy, 7, 7, 0, -std::asin (4.0f / 7.0f), pi / 2);
        p.lineTo (x + 14, base);
        p.lineTo (x + 11, base);
        p.addCentredArc (cx, cy, 4, 4, 0, pi / 2, -pi / 2);
        p.lineTo (x + stroke, base);
        p.closeSubPath();
    }

    void addU (juce::Path& p, float x)
    {
        const float cx = x + 7, cy = 14;
        p.startNewSubPath (x, xTop);
        p.lineTo (x + stroke, xTop);
        p.addCentredArc (cx, cy, 4, 4, 0, 3 * pi / 2, pi / 2);
        p.lineTo (x + 11, xTop);
        p.lineTo (x + 14, xTop);
        p.lineTo (x + 14, base);
        p.lineTo (x + 11, base);
        // The arch of addH turned upside down: the outer arc begins where the right stem's inner
        // edge, 4 units right of the centre, crosses radius 7.
        p.addCentredArc (cx, cy, 7, 7, 0, pi - std::asin (4.0f / 7.0f), 3 * pi / 2);
        p.closeSubPath();
    }

    void addA (juce::Path& p, float x)
    {
        p.startNewSubPath (x + 14, xTop);
        p.lineTo (x + 14, base);
        p.lineTo (x + 7, base);
        p.addCentredArc (x + 7, 14, 7, 7, 0, pi, 2 * pi);
        p.closeSubPath();
        p.addRoundedRectangle (x + stroke, xTop + stroke, 14 - 2 * stroke, 14 - 2 * stroke, 4.0f);
    }

    void addM (juce::Path& p, float x)
    {
        const float r = 6.25f, ri = 3.25f, cy = xTop + r;
        const float c1 = x + r, c2 = x + 22 - r;
        // The arch centres are 9.5 apart, so both outer arcs reach the middle at 4.75 from their
        // centres. meet is the angle there, about 0.86 rad, and the crossing lies near y = 9.2.
        const float meet = std::atan2 (4.75f, std::sqrt (r * r - 4.75f * 4.75f));
        p.startNewSubPath (x, base);
        p.addCentredArc (c1, cy, r, r, 0, -pi / 2, meet);
        p.addCentredArc (c2, cy, r, r, 0, -meet, pi / 2);
        p.lineTo (x + 22, base);
        p.lineTo (x + 19, base);
        p.addCentredArc (c2, cy, ri, ri, 0, pi / 2, -pi / 2);
        p.lineTo (x + 12.5f, base);
        p.lineTo (x + 9.5f, base);
        p.addCentredArc (c1, cy, ri, ri, 0, pi / 2, -pi / 2);
        p.lineTo (x + stroke, base);
        p.closeSubPath();
    }

    juce::Path word (const char* letters, float width)
    {
        float used = 0;
        int n = 0;
        for (auto* c = letters; *c != 0; ++c, ++n)
            used += widthOf (*c);
        // Spreads the leftover width evenly: "hold" uses 14 + 14 + 3 + 15.6 = 46.6 of 57.3, which
        // leaves three gaps of about 3.57. The test keeps a single letter from dividing by zero.
        const float gap = n > 1 ? (width - used) / (float) (n - 1) : 0.0f;

        static const juce::Path bowl = stemAndBowl();
        juce::Path p;
        float x = 0;
        for (auto* c = letters; *c != 0; ++c)
        {
            switch (*c)
            {
                case 'b': p.addPath (bowl, juce::AffineTransform::translation (x, 0)); break;
                // Mirroring puts the bowl at negative x, so it is also moved right by its own
                // width.
                case 'd': p.addPath (bowl, juce::AffineTransform::scale (-1.0f, 1.0f).translated (x + 15.6f, 0)); break;
                case 'o': addO (p, x); break;
                case 'l': addL (p, x); break;
                case 'h': addH (p, x); break;
                case 'u': addU (p, x); break;
                case 'a': addA (p, x); break;
                case 'm': addM (p, x); break;
                default: break;
            }
            x += widthOf (*c) + gap;
        }
        // With the even-odd rule the eyes stay open whichever way their outlines run, including in
        // the mirrored 'd'.
        p.setUsingNonZeroWinding (false);
        return p;
    }
}

juce::Image Boutique::guitar (int index)
{
    static const std::array<Sheet, 5> sheets = []
    {
        const auto& s = ArtLayout::guitarSheets;
        return std::array<Sheet, 5> { {
            { BinaryData::wt_png, BinaryData::wt_pngSize, s[0].y1, s[0].y2 },
            { BinaryData::mart_png, BinaryData::mart_pngSize, s[1].y1, s[1].y2 },
            { BinaryData::cut_png, BinaryData::cut_pngSize, s[2].y1, s[2].y2 },
            { BinaryData::gibs_png, BinaryData::gibs_pngSize, s[3].y1, s[3].y2 },
            { BinaryData::taylor_png, BinaryData::taylor_pngSize, s[4].y1, s[4].y2 } } };
    }();

    if (index < 0 || index >= (int) ArtLayout::pictureCells.size())
        return {};

    const int n = ArtLayout::pictureCells[(size_t) index];
    // Cells count three rows to a sheet: cell 7 is sheet 2, row 1.
    const auto& sheet = sheets[(size_t) (n / 3)];
    const int row = n % 3;

    auto image = Assets::image (sheet.data, sheet.size);
    if (! image.isValid())
        return {};

    // Row r spans b[r] to b[r + 1]. Picture 9 has its own second boundary, while other pictures
    // use their sheet's y2.
    const int b[] = { 0, sheet.y1, index == 9 ? ArtLayout::sj200RowStart : sheet.y2, image.getHeight() };
    return image.getClippedImage ({ 0, b[row], image.getWidth(), b[row + 1] - b[row] });
}

// The reference points into static storage, so it stays valid after the call.
const juce::Path& Boutique::pedalTitle (int k)
{
    // Preamp, compressor and doubler.
    static const std::array<juce::Path, 3> titles { { word ("bloom", pedalTitleWidths[0]),
                                                      word ("hold", pedalTitleWidths[1]),
                                                      word ("dual", pedalTitleWidths[2]) } };
    static const juce::Path none;
    return k >= 0 && k < 3 ? titles[(size_t) k] : none;
}

} // namespace corvantis
