// The factory artwork: the generated plain PNGs must put their features where
// the editor, the look and the studio scene cut and place them.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
    using P = juce::Point<float>;

    juce::File plainDir() { return juce::File (CORVANTIS_PLAIN_ASSET_DIR); }

    // Decoded once per test run (the files do not change while it runs), and let go
    // of when the tests end, before the program's static objects are destroyed.
    std::map<juce::String, juce::Image> cache;

    struct ForgetTheCache : ::testing::Environment
    {
        void TearDown() override { cache.clear(); }
    };
    [[maybe_unused]] auto* const forget = ::testing::AddGlobalTestEnvironment (new ForgetTheCache());

    const juce::Image& load (const juce::String& name)
    {
        auto it = cache.find (name);
        if (it == cache.end())
            it = cache.emplace (name, juce::ImageFileFormat::loadFrom (plainDir().getChildFile (name))).first;
        return it->second;
    }

    juce::Colour pixel (const juce::Image& image, P p) { return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)); }

    float brightness (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f; }

    // window pixels -> pixels of the felt and pedal-board pictures
    P toArtwork (P window) { return { window.x * 1536.0f / 1040.0f, (window.y - 0.33f) * 857.0f / 580.0f }; }

    // the felt as the editor shows it beside the pedal board, darkened with its tint
    juce::Colour tintedFelt (P p) { return pixel (load ("felt.png"), p).overlaidWith (juce::Colour (0x152D1A0B)); }

    struct Sheet { const char* file; int y1, y2; };
    const Sheet guitarSheets[] = { { "wt.png", 469, 934 }, { "mart.png", 480, 932 }, { "cut.png", 466, 936 },
                                   { "gibs.png", 417, 824 }, { "taylor.png", 470, 936 } };
}

TEST (Artwork, PicturesCoverWhatTheEditorCutsFromThem)
{
    struct Case { const char* file; int minWidth, minHeight; };
    const Case cases[] = {
        { "felt.png", 1536, 923 }, { "analog.png", 1536, 923 }, { "sunset.png", 1774, 861 }, { "capsules.png", 8, 8 },
        { "interiors.png", 16, 18 }, { "sessions.png", 16, 12 }, { "stages.png", 16, 18 },
        { "wt.png", 100, 935 }, { "mart.png", 100, 933 }, { "cut.png", 100, 937 }, { "gibs.png", 100, 827 }, { "taylor.png", 100, 937 } };
    for (auto& c : cases)
    {
        const auto& image = load (c.file);
        ASSERT_TRUE (image.isValid()) << c.file << " missing or unreadable in " << CORVANTIS_PLAIN_ASSET_DIR;
        EXPECT_GE (image.getWidth(), c.minWidth) << c.file;
        EXPECT_GE (image.getHeight(), c.minHeight) << c.file;
    }

    // Rooms and microphones are drawn stretched into fixed places; their cells
    // keep the places' proportions so nothing looks squashed (within 4 %).
    auto aspect = [] (double w, double h) { return w / h; };
    const std::pair<const char*, int> rooms[] = { { "interiors.png", 3 }, { "sessions.png", 2 }, { "stages.png", 3 } };
    for (auto& [file, rows] : rooms)
    {
        const auto& image = load (file);
        const auto rowHeight = image.getHeight() / rows;
        EXPECT_NEAR (aspect (image.getWidth(), rowHeight - 6) / aspect (1004, 273), 1.0, 0.04) << file;
    }
    const auto& capsules = load ("capsules.png");
    EXPECT_NEAR (aspect (capsules.getWidth() / 4 - 6, capsules.getHeight() / 2 - 8), 1.0, 0.04);
}

