/*
 * Procedural painting and outline geometry built up from one integer hash: hash feeds hashUnit,
 * which feeds valueNoise, which fbm sums over several scales. Image operations change the picture
 * they are given, either through forEachPixel, which works in plain colours, or on the raw stored
 * bytes, as the blur and the flip do. Resampling, area and offset treat a point list as a ring
 * whose last point joins the first, so the first point is not repeated at the end. Nothing is kept
 * between calls, so equal arguments give equal results.
 */
#include "ArtworkCommon.h"

#include <cmath>
#include <cstring>

namespace corvantis
{

namespace Art
{
    uint32_t hash (int x, int y, uint32_t seed)
    {
        // The casts to unsigned let negative coordinates wrap, and the products wrap modulo 2^32
        // by definition, so every lattice point has a stable value. The shifts and multiplies
        // below spread each input bit across the word. All-zero input hashes to 0.
        auto h = (uint32_t) x * 0x8DA6B343u ^ (uint32_t) y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return h;
    }

    float hashUnit (int x, int y, uint32_t seed)
    {
        // Keeps the top 24 bits, the most a float holds exactly, so the largest result is 16777215
        // / 16777216 and 1.0 is not reached.
        return (float) (hash (x, y, seed) >> 8) / (float) (1u << 24);
    }

