#pragma once

#include "processor/ReferenceMatch.h"

#include <functional>
#include <vector>

namespace corvantis::matching
{

// Long-term spectra of recordings, in the twelfth-octave bands the match compares,
// and the distances between them.

constexpr int centreBand = 68;                // 1 kHz
constexpr double rangeFloorDb = 40.0;         // bands compared lie within this of the loudest band of each
constexpr double lowestHz = 40.0, highestHz = 16000.0;

struct Psd
{
    std::vector<double> power;   // per Hz, channels averaged
    double binHz = 1.0;
};

// Welch's average of Hann-windowed, half-overlapping frames of a few hertz' resolution.
Psd welch (const ReferenceMatch::Recording& r);

// A band's lower (side -1) or upper (side 1) edge.
double bandEdge (int band, double side);

// Each band's level in dB.
std::vector<double> levelsOf (const Psd& psd, double sampleRate);

// Whether a spectrum has the spread of a guitar recording (most of its power from
// 70 Hz to 6 kHz, over several octaves there).
bool guitarLike (const Psd& psd, const std::vector<double>& levels, double sampleRate);

struct Range
{
    int low = 0, high = -1;   // bands, inclusive
    int size() const { return high - low + 1; }
};

// The bands around 1 kHz where both spectra have energy.
Range commonRange (const std::vector<double>& a, const std::vector<double>& b);

// The difference a - b per band of the range, its mean taken out.
std::vector<double> aligned (const std::vector<double>& a, const std::vector<double>& b, Range range);

double rms (const std::vector<double>& d);

// The largest difference of third-octave band levels (each the power of the five
// twelfth-octave bands it spans, the outer two by half), their mean taken out,
// over the third-octave centres `isCentre` admits: how the result is judged.
double largestThirdOctave (const std::vector<double>& a, const std::vector<double>& b,
                           const std::function<bool (int)>& isCentre);

} // namespace corvantis::matching
