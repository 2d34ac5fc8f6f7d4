/*
 * Draws the window's artwork in layout pixels, from images the caller passes in: felt, level
 * meters, panels, pedal enclosures, footswitches and guitar shadows. It keeps no state between
 * calls. The felt and the footswitches share artwork(), which fixes how a picture maps to the
 * layout.
 */
#include "editor/EditorArtwork.h"

#include "views/BrakmoorLook.h"
#include "views/ArtLayout.h"

#include <cmath>

namespace corvantis
{

using namespace Palette;

// One layout pixel is about 1.477 image pixels in both directions. An image must reach at least
// 1536 x 923 for this source area.
void EditorArtwork::artwork (juce::Graphics& g, const juce::Image& image)
{
    g.drawImage (image, 0, 45, 1040, 580, 0, 66, 1536, 857);
}

void EditorArtwork::feltBackground (juce::Graphics& g, const juce::Image& felt)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, 96, 1040, 529);
    artwork (g, felt);
    g.setColour (juce::Colour (0x152D1A0Bu));
    g.fillRect (0, 96, 1040, 529);
    // The shade fades out over the top 24 pixels or so, to about y = 120, and returns over the
    // last 32, from about y = 593.
    juce::ColourGradient shade (juce::Colour (0x650E0905u), 0.0f, 96.0f, juce::Colour (0x480E0905u), 0.0f, 625.0f, false);
    shade.addColour (0.045, juce::Colours::transparentBlack);
    shade.addColour (0.94, juce::Colours::transparentBlack);
    g.setGradientFill (shade);
    g.fillRect (0, 96, 1040, 529);
}

void EditorArtwork::meter (juce::Graphics& g, float x0, float hold)
{
    // v is the level in dB above -60. A hold of 0.5 is -6.02 dB, so v is 53.98 and the bar 288
    // pixels wide; above 1 it stays at 320.
    const float v = hold <= 0.0f ? 0.0f : juce::jmax (20.0f * std::log10 (hold), -60.0f) + 60.0f;
    g.setColour (line);
    g.fillRoundedRectangle (x0, 653, 320, 6, 3);
    const float w = juce::jlimit (0.0f, 1.0f, v / 60.0f) * 320.0f;
    if (w > 0.0f)
    {
        // The gradient spans the full 320 pixels, not the bar, so a colour always stands for the
        // same level.
        juce::ColourGradient fill (juce::Colour (0xFF527866u), x0, 653, accent, x0 + 320, 653, false);
        fill.addColour (0.76, juce::Colour (0xFFCC8648u));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (x0, 653, w, 6, 3);
    }
    g.setFont (ui (11.0f, "Semibold", 0.0f));
    for (int m : { -48, -36, -24, -12, -6, 0 })
    {
        const float x = (float) (m + 60) * 320.0f / 60.0f + x0;
        g.setColour (muted.withAlpha (0.63f));
        g.fillRect (x - 1, 647.0f, 1.0f, 3.0f);
        g.setColour (muted);
        g.drawText (juce::String (m), juce::Rectangle<float> (x - 13, 662, 26, 15), juce::Justification::centred, false);
    }
}

void EditorArtwork::panel (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Qualified because the plain name would find this function first.
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 14);
    g.setColour (line.withAlpha (0.65f));
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1, area.getHeight() - 1 }, 14, 1);
}

void EditorArtwork::enclosure (juce::Graphics& g, const juce::Image& sunsetImage, int sprite, juce::Rectangle<float> r)
{
    juce::Graphics::ScopedSaveState state (g);
    // Fourteen nested shapes, each a pixel further in and slightly darker, add up to a soft edge.
    for (int e = 0; e <= 13; ++e)
    {
        g.setColour (juce::Colour (0xFF080503u).withAlpha (0.012f + 0.0065f * (float) e));
        g.fillRoundedRectangle (r.getX() - 5 + (float) e, r.getY() + 2 + (float) e, r.getWidth() + 14 - 2.0f * (float) e,
                                r.getHeight() + 15 - 2.0f * (float) e, 40.0f - (float) e);
    }
    // drawImage uses the current opacity, which the faint shadow colour has just lowered.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const int sx = ArtLayout::spriteColumns[(size_t) sprite];
    const int sw = ArtLayout::spriteWidth (sprite);
    const auto targets = ArtLayout::sliceTargets (sprite);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto t = targets[i].toNearestInt();
        g.drawImage (sunsetImage, t.getX(), t.getY(), t.getWidth(), t.getHeight(), sx, ArtLayout::slices[i].row, sw,
                     ArtLayout::slices[i].height);
    }
}

void EditorArtwork::footswitch (juce::Graphics& g, const juce::Image& analogImage, float a, float b, float c)
{
    juce::Graphics::ScopedSaveState state (g);
    const float d = a - 44;
    // Moves the switch found at (a - 44, 556) in the artwork to (b, c).
    g.addTransform (juce::AffineTransform::translation (b - d, c - 556));
    g.setColour (juce::Colour (0x20000000u));
    for (int k = 9; k >= 1; --k)
        g.fillEllipse (d - 29 - (float) k, 530 - (float) k, 58 + 2.0f * (float) k, 58 + 2.0f * (float) k);
    juce::Path clip;
    clip.addEllipse (d - 30, 526, 60, 60);
    clip.addEllipse (a - 8, 548, 16, 16);
    clip.setUsingNonZeroWinding (true);
    // Clipped only now, so the shadow above can spread past the switch.
    g.reduceClipRegion (clip);
    artwork (g, analogImage);
}

juce::Image EditorArtwork::guitarShadow (const juce::Image& guitar, bool mirrored, float scale)
{
    // Copy j lies at (75 + j, Y + 14 +- 2j): all seven fit in (76, Y, 652, 238).
    juce::Image shadow (juce::Image::ARGB, juce::roundToInt (652 * scale), juce::roundToInt (238 * scale), true);
    juce::Graphics g (shadow);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colour (0x24080504u));
    // The guitar serves as a mask for the colour. Where all seven copies overlap they reach about
    // 66 % opacity.
    for (int j = 1; j <= 7; ++j)
        g.drawImage (guitar, j - 1, 14 + (mirrored ? -2 * j : 2 * j), 646, 210, 0, 0, guitar.getWidth(), guitar.getHeight(), true);
    return shadow;
}

} // namespace corvantis