    float valueNoise (float x, float y, uint32_t seed)
    {
        // floor, not a cast, keeps cells continuous across zero: x = -0.25 lies in cell -1 at
        // fraction 0.75, where a cast would give cell 0 and fraction -0.25.
        const auto xf = std::floor (x), yf = std::floor (y);
        const auto xi = (int) xf, yi = (int) yf;
        auto tx = x - xf, ty = y - yf;
        // The fade has zero slope at 0 and 1, so neighbouring cells meet without a visible crease
        // along the lattice lines.
        tx = tx * tx * (3.0f - 2.0f * tx);
        ty = ty * ty * (3.0f - 2.0f * ty);
        const auto a = hashUnit (xi, yi, seed), b = hashUnit (xi + 1, yi, seed);
        const auto c = hashUnit (xi, yi + 1, seed), d = hashUnit (xi + 1, yi + 1, seed);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

    // Sums octaves of falling weight and divides by the summed weights, which keeps the result in
    // 0..1: three octaves at gain 0.5 weigh 1 + 0.5 + 0.25 = 1.75. At least one octave is needed,
    // since the total is the divisor.
    float fbm (float x, float y, uint32_t seed, int octaves, float gain)
    {
        float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
        for (int o = 0; o < octaves; ++o)
        {
            sum += amplitude * valueNoise (x, y, seed + (uint32_t) o * 7919u);
            total += amplitude;
            amplitude *= gain;
            // rotate a little between octaves so lattice rows do not line up
            const auto nx = x * 1.62f - y * 1.18f, ny = x * 1.18f + y * 1.62f;
            // The turn above also scales: sqrt (1.62² + 1.18²) is about 2, so each octave doubles
            // the frequency while rotating about 36 degrees. The shift here keeps the octaves from
            // all pivoting on the same origin.
            x = nx + 17.3f;
            y = ny + 5.1f;
        }
        return sum / total;
    }

    float smoothstep (float edge0, float edge1, float x)
    {
        // The edges must differ. They may come in descending order, which gives a falling ramp:
        // edges 1 and 0 with x = 0.25 give t = 0.75.
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    juce::Colour mix (juce::Colour a, juce::Colour b, float t)
    {
        t = juce::jlimit (0.0f, 1.0f, t);
        // q - p is computed as int, so a falling channel works: 200 to 100 at t = 0.25 gives 175.
        auto lerp = [t] (juce::uint8 p, juce::uint8 q) { return (juce::uint8) juce::roundToInt (p + (q - p) * t); };
        return juce::Colour (lerp (a.getRed(), b.getRed()), lerp (a.getGreen(), b.getGreen()),
                             lerp (a.getBlue(), b.getBlue()), lerp (a.getAlpha(), b.getAlpha()));
    }

    juce::Colour parseColour (const juce::String& text, juce::Colour fallback)
    {
        auto t = text.trim();
        if (! t.startsWithChar ('#'))
            return fallback;
        t = t.substring (1);
        // Only exactly six or eight digits pass, so the short form "#fff" takes the fallback.
        if (! t.containsOnly ("0123456789abcdefABCDEF") || (t.length() != 6 && t.length() != 8))
            return fallback;
        auto value = (juce::uint32) t.getHexValue64();
        // Six digits carry no alpha, so the colour is made opaque: "E8DCC6" becomes 0xFFE8DCC6.
        if (t.length() == 6)
            value |= 0xFF000000u;
        return juce::Colour (value);
    }

    juce::Image makeImage (int width, int height)
    {
        // The software type keeps the pixels in ordinary memory rather than in a native platform
        // image.
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    void forEachPixel (juce::Image& image, const std::function<juce::Colour (int, int, juce::Colour)>& fn)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                data.setPixelColour (x, y, fn (x, y, data.getPixelColour (x, y)));
    }

    // Averages rows, then columns, which equals a square window at far lower cost; repeated passes
    // approach a Gaussian. Pixels must be four bytes wide, as in images from makeImage.
    void boxBlur (juce::Image& image, int radius, int passes)
    {
        if (radius <= 0)
            return;
        const int w = image.getWidth(), h = image.getHeight();
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        std::vector<float> line ((size_t) juce::jmax (w, h) * 4), out (line.size());

        auto blurLine = [&] (int n)
        {
            const float norm = 1.0f / (float) (2 * radius + 1);
            for (int c = 0; c < 4; ++c)
            {
                float acc = 0;
                // Fills the window around sample 0. Indices past either end repeat the end pixel,
                // so the picture does not fade at its borders.
                for (int i = -radius; i <= radius; ++i)
                    acc += line[(size_t) juce::jlimit (0, n - 1, i) * 4 + (size_t) c];
                for (int i = 0; i < n; ++i)
                {
                    out[(size_t) i * 4 + (size_t) c] = acc * norm;
                    // Slides the window by one sample, so the cost does not grow with the radius.
                    // With radius 2 at i = 0, sample 3 enters and sample -2, clamped to 0, leaves.
                    // The clamping must match the fill above or the sum would drift.
                    const auto add = juce::jlimit (0, n - 1, i + radius + 1);
                    const auto sub = juce::jlimit (0, n - 1, i - radius);
                    acc += line[(size_t) add * 4 + (size_t) c] - line[(size_t) sub * 4 + (size_t) c];
                }
            }
        };

        // Works on the premultiplied bytes directly, which is what a blur wants.
        auto load = [&] (int x, int y, int i)
        {
            auto* p = data.getPixelPointer (x, y);
            for (int c = 0; c < 4; ++c)
                line[(size_t) i * 4 + (size_t) c] = p[c];
        };
        auto store = [&] (int x, int y, int i)
        {
            auto* p = data.getPixelPointer (x, y);
            // Adding 0.5 before the cast rounds to nearest; truncation would darken the picture a
            // little with every pass.
            for (int c = 0; c < 4; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, 255, (int) (out[(size_t) i * 4 + (size_t) c] + 0.5f));
        };

        for (int pass = 0; pass < passes; ++pass)
        {
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x) load (x, y, x);
                blurLine (w);
                for (int x = 0; x < w; ++x) store (x, y, x);
            }
            for (int x = 0; x < w; ++x)
            {
                for (int y = 0; y < h; ++y) load (x, y, y);
                blurLine (h);
                for (int y = 0; y < h; ++y) store (x, y, y);
            }
        }
    }

