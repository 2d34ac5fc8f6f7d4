#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvantis
{

// The fixed artwork pieces: guitar pictures cut from the sealed sheets, and the
// word-marks printed on the three pedals.
namespace Boutique
{
    // Picture 0 ... 14 (the editor asks for guitar choice + 3) as a clip that
    // shares the cached sheet's pixels; an invalid image for any other index.
    juce::Image guitar (int index);

    // Word-mark k (0, 1, 2) of the pedals, 21 units tall from y = 0, with its
    // counters as holes (even-odd winding); an empty path for other k.
    const juce::Path& pedalTitle (int k);

    // Widths of the three word-marks in path units.
    constexpr float pedalTitleWidths[3] { 84.0f, 57.3f, 59.5f };
    constexpr float pedalTitleHeight = 21.0f;
}

} // namespace corvantis
