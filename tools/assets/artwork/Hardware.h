#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvantis
{

// Pedal hardware seen from above: the knob face the look cuts out, stomp
// switches with their status LEDs, patch-cable plugs. Each paints into the
// current coordinates of the graphics context.
namespace Hardware
{
    // A dark knurled knob top filling the ellipse of r (no pointer: the look adds it).
    void knobFace (juce::Graphics& g, juce::Rectangle<float> r);

    // The ticks and shadow round a pedal knob, as on the printed panel.
    void knobSkirt (juce::Graphics& g, juce::Point<float> centre, float radius);

    // A chrome stomp switch in its nut and washer, filling the circle of radius r.
    void footswitch (juce::Graphics& g, juce::Point<float> centre, float radius);

    // An LED in its bezel, unlit, filling the circle of radius r.
    void led (juce::Graphics& g, juce::Point<float> centre, float radius);

    // A right-angle plug housing within r, its cable leaving at the bottom.
    void plug (juce::Graphics& g, juce::Rectangle<float> r, float corner);

    // A rubber patch cable along path, width w, with its shadow.
    void cable (juce::Graphics& g, const juce::Path& path, float width);
}

} // namespace corvantis