    void addGrain (juce::Image& image, float amount, uint32_t seed)
    {
        forEachPixel (image, [&] (int x, int y, juce::Colour c)
        {
            if (c.getAlpha() == 0)
                return c;
            // Two uniform values minus 1 give noise centred on zero that favours small steps, so
            // mean brightness holds. An amount of 0.02 moves a channel by at most about 5 levels,
            // and all three channels share the same step.
            const auto n = (hashUnit (x, y, seed) + hashUnit (x, y, seed + 1) - 1.0f) * amount * 255.0f;
            auto add = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v + n)); };
            return juce::Colour (add (c.getRed()), add (c.getGreen()), add (c.getBlue()), c.getAlpha());
        });
    }

    void vignette (juce::Image& image, float strength, float softness)
    {
        const float cx = image.getWidth() * 0.5f, cy = image.getHeight() * 0.5f;
        forEachPixel (image, [&] (int x, int y, juce::Colour c)
        {
            const auto dx = (x - cx) / cx, dy = (y - cy) / cy;
            // Edges lie at ±1, so a corner has r = sqrt (1.4), about 1.18, short of the 1.35 where
            // darkening is complete. With softness 0.55 a corner receives about 89 percent of the
            // strength.
            const auto r = std::sqrt (dx * dx * 0.8f + dy * dy * 0.6f);
            const auto k = 1.0f - strength * smoothstep (softness, 1.35f, r);
            return juce::Colour::fromFloatRGBA (c.getFloatRed() * k, c.getFloatGreen() * k, c.getFloatBlue() * k,
                                                c.getFloatAlpha());
        });
    }

    void flipVertically (juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        std::vector<juce::uint8> row ((size_t) data.lineStride);
        // Swaps whole rows from the outside in; with an odd height the middle row stays where it
        // is.
        for (int y = 0; y < data.height / 2; ++y)
        {
            auto* a = data.getLinePointer (y);
            auto* b = data.getLinePointer (data.height - 1 - y);
            std::memcpy (row.data(), a, row.size());
            std::memcpy (a, b, row.size());
            std::memcpy (b, row.data(), row.size());
        }
    }

    bool encodePng (const juce::Image& image, juce::MemoryBlock& out)
    {
        out.reset();
        // The stream keeps spare capacity in the block while it lives; its destruction on return
        // trims out to the bytes written.
        juce::MemoryOutputStream stream (out, false);
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream) && stream.getDataSize() > 0;
    }

    juce::Path toPath (const Polygon& points, bool closed)
    {
        juce::Path p;
        if (points.empty())
            return p;
        p.startNewSubPath (points.front());
        for (size_t i = 1; i < points.size(); ++i)
            p.lineTo (points[i]);
        if (closed)
            p.closeSubPath();
        return p;
    }

    // Places count points at equal steps along the closed outline. Fewer than two input points, or
    // a count below 3, returns the input as it is.
    Polygon resample (const Polygon& poly, int count)
    {
        Polygon out;
        const auto n = poly.size();
        if (n < 2 || count < 3)
            return poly;
        std::vector<float> cumulative (n + 1, 0.0f);
        for (size_t i = 0; i < n; ++i)
            cumulative[i + 1] = cumulative[i] + poly[i].getDistanceFrom (poly[(i + 1) % n]);
        const auto total = cumulative[n];
        size_t seg = 0;
        for (int k = 0; k < count; ++k)
        {
            // k stays below count, so the start is not repeated at the end. A square of side 10
            // with count 8 gives steps of 5. Since d only rises, seg moves forward in one sweep.
            const auto d = total * (float) k / (float) count;
            while (seg + 1 < n && cumulative[seg + 1] < d)
                ++seg;
            const auto len = cumulative[seg + 1] - cumulative[seg];
            const auto t = len > 0 ? (d - cumulative[seg]) / len : 0.0f;
            const auto a = poly[seg], b = poly[(seg + 1) % n];
            out.push_back (a + (b - a) * t);
        }
        return out;
    }

    // Shoelace sum: with y pointing down, a positive result means the points run clockwise on
    // screen. An empty list gives 0.
    float signedArea (const Polygon& poly)
    {
        double a = 0;
        for (size_t i = 0; i < poly.size(); ++i)
        {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            a += (double) p.x * q.y - (double) q.x * p.y;
        }
        return (float) (a * 0.5);
    }

    Polygon offset (const Polygon& poly, float distance)
    {
        // Positive distances grow the shape whatever the winding.
        const auto n = poly.size();
        const float sign = signedArea (poly) > 0 ? 1.0f : -1.0f;
        Polygon out (n);
        for (size_t i = 0; i < n; ++i)
        {
            const auto prev = poly[(i + n - 1) % n], next = poly[(i + 1) % n];
            auto t = next - prev;
            const auto len = std::sqrt (t.x * t.x + t.y * t.y);
            if (len <= 0)
            {
                out[i] = poly[i];
                continue;
            }
            // Points outwards for a positive area; sign reverses it for the other winding. Each
            // point moves exactly distance along the normal of the chord between its neighbours,
            // so sharp corners are not mitred: corner (10, 0) of a square of side 10 grown by 1
            // lands near (10.71, -0.71). Closely spaced points follow the true offset better.
            const juce::Point<float> normal (t.y / len, -t.x / len);
            out[i] = poly[i] + normal * (distance * sign);
        }
        return out;
    }

}

