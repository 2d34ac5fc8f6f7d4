/*
 * Computes surface colours point by point from layered noise, without stored state. Most woods
 * share one scheme: noise bends the position, the fraction of a grain period places a dark line,
 * and small offsets add up to a factor that scales the base colour. Different numbers added to the
 * seed give the layers separate noise. The image builder knows nothing of materials; it calls the
 * sampler it is given once per pixel.
 */
#include "Materials.h"
#include "ArtworkCommon.h"

#include <cmath>

namespace corvantis
{

namespace Materials
{
    using Art::fbm;
    using Art::smoothstep;
    using Art::valueNoise;

    Wood woodFromName (const juce::String& name, Wood fallback)
    {
        const auto n = name.trim().toLowerCase();
        if (n == "spruce") return Wood::spruce;
        if (n == "cedar") return Wood::cedar;
        if (n == "mahogany") return Wood::mahogany;
        if (n == "rosewood") return Wood::rosewood;
        if (n == "ebony") return Wood::ebony;
        if (n == "maple") return Wood::maple;
        if (n == "koa") return Wood::koa;
        if (n == "walnut") return Wood::walnut;
        if (n == "sapele") return Wood::sapele;
        return fallback;
    }

    static juce::Colour scaleRgb (juce::Colour c, float k)
    {
        // Clamped because a factor above 1 can push a channel over the limit: 0.9 * 1.2 would be
        // 1.08. Alpha is left as it is.
        return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.getFloatRed() * k),
                                            juce::jlimit (0.0f, 1.0f, c.getFloatGreen() * k),
                                            juce::jlimit (0.0f, 1.0f, c.getFloatBlue() * k), c.getFloatAlpha());
    }

    juce::Colour wood (Wood kind, juce::Colour base, float x, float y, float spacing, uint32_t seed, bool bookmatched)
    {
        // The terms below use yy and not y, so y = -12 and y = 12 get the same colour and the
        // halves mirror about y = 0.
        const auto yy = bookmatched ? std::abs (y) : y;
        const auto slow = fbm (x * 0.004f, yy * 0.02f, seed, 3);
        const auto wobble = (fbm (x * 0.012f, yy * 0.05f, seed + 11, 3) - 0.5f);

        switch (kind)
        {
            case Wood::spruce:
            case Wood::cedar:
            {
                // annual rings: soft earlywood, a narrow darker latewood line
                const auto warp = (slow - 0.5f) * 7.0f + wobble * 2.0f;
                const auto density = 1.0f + 0.35f * (fbm (yy * 0.015f, 3.0f, seed + 5, 2) - 0.5f);
                // u counts rings and f is the place within one; floor keeps f from going negative
                // when u does. With spacing 2, density 1 and no warp, yy = 5.76 gives u = 2.88 and
                // f = 0.88, on the full dark line. The spacing must not be zero.
                const auto u = (yy + warp) / (spacing * density);
                const auto f = u - std::floor (u);
                // It climbs slowly, drops quickly and is back at 0 when f wraps, so no step shows
                // between rings.
                const auto late = smoothstep (0.62f, 0.86f, f) * (1.0f - smoothstep (0.9f, 1.0f, f));
                const auto band = (fbm (x * 0.01f, yy * 0.08f, seed + 3, 2) - 0.5f) * 0.10f;
                // cross-grain silk: faint bright flecks across the rings
                const auto silk = smoothstep (0.72f, 0.9f, valueNoise (x * 0.35f, yy * 0.06f, seed + 9)) * 0.05f;
                const auto depth = kind == Wood::cedar ? 0.30f : 0.17f;
                return scaleRgb (base, 1.0f - late * depth + band + silk);
            }
            case Wood::mahogany:
            case Wood::sapele:
            case Wood::walnut:
            {
                const auto warp = (slow - 0.5f) * 10.0f;
                // The stripe period is 2 pi over the factor: about 11 mm for sapele and 29 mm for
                // the other two.
                const auto ribbon = std::sin ((yy + warp) * (kind == Wood::sapele ? 0.55f : 0.22f)) * 0.07f;
                const auto u = (yy + warp + wobble * 3.0f) / spacing;
                const auto f = u - std::floor (u);
                const auto line = smoothstep (0.7f, 0.95f, f) * (1.0f - smoothstep (0.95f, 1.0f, f)) * 0.12f;
                // Each cell of about 0.77 by 0.4 mm is either a pore or not. Flooring before the
                // cast keeps the cells on both sides of zero from merging into one.
                const auto pore = Art::hashUnit ((int) std::floor (x * 1.3f), (int) std::floor (yy * 2.5f), seed) > 0.93f ? 0.10f : 0.0f;
                return scaleRgb (base, 1.0f + ribbon - line - pore + (fbm (x * 0.02f, yy * 0.02f, seed + 4, 2) - 0.5f) * 0.12f);
            }
            case Wood::rosewood:
            {
                const auto warp = (slow - 0.5f) * 26.0f + wobble * 8.0f;
                const auto u = (yy + warp) / spacing;
                const auto f = u - std::floor (u);
                const auto streak = smoothstep (0.45f, 0.85f, f) * (1.0f - smoothstep (0.85f, 1.0f, f));
                const auto figure = fbm (x * 0.03f, yy * 0.15f, seed + 7, 3);
                auto c = scaleRgb (base, 1.0f - streak * 0.45f + (figure - 0.5f) * 0.35f);
                const auto plum = smoothstep (0.55f, 0.8f, fbm (x * 0.01f, yy * 0.04f, seed + 8, 2)) * 0.25f;
                return Art::mix (c, juce::Colour (0xFF3A1A1E), plum);
            }
            case Wood::ebony:
            {
                const auto streak = fbm (x * 0.01f, yy * 0.3f, seed + 2, 3);
                // There are no grain lines here, so spacing has no effect; a streak of 0.5 leaves
                // the base colour unchanged.
                return scaleRgb (base, 0.85f + streak * 0.3f);
            }
            case Wood::maple:
            case Wood::koa:
            {
                // flame: bright and dark bands across the grain, rippled along it
                const auto ripple = std::sin ((x + (fbm (x * 0.01f, yy * 0.02f, seed + 6, 3) - 0.5f) * 40.0f) * 0.45f
                                              + yy * 0.03f);
                // The ripple repeats about every 14 mm along x, and the noise added to x keeps its
                // bands from standing evenly spaced.
                const auto flame = ripple * (kind == Wood::koa ? 0.13f : 0.10f);
                const auto u = (yy + (slow - 0.5f) * 12.0f) / spacing;
                const auto f = u - std::floor (u);
                const auto line = smoothstep (0.8f, 0.97f, f) * (1.0f - smoothstep (0.97f, 1.0f, f)) * 0.08f;
                return scaleRgb (base, 1.0f + flame - line + (slow - 0.5f) * 0.1f);
            }
        }
        return base;
    }

    juce::Colour tortoise (float x, float y, uint32_t seed, juce::Colour dark, juce::Colour light)
    {
        const auto big = fbm (x * 0.045f, y * 0.09f, seed, 4, 0.55f);
        const auto fine = fbm (x * 0.2f, y * 0.35f, seed + 1, 2);
        const auto t = smoothstep (0.38f, 0.72f, big * 0.85f + fine * 0.15f);
        auto c = Art::mix (dark, light, t);
        const auto spark = smoothstep (0.78f, 0.95f, fbm (x * 0.08f, y * 0.12f, seed + 2, 3));
        // The amber is fixed and does not follow dark and light; it takes at most 35%.
        return Art::mix (c, juce::Colour (0xFFD08A3A), spark * 0.35f);
    }

    juce::Colour pearl (float x, float y, uint32_t seed)
    {
        const auto n = fbm (x * 0.4f, y * 0.4f, seed, 3);
        // fmod wraps the hue: n = 0.5 gives 1.35 and so 0.35. The same n also sets tint strength
        // and brightness, so all three shift together.
        const auto hue = std::fmod (n * 1.7f + 0.5f, 1.0f);
        auto tint = juce::Colour::fromHSV (hue, 0.18f, 1.0f, 1.0f);
        return Art::mix (juce::Colour (0xFFF3EEE4), tint, 0.5f * smoothstep (0.3f, 0.8f, n)).withMultipliedBrightness (0.92f + 0.1f * n);
    }

    juce::Colour abalone (float x, float y, uint32_t seed)
    {
        const auto n = fbm (x * 0.18f, y * 0.3f, seed, 4);
        const auto m = fbm (x * 0.6f, y * 0.6f, seed + 3, 2);
        const auto hue = std::fmod (0.35f + n * 1.6f, 1.0f);
        // Brightness comes from the second noise, so it varies apart from the hue, and it does not
        // fall below 0.45.
        const auto bright = 0.45f + 0.55f * smoothstep (0.25f, 0.85f, m);
        return juce::Colour::fromHSV (hue, 0.55f, bright, 1.0f);
    }

    juce::Image render (int width, int height, const juce::AffineTransform& pixelToMm,
                        const std::function<juce::Colour (float, float)>& sample)
    {
        auto image = Art::makeImage (juce::jmax (1, width), juce::jmax (1, height));
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int py = 0; py < data.height; ++py)
            for (int px = 0; px < data.width; ++px)
            {
                // The half pixel picks the centre: at 0.5 mm per pixel, pixel 0 is sampled at 0.25
                // mm. The sampler must be set, as calling an empty std::function throws.
                auto p = juce::Point<float> ((float) px + 0.5f, (float) py + 0.5f).transformedBy (pixelToMm);
                data.setPixelColour (px, py, sample (p.x, p.y));
            }
        return image;
    }
}

} // namespace corvantis
