#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace corvantis
{

// Small deterministic painting toolkit shared by the artwork generators:
// a seeded random source, hash-based noise (no tables, so nothing is shared
// between threads), colour parsing and a few whole-image operations.
namespace Art
{
    // SplitMix64: tiny, fast and good enough for textures.
    struct Rng
    {
        explicit Rng (uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

        uint64_t next()
        {
            auto z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        }

        float uniform() { return (float) (next() >> 40) / (float) (1u << 24); }
        float range (float lo, float hi) { return lo + (hi - lo) * uniform(); }
        int integer (int lo, int hiInclusive) { return lo + (int) (next() % (uint64_t) (hiInclusive - lo + 1)); }

    private:
        uint64_t state;
    };

    uint32_t hash (int x, int y, uint32_t seed);
    float hashUnit (int x, int y, uint32_t seed);          // 0..1 per lattice point

    float valueNoise (float x, float y, uint32_t seed);    // smooth, 0..1
    float fbm (float x, float y, uint32_t seed, int octaves, float gain = 0.5f);   // 0..1

    float smoothstep (float edge0, float edge1, float x);
    juce::Colour mix (juce::Colour a, juce::Colour b, float t);     // alpha mixed too

    // "#RRGGBB" or "#AARRGGBB"; fallback when unparsable.
    juce::Colour parseColour (const juce::String& text, juce::Colour fallback);

    juce::Image makeImage (int width, int height);                  // ARGB, transparent

    // Calls fn (x, y, pixel) for every pixel of an ARGB image (premultiplied
    // storage is handled: fn sees and returns unpremultiplied colours).
    void forEachPixel (juce::Image& image, const std::function<juce::Colour (int, int, juce::Colour)>& fn);

    void boxBlur (juce::Image& image, int radius, int passes = 2);
    void addGrain (juce::Image& image, float amount, uint32_t seed);            // photo noise on RGB
    void vignette (juce::Image& image, float strength, float softness = 0.55f);
    void flipVertically (juce::Image& image);

    bool encodePng (const juce::Image& image, juce::MemoryBlock& out);

    // Polygons as point lists, for outlines that need offsetting or boolean cuts.
    using Polygon = std::vector<juce::Point<float>>;
    juce::Path toPath (const Polygon& points, bool closed = true);
    Polygon resample (const Polygon& closedPolygon, int count);
    Polygon offset (const Polygon& closedPolygon, float distance);   // positive grows the shape, either winding
    float signedArea (const Polygon& polygon);
}

namespace Art
{
    // A smooth curve through the points (Catmull-Rom), samples per span.
    Polygon smoothThrough (const Polygon& points, bool closed, int samplesPerSpan = 16);

    // Distance (in pixels) from each pixel inside a mask to the nearest pixel
    // outside it; the mask is any image whose alpha > 0.5 marks the inside.
    std::vector<float> insideDistance (const juce::Image& mask);
}

} // namespace corvantis