namespace Art
{
    Polygon smoothThrough (const Polygon& pts, bool closed, int samplesPerSpan)
    {
        Polygon out;
        const auto n = (int) pts.size();
        if (n < 3)
            return pts;
        auto at = [&] (int i)
        {
            // Adding n before the second % handles index -1, for which % alone is negative: with n
            // = 5 it selects point 4.
            if (closed)
                return pts[(size_t) ((i % n + n) % n)];
            return pts[(size_t) juce::jlimit (0, n - 1, i)];
        };
        const int spans = closed ? n : n - 1;
        for (int i = 0; i < spans; ++i)
        {
            const auto p0 = at (i - 1), p1 = at (i), p2 = at (i + 1), p3 = at (i + 2);
            // Stops short of t = 1 because the next span emits that point at its own t = 0. Four
            // points at 16 samples give 64 closed, or 49 open with the final point appended.
            for (int k = 0; k < samplesPerSpan; ++k)
            {
                const auto t = (float) k / (float) samplesPerSpan;
                const auto t2 = t * t, t3 = t2 * t;
                const auto q = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2
                                + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
                out.push_back (q);
            }
        }
        if (! closed)
            out.push_back (pts.back());
        return out;
    }

    // Returns one value per pixel, row by row, and 0 outside the mask. Pixels beyond the picture
    // count as outside, so an inside pixel on the border gets 1.
    std::vector<float> insideDistance (const juce::Image& mask)
    {
        const int w = mask.getWidth(), h = mask.getHeight();
        const float big = 1.0e6f;
        std::vector<float> d ((size_t) w * (size_t) h, 0.0f);
        {
            const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d[(size_t) y * (size_t) w + (size_t) x] = data.getPixelColour (x, y).getAlpha() > 127 ? big : 0.0f;
        }
        // two-pass chamfer (1, sqrt 2), good to a few percent
        const float a = 1.0f, b = 1.41421356f;
        auto at = [&] (int x, int y) -> float { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : d[(size_t) y * (size_t) w + (size_t) x]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto& v = d[(size_t) y * (size_t) w + (size_t) x];
                // Uses only neighbours this sweep has already settled; the second sweep runs in
                // reverse to bring in distances from the right and below. A long strip five pixels
                // wide ends as 1, 2, 3, 2, 1 across.
                if (v > 0)
                    v = juce::jmin (v, at (x - 1, y) + a, at (x, y - 1) + a, juce::jmin (at (x - 1, y - 1) + b, at (x + 1, y - 1) + b));
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x)
            {
                auto& v = d[(size_t) y * (size_t) w + (size_t) x];
                if (v > 0)
                    v = juce::jmin (v, at (x + 1, y) + a, at (x, y + 1) + a, juce::jmin (at (x + 1, y + 1) + b, at (x - 1, y + 1) + b));
            }
        return d;
    }
}

} // namespace corvantis
