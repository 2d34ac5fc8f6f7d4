#pragma once

#include "DspKit.h"
#include "Recipe.h"

namespace corvantis
{

// A magnitude response made of the usual stages, read from a recipe section:
//
//   high_pass  = Hz order           Butterworth (order may be fractional)
//   low_pass   = Hz order
//   low_shelf  = Hz dB slope
//   high_shelf = Hz dB slope
//   bell       = Hz dB Q            (may repeat)
//
// Used for the microphone colours and the colouring of rooms.
class ToneShape
{
public:
    // Reads the stages of section (a section without any stage is flat).
    bool read (const Recipe& recipe, const juce::String& section, juce::String& error);

    double gain (double frequency) const;
    bool isFlat() const { return stages.empty(); }

    // Minimum-phase impulse of the shape, scaled so that |H(referenceHz)| = 1
    // when referenceHz > 0, cut to length samples with a raised-cosine end.
    DspKit::Signal impulse (int length, double referenceHz) const;

    // The same, scaled to unit loudness gain on a guitar's long-term spectrum
    // (DspKit::guitarLoudnessGain), so that the shape colours the sound
    // without making it louder or quieter.
    DspKit::Signal impulseAtUnitLoudness (int length) const;

private:
    struct Stage
    {
        enum Kind { highPass, lowPass, lowShelf, highShelf, bell } kind;
        double a, b, c;
    };
    std::vector<Stage> stages;
};

} // namespace corvantis
