// Guitar pictures cut from the sealed sheets, the pedal word-marks and the
// maker's word-mark, as the editor and the scene use them.

#include "support/ViewFixtures.h"

#include "resources/Assets.h"
#include "views/BrakmoorLook.h"
#include "views/Boutique.h"
#include "views/Pelmarch.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    const void* pixelsOf (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return data.data;
    }

    class FixedArtwork : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI gui;
    };
}

TEST_F (FixedArtwork, GuitarPicturesAreRowsOfTheirSheets)
{
    EXPECT_FALSE (Boutique::guitar (-1).isValid());
    EXPECT_FALSE (Boutique::guitar (15).isValid());

    const auto gibs = Assets::image (BinaryData::gibs_png, BinaryData::gibs_pngSize);
    const auto mart = Assets::image (BinaryData::mart_png, BinaryData::mart_pngSize);
    const auto taylor = Assets::image (BinaryData::taylor_png, BinaryData::taylor_pngSize);
    ASSERT_TRUE (gibs.isValid() && mart.isValid() && taylor.isValid());

    struct Case { int index; const juce::Image& sheet; int top, bottom; };
    const Case cases[] = {
        { 3, mart, 0, 480 },                          // YMH LL16: sheet 1 row 0
        { 6, mart, 932, mart.getHeight() },           // MRT OM-28: sheet 1 row 2
        { 7, gibs, 0, 417 },                          // GBS J-45: sheet 3 row 0
        { 9, gibs, 826, gibs.getHeight() },           // GBS SJ-200: third row from 826, not 824
        { 14, taylor, 936, taylor.getHeight() } };    // TLR 614ce: sheet 4 row 2
    for (auto& c : cases)
    {
        const auto picture = Boutique::guitar (c.index);
        ASSERT_TRUE (picture.isValid()) << c.index;
        EXPECT_EQ (picture.getWidth(), c.sheet.getWidth()) << c.index;
        EXPECT_EQ (picture.getHeight(), c.bottom - c.top) << c.index;
        // the clip shares the sheet's pixels: its first pixel is the sheet's row start
        const juce::Image::BitmapData sheetData (c.sheet, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (pixelsOf (picture), sheetData.getLinePointer (c.top)) << c.index;
    }
    EXPECT_EQ (Boutique::guitar (9).getHeight(), gibs.getHeight() - 824 - 2);
    EXPECT_EQ (pixelsOf (Boutique::guitar (12)), pixelsOf (Boutique::guitar (12))) << "decoded once, shared";
}

TEST_F (FixedArtwork, PedalTitlesAreTwentyOneUnitsTallWithHollowCounters)
{
    juce::Image review (juce::Image::ARGB, 760, 220, true);
    juce::Graphics rg (review);
    rg.fillAll (Palette::background);

    for (int k = 0; k < 3; ++k)
    {
        const auto& title = Boutique::pedalTitle (k);
        const auto bounds = title.getBounds();
        EXPECT_FALSE (title.isUsingNonZeroWinding()) << k;
        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f) << k;
        EXPECT_NEAR (bounds.getBottom(), 21.0f, 0.01f) << k;
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f) << k;
        EXPECT_NEAR (bounds.getRight(), Boutique::pedalTitleWidths[k], 0.05f) << k;

        // Every letter of these words has a counter: fill the title and count
        // the enclosed holes as unfilled pixels with filled pixels left and right.
        const float scale = 8.0f;
        juce::Image image (juce::Image::ARGB, (int) (90 * scale), (int) (22 * scale), true);
        {
            juce::Graphics g (image);
            g.setColour (Palette::ink);
            g.fillPath (title, juce::AffineTransform::scale (scale));
        }
        const int row = (int) (14.0f * scale);   // the middle of the x-height
        int holes = 0;
        bool inInk = false, seenInk = false;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const bool filled = image.getPixelAt (x, row).getAlpha() > 128;
            if (filled && ! inInk && seenInk)
                ++holes;
            inInk = filled;
            seenInk = seenInk || filled;
        }
        // gaps between letters count too: a word of n letters with c counters gives c + n - 1
        const int expected[] = { 4 + 4 + 1, 3 + 3 + 0, 3 + 3 + 0 };   // bloom: b l o o m; hold; dual
        EXPECT_EQ (holes, expected[k]) << k;

        rg.setColour (Palette::ink);
        rg.fillPath (title, juce::AffineTransform::scale (3.0f).translated (20.0f, 10.0f + 70.0f * (float) k));
        rg.setFont (ui (16.0f, "Semibold", 0.0f));
        rg.drawText ("1x", 300, 10 + 70 * k, 40, 20, juce::Justification::centredLeft);
        rg.fillPath (title, juce::AffineTransform::translation (340.0f, 10.0f + 70.0f * (float) k));
    }
    EXPECT_TRUE (Boutique::pedalTitle (3).isEmpty());
    saveReview (review, "pedal-titles");
}

TEST_F (FixedArtwork, LogoIsASvgWordMarkWithTheRedDot)
{
    auto xml = juce::XmlDocument::parse (Pelmarch::logo);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 570 106");
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);

    juce::Image image (juce::Image::ARGB, 570, 106, true);
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, { 0, 0, 570, 106 }, juce::RectanglePlacement::centred, 1.0f);
    }
    EXPECT_EQ (image.getPixelAt (554, 89), juce::Colour (0xFFB65231));
    EXPECT_EQ (image.getPixelAt (554, 75).getAlpha(), 0) << "the dot's radius is 11.3";
    // letters in ink, their counters open: the bowl of the p and its eye
    EXPECT_EQ (image.getPixelAt (10, 70), Palette::ink);
    EXPECT_EQ (image.getPixelAt (30, 67).getAlpha(), 0);
    // nothing outside the view box's letter area on the left and bottom edges
    EXPECT_EQ (image.getPixelAt (1, 20).getAlpha(), 0);

    // as the editor header shows it: within (20, 5, 146, 28) on the page background
    juce::Image header (juce::Image::ARGB, 400, 40, true);
    {
        juce::Graphics g (header);
        g.fillAll (Palette::background);
        drawable->drawWithin (g, { 20, 5, 146, 28 }, juce::RectanglePlacement::centred, 1.0f);
    }
    saveReview (image, "logo");
    saveReview (header, "logo-header");
}
