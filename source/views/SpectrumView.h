#pragma once

#include "dsp/SpectrumTap.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace corvantis
{

// Analyser state of the equalizer display (message thread): drains the tap
// into a ring of the newest 8192 frames, runs a Hann-windowed FFT of both
// channels, sums them in power and keeps per-bin levels that fall by at most
// 2.2 dB per update.
class SpectrumView
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;   // 8192
    static constexpr int numBins = fftSize / 2;     // 4096, bin 0 unused
    static constexpr float floorDb = -90.0f;
    static constexpr float fallDb = 2.2f;

    SpectrumView();

    // Drains the tap and recomputes the levels; false when no frame was ready.
    bool update (SpectrumTap& tap);

    // Empty history, every level at the floor, no peak.
    void reset();

    // Switches the tap's writer on or off, throwing away whatever was queued
    // and resetting the view, so a newly shown spectrum never shows stale audio.
    void restart (SpectrumTap& tap, bool on);

    const std::vector<float>& getLevels() const noexcept { return levels; }
    int getPeakBin() const noexcept { return peakBin; }

    // Frequency of a bin, and the rounded peak frequency (0 with no peak).
    static double binFrequency (int bin, double sampleRate) noexcept { return bin * sampleRate / fftSize; }
    int peakFrequency (double sampleRate) const noexcept { return (int) std::lround (binFrequency (peakBin, sampleRate)); }

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true, 0.0f };
    std::vector<StereoFrame> history;
    std::vector<float> fftData;
    std::vector<float> levels;
    int writePos = 0;
    int peakBin = 0;

private:
    std::vector<float> power;
};

} // namespace corvantis