TEST (Artwork, EachGuitarRowHoldsOneWholeGuitar)
{
    for (auto& s : guitarSheets)
    {
        const auto& image = load (s.file);
        ASSERT_TRUE (image.isValid()) << s.file;
        const bool gibs = juce::String (s.file) == "gibs.png";
        const int starts[] = { 0, s.y1, gibs ? 826 : s.y2 };
        const int ends[] = { s.y1, s.y2, image.getHeight() };

        for (int row = 0; row < 3; ++row)
        {
            // the opaque part of the row: a guitar lying across it, clear of the row's edges
            int minX = image.getWidth(), maxX = -1, minY = ends[row], maxY = -1;
            for (int y = starts[row]; y < ends[row]; y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    if (image.getPixelAt (x, y).getAlpha() > 128)
                    {
                        minX = juce::jmin (minX, x); maxX = juce::jmax (maxX, x);
                        minY = juce::jmin (minY, y); maxY = juce::jmax (maxY, y);
                    }
            const auto height = ends[row] - starts[row];
            ASSERT_GE (maxX, 0) << s.file << " row " << row << " is empty";
            EXPECT_GT (maxX - minX, image.getWidth() * 0.6) << s.file << " row " << row;
            EXPECT_GT (maxY - minY, height * 0.75) << s.file << " row " << row;
            EXPECT_GT (minY, starts[row]) << s.file << " row " << row << " touches its top edge";
            EXPECT_LT (maxY, ends[row] - 1) << s.file << " row " << row << " touches its bottom edge";
        }
        // no guitar reaches across a boundary the editor cuts at
        for (int y : { s.y1 - 1, s.y1, s.y2 - 1, s.y2 })
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << s.file << " at " << x << ", " << y;
    }
}

TEST (Artwork, KnobFaceIsAFilledKnobTop)
{
    const auto& board = load ("analog.png");
    ASSERT_TRUE (board.isValid());
    const juce::Rectangle<float> face (136, 286, 84, 89);
    // inside the inscribed ellipse (what the look shows through its round clip):
    // opaque, not felt, and dark enough for the cream pointer to read on it
    int samples = 0, knob = 0;
    float total = 0;
    for (float u = -0.95f; u <= 0.95f; u += 0.05f)
        for (float v = -0.95f; v <= 0.95f; v += 0.05f)
        {
            if (u * u + v * v > 0.9f)
                continue;
            const P p (face.getCentreX() + u * face.getWidth() * 0.5f, face.getCentreY() + v * face.getHeight() * 0.5f);
            const auto c = pixel (board, p);
            ++samples;
            total += brightness (c);
            const auto felt = tintedFelt (p);
            const auto diff = std::abs (c.getFloatRed() - felt.getFloatRed()) + std::abs (c.getFloatGreen() - felt.getFloatGreen())
                            + std::abs (c.getFloatBlue() - felt.getFloatBlue());
            if (c.getAlpha() == 255 && diff > 0.03f)
                ++knob;
        }
    EXPECT_GT (knob, samples * 9 / 10);
    EXPECT_LT (total / (float) samples, 0.45f);
}

TEST (Artwork, FootswitchesAndLedsAreCentredWhereTheEditorCopiesThem)
{
    const auto& board = load ("analog.png");
    ASSERT_TRUE (board.isValid());
    const P switches[] = { { 172, 556 }, { 518, 556 }, { 869, 556 } };
    const float leds[] = { 216, 562, 913 };
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    for (int i = 0; i < 3; ++i)
    {
        // the dark washer runs all round the switch just inside the copied circle
        // (a switch off centre by a few pixels would show the pale enclosure here)
        for (int k = 0; k < 48; ++k)
        {
            const auto a = twoPi * (float) k / 48.0f;
            const auto p = toArtwork (switches[i] + P (std::cos (a), std::sin (a)) * 27.5f);
            EXPECT_LT (brightness (pixel (board, p)), 0.3f) << "switch " << i << " at angle " << k;
        }
        // a bright chrome button in the middle
        EXPECT_GT (brightness (pixel (board, toArtwork (switches[i]))), 0.55f) << "switch " << i;

        // the LED: a red lens ringed by a brighter bezel, centred on the LED position
        const P led (leds[i], switches[i].y);
        const auto lens = pixel (board, toArtwork (led));
        EXPECT_GT (lens.getFloatRed(), 1.5f * lens.getFloatGreen()) << "LED " << i;
        for (int k = 0; k < 16; ++k)
        {
            const auto a = twoPi * (float) k / 16.0f;
            const auto bezel = pixel (board, toArtwork (led + P (std::cos (a), std::sin (a)) * 7.0f));
            EXPECT_GT (brightness (bezel), brightness (lens)) << "LED " << i << " at angle " << k;
        }
    }
}

TEST (Artwork, MeterFaceFillsTheMeterWindow)
{
    const auto& board = load ("analog.png");
    ASSERT_TRUE (board.isValid());
    juce::Path window;
    window.startNewSubPath (596, 579);
    window.quadraticTo (596, 559, 615, 555);
    window.quadraticTo (757, 530, 907, 557);
    window.quadraticTo (930, 560, 930, 581);
    window.lineTo (930, 660);
    window.quadraticTo (930, 681, 909, 681);
    window.lineTo (617, 681);
    window.quadraticTo (596, 681, 596, 660);
    window.closeSubPath();

    int inside = 0, paper = 0;
    for (float y = 530; y <= 681; y += 3)
        for (float x = 596; x <= 930; x += 3)
            if (window.contains (x, y))
            {
                ++inside;
                if (brightness (pixel (board, { x, y })) > 0.55f)
                    ++paper;
            }
    ASSERT_GT (inside, 1000);
    // mostly pale paper (the scale, pivot cover and bezel shadow take the rest);
    // the numbers and needle the editor draws in ink need it
    EXPECT_GT (paper, inside * 6 / 10);
}

TEST (Artwork, FeltUnderTheCablesMatchesTheFeltBeside)
{
    // Between the pedals the editor shows the board picture only inside a band
    // 22 px wide along each cable: the cable must lie in it, and at the band's
    // edge the board picture must be the tinted felt, or the edge shows as a seam.
    const auto& board = load ("analog.png");
    ASSERT_TRUE (board.isValid() && load ("felt.png").isValid());
    std::vector<P> centreLine;
    for (auto side : { 0, 1 })
        for (int i = 0; i <= 400; ++i)
        {
            const auto t = (float) i / 400.0f, u = 1 - t;
            const P a (side == 0 ? 315.0f : 720.0f, 350), b (side == 0 ? 315.0f : 720.0f, 436);
            const P c (side == 0 ? 345.0f : 690.0f, 447), d (side == 0 ? 355.0f : 680.0f, 414);
            centreLine.push_back (a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
        }
    juce::Path plugs;
    plugs.addRoundedRectangle (283.0f, 303.0f, 49.0f, 54.0f, 10.0f);
    plugs.addRoundedRectangle (704.0f, 303.0f, 48.0f, 54.0f, 10.0f);
    plugs.addRoundedRectangle (347.0f, 385.0f, 26.0f, 38.0f, 5.0f);
    plugs.addRoundedRectangle (662.0f, 385.0f, 26.0f, 38.0f, 5.0f);

    int edge = 0, edgeFelt = 0, core = 0, coreCable = 0;
    for (float y = 352; y < 460; y += 0.75f)
        for (float x = 302; x < 734; x += 0.75f)
        {
            const auto gap = (x > 302 && x < 354) || (x > 684 && x < 732);
            if (! gap || plugs.contains (x, y))
                continue;
            float d = 1.0e9f;
            for (auto& q : centreLine)
                d = juce::jmin (d, q.getDistanceFrom ({ x, y }));
            if (d >= 11.0f || (d > 5.0f && d < 10.4f))
                continue;
            const auto p = toArtwork ({ x, y });
            const auto c = pixel (board, p), felt = tintedFelt (p);
            const auto isFelt = std::abs (c.getFloatRed() - felt.getFloatRed()) + std::abs (c.getFloatGreen() - felt.getFloatGreen())
                              + std::abs (c.getFloatBlue() - felt.getFloatBlue()) < 0.03f;
            if (d >= 10.4f)
            {
                ++edge;
                edgeFelt += isFelt ? 1 : 0;
            }
            else
            {
                ++core;
                coreCable += isFelt ? 0 : 1;
            }
        }
    ASSERT_GT (edge, 200);
    ASSERT_GT (core, 200);
    EXPECT_GT (edgeFelt, edge * 95 / 100);
    EXPECT_GT (coreCable, core * 95 / 100);
}

TEST (Artwork, EnclosureSpritesSitInTheirColumnsAndSlices)
{
    const auto& sheet = load ("sunset.png");
    ASSERT_TRUE (sheet.isValid());
    const int columns[] = { 10, 455, 897, 1340, 1774 };
    for (int s = 0; s < 4; ++s)
    {
        const auto sx = columns[s], sw = columns[s + 1] - sx - 14, mid = sx + sw / 2;
        // the body runs through all three slices, top row 21 to bottom row 860
        for (int y : { 24, 200, 402, 600, 793, 830, 858 })
            EXPECT_EQ (sheet.getPixelAt (mid, y).getAlpha(), 255) << "sprite " << s << " row " << y;
        for (int x : { sx + 1, sx + sw - 2 })
            EXPECT_EQ (sheet.getPixelAt (x, 430).getAlpha(), 255) << "sprite " << s << " column " << x;
        // nothing outside it: above the first slice, below the last, in the gutter
        EXPECT_EQ (sheet.getPixelAt (mid, 10).getAlpha(), 0) << "sprite " << s;
        if (sheet.getHeight() > 866)
        {
            EXPECT_EQ (sheet.getPixelAt (mid, 865).getAlpha(), 0) << "sprite " << s;
        }
        for (int x = sx + sw + 1; x < columns[s + 1] - 1 && x < sheet.getWidth(); ++x)
            EXPECT_EQ (sheet.getPixelAt (x, 430).getAlpha(), 0) << "gutter of sprite " << s << " at " << x;
        // rounded corners: the very corner of the sprite is clear
        EXPECT_EQ (sheet.getPixelAt (sx + 1, 22).getAlpha(), 0) << "sprite " << s;
    }
}

TEST (Artwork, MicrophoneCellsEachHoldOneUprightMicrophone)
{
    const auto& sheet = load ("capsules.png");
    ASSERT_TRUE (sheet.isValid());
    const auto cw = sheet.getWidth() / 4, ch = sheet.getHeight() / 2;
    for (int k = 1; k <= 8; ++k)
    {
        const auto x0 = ((k - 1) % 4) * cw, y0 = ((k - 1) / 4) * ch;
        int minX = cw, maxX = -1, minY = ch, maxY = -1;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (sheet.getPixelAt (x0 + x, y0 + y).getAlpha() > 128)
                {
                    minX = juce::jmin (minX, x); maxX = juce::jmax (maxX, x);
                    minY = juce::jmin (minY, y); maxY = juce::jmax (maxY, y);
                }
        ASSERT_GE (maxX, 0) << "cell " << k << " is empty";
        // inside the part the scene cuts out (3 px in at the sides, 4 at top and bottom)
        EXPECT_GE (minX, 3) << k;
        EXPECT_LE (maxX, cw - 4) << k;
        EXPECT_GE (minY, 4) << k;
        EXPECT_LE (maxY, ch - 5) << k;
        // standing upright and centred on the cell, as the scene rotates it about the centre
        EXPECT_GT (maxY - minY, (maxX - minX) * 3 / 2) << k;
        EXPECT_NEAR ((minX + maxX) * 0.5, cw * 0.5, cw * 0.03) << k;
        // the body under the scene's badge (drawn 19..28 px below the centre)
        const auto drawn = (k >= 5 && k <= 7) ? 96.0f : 116.0f;
        const auto badgeY = (float) ch * 0.5f + 23.5f * (float) (cw - 6) / drawn;
        EXPECT_EQ (sheet.getPixelAt (x0 + cw / 2, y0 + juce::roundToInt (badgeY)).getAlpha(), 255) << k;
    }
}

TEST (Artwork, RoomRowsAreDistinctPictures)
{
    const std::pair<const char*, int> sheets[] = { { "interiors.png", 3 }, { "sessions.png", 2 }, { "stages.png", 3 } };
    std::vector<std::vector<float>> thumbs;
    for (auto& [file, rows] : sheets)
    {
        const auto& image = load (file);
        ASSERT_TRUE (image.isValid()) << file;
        EXPECT_EQ (image.getHeight() % rows, 0) << file;
        const auto rh = image.getHeight() / rows;
        for (int r = 0; r < rows; ++r)
        {
            // a coarse 16 x 6 luminance thumbnail of the row
            std::vector<float> thumb;
            float mean = 0, var = 0;
            for (int ty = 0; ty < 6; ++ty)
                for (int tx = 0; tx < 16; ++tx)
                {
                    const auto c = image.getPixelAt ((tx * 2 + 1) * image.getWidth() / 32, r * rh + 3 + (ty * 2 + 1) * (rh - 6) / 12);
                    EXPECT_EQ (c.getAlpha(), 255) << file << " row " << r;
                    thumb.push_back (brightness (c));
                    mean += thumb.back();
                }
            mean /= (float) thumb.size();
            for (auto v : thumb)
                var += (v - mean) * (v - mean);
            EXPECT_GT (std::sqrt (var / (float) thumb.size()), 0.04f) << file << " row " << r << " is flat";
            thumbs.push_back (thumb);
        }
    }
    ASSERT_EQ (thumbs.size(), 8u);
    for (size_t a = 0; a < thumbs.size(); ++a)
        for (size_t b = a + 1; b < thumbs.size(); ++b)
        {
            float diff = 0;
            for (size_t i = 0; i < thumbs[a].size(); ++i)
                diff += std::abs (thumbs[a][i] - thumbs[b][i]);
            EXPECT_GT (diff / (float) thumbs[a].size(), 0.03f) << "rooms " << a << " and " << b << " look the same";
        }
}
