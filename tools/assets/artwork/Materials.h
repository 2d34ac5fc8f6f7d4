#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace corvantis
{

// Procedural surface colours (wood, shell, celluloid) sampled at a point in
// millimetres. Wood grain runs along x. Everything is a pure function of the
// point and the seed, so textures can be sampled from any thread.
namespace Materials
{
    enum class Wood { spruce, cedar, mahogany, rosewood, ebony, maple, koa, walnut, sapele };

    Wood woodFromName (const juce::String& name, Wood fallback);

    // base: the wood's middle colour; spacing: grain period in mm.
    juce::Colour wood (Wood kind, juce::Colour base, float x, float y, float spacing, uint32_t seed,
                       bool bookmatched = false);

    juce::Colour tortoise (float x, float y, uint32_t seed, juce::Colour dark, juce::Colour light);
    juce::Colour pearl (float x, float y, uint32_t seed);
    juce::Colour abalone (float x, float y, uint32_t seed);

    // A w x h image of a material, sampled at mm = transform(pixel centre).
    juce::Image render (int width, int height, const juce::AffineTransform& pixelToMm,
                        const std::function<juce::Colour (float, float)>& sample);
}

} // namespace corvantis
