#pragma once

#include "dsp/BodyCapture.h"

#include <juce_graphics/juce_graphics.h>

namespace corvantis
{

// The picture of a captured body: its magnitude response over the audio band, and
// under it the coherence per third-octave band, which says where to trust it.
class CapturePlot
{
public:
    static juce::Image draw (const BodyCapture::Result& result);

    // The picture as PNG file bytes; empty if it cannot be encoded.
    static juce::MemoryBlock png (const BodyCapture::Result& result);

    // A time relative to the pickup in words, as the report and the plot say it:
    // "1.40 ms after the pickup", "0.50 ms before the pickup".
    static juce::String fromPickup (double ms);
};

} // namespace corvantis
