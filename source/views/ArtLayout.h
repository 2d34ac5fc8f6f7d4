#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corvantis
{

// Where the editor, the look and the studio scene cut and place the artwork.
// The pictures are drawn so that their features land on these places; the
// numbers are the editor's, so they must not be tuned here.
namespace ArtLayout
{
    // The felt and pedal-board pictures: artwork rows 66..922 are drawn into
    // the window rectangle (0, 45, 1040, 580).
    inline const juce::Rectangle<float> artworkSource { 0.0f, 66.0f, 1536.0f, 857.0f };
    inline const juce::Rectangle<float> artworkWindow { 0.0f, 45.0f, 1040.0f, 580.0f };
    constexpr int boardWidth = 1536, boardHeight = 960;

    inline juce::AffineTransform artworkToWindow()
    {
        return juce::AffineTransform::translation (0.0f, -66.0f)
            .scaled (1040.0f / 1536.0f, 580.0f / 857.0f)
            .translated (0.0f, 45.0f);
    }

    inline juce::AffineTransform windowToArtwork() { return artworkToWindow().inverted(); }

    // The gain-reduction meter is drawn at this mapping of the pedal-board
    // picture, 16 pixels lower than the artwork mapping.
    inline juce::AffineTransform meterToWindow()
    {
        return juce::AffineTransform::scale (1040.0f / 1536.0f, 580.0f / 857.0f).translated (0.0f, 16.332554f);
    }

    // The meter window, in pedal-board picture pixels.
    inline juce::Path meterWindow()
    {
        juce::Path p;
        p.startNewSubPath (596, 579);
        p.quadraticTo (596, 559, 615, 555);
        p.quadraticTo (757, 530, 907, 557);
        p.quadraticTo (930, 560, 930, 581);
        p.lineTo (930, 660);
        p.quadraticTo (930, 681, 909, 681);
        p.lineTo (617, 681);
        p.quadraticTo (596, 681, 596, 660);
        p.closeSubPath();
        return p;
    }

    // Needle geometry of the meter (picture pixels): the tip runs on this curve.
    inline juce::Point<float> meterTip (float f) { return { 654.0f + 221.0f * f, 595.0f + 22.0f * (2 * f - 1) * (2 * f - 1) }; }
    inline juce::Point<float> meterNumber (float f) { return { 654.0f + 221.0f * f, 581.0f + 22.0f * (2 * f - 1) * (2 * f - 1) }; }
    inline const juce::Point<float> meterPivot { 767.0f, 669.5f };

    // The look cuts the pedal knob face out of the pedal-board picture here.
    inline const juce::Rectangle<int> knobFace { 136, 286, 84, 89 };

    // Footswitches of the pedal-board picture as drawn into the window, and
    // the two circles the editor copies them through (window pixels).
    inline const std::array<juce::Point<float>, 3> footswitches { { { 172, 556 }, { 518, 556 }, { 869, 556 } } };
    inline const std::array<float, 3> ledX { 216, 562, 913 };
    constexpr float switchRadius = 30.0f, ledRadius = 8.0f;

    // Knob columns and rows of the three pedals, in artwork pixels.
    inline const std::array<std::array<float, 3>, 3> knobColumns { { { 178, 332, 0 }, { 633, 767, 902 }, { 1201, 1364, 0 } } };
    inline const std::array<std::array<float, 2>, 3> knobRows { { { 326, 474 }, { 323, 462 }, { 326, 474 } } };

    // The jacks and cables between the pedals show through this clip (window pixels).
    inline juce::Path jackClip()
    {
        juce::Path p;
        p.addRoundedRectangle (283.0f, 303.0f, 49.0f, 54.0f, 10.0f);
        p.addRoundedRectangle (704.0f, 303.0f, 48.0f, 54.0f, 10.0f);
        p.addRoundedRectangle (347.0f, 385.0f, 26.0f, 38.0f, 5.0f);
        p.addRoundedRectangle (662.0f, 385.0f, 26.0f, 38.0f, 5.0f);
        for (auto side : { 0, 1 })
        {
            juce::Path cable;
            if (side == 0)
            {
                cable.startNewSubPath (315, 350);
                cable.cubicTo (315, 436, 345, 447, 355, 414);
            }
            else
            {
                cable.startNewSubPath (720, 350);
                cable.cubicTo (720, 436, 690, 447, 680, 414);
            }
            juce::Path stroked;
            juce::PathStrokeType (22.0f).createStrokedPath (stroked, cable);
            p.addPath (stroked);
        }
        p.setUsingNonZeroWinding (true);
        return p;
    }

    // The enclosure sheet: four sprites, each cut at its column into three row slices.
    inline const std::array<int, 5> spriteColumns { 10, 455, 897, 1340, 1774 };
    constexpr int enclosureWidth = 1784, enclosureHeight = 880;
    struct Slice { int row, height; };
    inline const std::array<Slice, 3> slices { { { 21, 383 }, { 401, 394 }, { 791, 70 } } };
    inline const std::array<juce::Rectangle<float>, 4> spriteTargets { {
        { 818, 111, 194, 482 }, { 46, 105, 254, 504 }, { 356, 105, 326, 504 }, { 734, 105, 263, 504 } } };
    inline int spriteWidth (int s) { return spriteColumns[(size_t) s + 1] - spriteColumns[(size_t) s] - 14; }
    inline float spriteSplit (int s) { return spriteTargets[(size_t) s].getHeight() / 2 + 36 + (s == 2 ? 15.0f : 0.0f); }

    // Window rectangles each slice of sprite s is drawn into, in slice order.
    inline std::array<juce::Rectangle<float>, 3> sliceTargets (int s)
    {
        const auto r = spriteTargets[(size_t) s];
        const auto f = spriteSplit (s);
        return { { { r.getX(), r.getY(), r.getWidth(), f + 2 },
                   { r.getX(), r.getY() + f, r.getWidth(), r.getHeight() - f - 40 },
                   { r.getX(), r.getBottom() - 42, r.getWidth(), 42 } } };
    }

    // Guitar sheets: three pictures stacked, each drawn into 646 x 210.
    constexpr float guitarDrawWidth = 646.0f, guitarDrawHeight = 210.0f;
    // widths keep the cells close to the 646 x 210 they are drawn into; the
    // painter maps each cell exactly, so what is left over is not seen
    struct GuitarSheet { const char* file; int y1, y2, height, width; };
    inline const std::array<GuitarSheet, 5> guitarSheets { {
        { "wt.png", 469, 934, 1403, 1440 }, { "mart.png", 480, 932, 1412, 1440 }, { "cut.png", 466, 936, 1402, 1440 },
        { "gibs.png", 417, 824, 1241, 1290 }, { "taylor.png", 470, 936, 1406, 1440 } } };
    // picture index -> sheet cell (sheet = n / 3, row = n % 3)
    inline const std::array<int, 15> pictureCells { 0, 1, 2, 3, 6, 4, 5, 9, 10, 11, 7, 8, 12, 13, 14 };
    // the editor draws these pictures flipped about their middle row
    inline bool pictureMirrored (int picture) { return picture == 3 || (picture >= 5 && picture <= 8); }
    // the third row of gibs.png is cut from 826 for picture 9
    constexpr int sj200RowStart = 826;

    // Room sheets of the studio scene: equal rows, 3px trimmed top and bottom.
    constexpr int roomWidth = 1600, roomRowHeight = 441;
    constexpr float sceneWidth = 1004.0f, sceneHeight = 273.0f;

    // Microphone sprites: 4 x 2 cells, inset 3 (sides) and 4 (top, bottom).
    constexpr int capsuleCellWidth = 300, capsuleCellHeight = 302;
}

} // namespace corvantis
