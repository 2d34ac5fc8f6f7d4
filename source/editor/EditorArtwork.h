#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvantis
{

// The editor's drawing of its artwork pieces, in window pixels of the
// 1040 x 694 layout: what depends only on the pictures and a few numbers.
struct EditorArtwork
{
    // Artwork rows 66...922 of a 1536-pixel-wide picture fill the window below the header rule.
    static void artwork (juce::Graphics&, const juce::Image& picture);
    // The felt behind the GUITAR and PEDALS pages, between the header and the footer, shaded.
    static void feltBackground (juce::Graphics&, const juce::Image& felt);
    // A footer level meter at x0 from a linear peak hold: track, fill and dB marks.
    static void meter (juce::Graphics&, float x0, float hold);
    // A page panel with its outline.
    static void panel (juce::Graphics&, juce::Rectangle<float> area);
    // Enclosure sprite 0...3 of the enclosure sheet with its shadow.
    static void enclosure (juce::Graphics&, const juce::Image& sheet, int sprite, juce::Rectangle<float> area);
    // Copies the footswitch whose LED is at window x led of the pedal-board picture, centred at (x, y).
    static void footswitch (juce::Graphics&, const juce::Image& board, float led, float x, float y);
    // The seven shadow copies under a guitar picture, composed at a pixel scale,
    // to be drawn into (76, Y, 652, 238) of the guitar's frame.
    static juce::Image guitarShadow (const juce::Image& guitar, bool mirrored, float scale);
};

} // namespace corvantis
