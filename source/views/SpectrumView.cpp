/*
 * Turns queued stereo frames into the decibel level of each bin and the strongest bin. An update
 * drains the tap into a ring, transforms the whole ring once per channel through one scratch
 * buffer, and adds both channels' power before it derives levels and peak. Without new frames
 * nothing is recomputed, so the levels stay where they are.
 */
#include "views/SpectrumView.h"

#include <cmath>

namespace corvantis
{

SpectrumView::SpectrumView()
    : history ((size_t) fftSize),
      fftData ((size_t) (2 * fftSize), 0.0f),
      levels ((size_t) numBins, floorDb),
      power ((size_t) numBins, 0.0f)
{
}

void SpectrumView::reset()
{
    std::fill (history.begin(), history.end(), StereoFrame {});
    std::fill (levels.begin(), levels.end(), floorDb);
    writePos = 0;
    peakBin = 0;
}

void SpectrumView::restart (SpectrumTap& tap, bool on)
{
    tap.setActive (false);
    tap.drain ([] (const StereoFrame&) {});
    reset();
    tap.setActive (on);
}

bool SpectrumView::update (SpectrumTap& tap)
{
    const int n = tap.drain ([this] (const StereoFrame& frame)
    {
        history[(size_t) writePos] = frame;
        writePos = (writePos + 1) % fftSize;
    });

    if (n == 0)
        return false;

    std::fill (power.begin(), power.end(), 0.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < fftSize; ++i)
        {
            // After the drain writePos is the oldest frame, so reading from there puts the ring in
            // time order for the window.
            const auto& frame = history[(size_t) ((writePos + i) % fftSize)];
            fftData[(size_t) i] = channel == 0 ? frame.left : frame.right;
        }
        std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);

        window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
        fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

        for (int k = 1; k < numBins; ++k)
            power[(size_t) k] += fftData[(size_t) k] * fftData[(size_t) k];
    }

    peakBin = 1;
    for (int k = 1; k < numBins; ++k)
    {
        // A full-scale sine on a bin centre, in both channels, gives magnitude 4096 in each: sqrt
        // (2 * 2 * 4096 * 4096) / 8192 = 1, which is 0 dB.
        const float a = std::sqrt (2.0f * power[(size_t) k]) / (float) fftSize;
        const float level = a > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (a)) : floorDb;
        levels[(size_t) k] = juce::jmax (levels[(size_t) k] - fallDb, level);

        if (power[(size_t) k] > power[(size_t) peakBin])
            peakBin = k;
    }

    if (power[(size_t) peakBin] < 0.01f)
        peakBin = 0;

    return true;
}

} // namespace corvantis
