/*
 * Turns recipe stages into a magnitude curve and the curve into a short minimum-phase impulse.
 * read() must come first, since it fills the stages that gain() multiplies together; impulse()
 * samples gain() over a whole transform, and impulseAtUnitLoudness() rescales what impulse()
 * returns.
 */
#include "ToneShape.h"

#include <cmath>

namespace corvantis
{

using namespace DspKit;

bool ToneShape::read (const Recipe& recipe, const juce::String& section, juce::String& error)
{
    stages.clear();
    const struct
    {
        const char* key;
        Stage::Kind kind;
        int count;
    } keys[] = { { "high_pass", Stage::highPass, 2 }, { "low_pass", Stage::lowPass, 2 },
                 { "low_shelf", Stage::lowShelf, 3 }, { "high_shelf", Stage::highShelf, 3 },
                 { "bell", Stage::bell, 3 } };

    for (const auto& k : keys)
        for (const auto& v : recipe.all (section, k.key, k.count, error))
        {
            // The second number of a shelf or bell is its gain in dB and may be negative; for the
            // two-number filters it is the order and must be positive.
            if (v[0] <= 0.0 || v[0] >= 0.5 * sampleRate || (k.count == 3 && v[2] <= 0.0) || (k.count == 2 && v[1] <= 0.0))
            {
                error = "[" + section + "] " + k.key + ": frequency must lie in 0 ... 24000 Hz and order, slope or Q be positive";
                return false;
            }
            stages.push_back ({ k.kind, v[0], v[1], k.count == 3 ? v[2] : 0.0 });
        }
    // recipe.all() reports through error, so error has to be empty on entry, or a good section
    // counts as failed.
    return error.isEmpty();
}

double ToneShape::gain (double f) const
{
    double g = 1.0;
    for (const auto& s : stages)
        switch (s.kind)
        {
            case Stage::highPass:  g *= highPassGain (f, s.a, s.b); break;
            case Stage::lowPass:   g *= lowPassGain (f, s.a, s.b); break;
            case Stage::lowShelf:  g *= lowShelfGain (f, s.a, s.b, s.c); break;
            case Stage::highShelf: g *= highShelfGain (f, s.a, s.b, s.c); break;
            case Stage::bell:      g *= peakingGain (f, s.a, s.b, s.c); break;
        }
    return g;
}

Signal ToneShape::impulseAtUnitLoudness (int length) const
{
    auto h = impulse (length, 0.0);
    // Measured on the impulse as cut, so that the fade is accounted for too.
    const auto spectrumOfCut = spectrum (h, 1 << 16);
    const auto magnitude = [&] (double f)
    {
        // Nearest bin: 1000 Hz at 48 kHz falls on 1365.33, so bin 1365 is read.
        const auto bin = (size_t) std::lround (f * (1 << 16) / sampleRate);
        return std::abs (spectrumOfCut[bin]);
    };
    const double gain = guitarLoudnessGain (magnitude);
    for (auto& v : h)
        v /= gain;
    return h;
}

Signal ToneShape::impulse (int length, double referenceHz) const
{
    // A long transform keeps the cepstrum from aliasing into the cut impulse.
    const int n = std::max (16384, nextPowerOfTwo (4 * length));
    // A length of 1920 gets the minimum of 16384 points, 19200 gets 131072.
    std::vector<double> magnitude ((size_t) n);
    const double norm = referenceHz > 0.0 ? 1.0 / gain (referenceHz) : 1.0;
    for (int k = 0; k < n; ++k)
        magnitude[(size_t) k] = norm * gain (binFrequency (k, n));

    auto h = minimumPhase (magnitude, 1.0e-5);
    // The fade follows the cut, so it shapes the last quarter of the samples kept: 480 of 1920.
    h.resize ((size_t) length);
    fadeOut (h, length / 4);
    return h;
}

} // namespace corvantis
