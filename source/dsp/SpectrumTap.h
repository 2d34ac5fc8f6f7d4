#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// Lock-free single-producer, single-consumer FIFO of stereo frames from the
// effect block (audio thread) to the equalizer display (message thread).
class SpectrumTap
{
public:
    explicit SpectrumTap (int capacityFrames = 32768);

    // Consumer side: switching on starts from an empty FIFO.
    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    // Producer side, once per block: reserve, store frames in order, finish.
    void prepareToWrite (int numFrames) noexcept;
    int granted() const noexcept { return grantedFrames; }
    void store (int index, float left, float right) noexcept;
    void finishedWrite (int numFrames) noexcept;

    // Consumer side: copies up to maxFrames frames out; returns how many.
    int read (float* left, float* right, int maxFrames) noexcept;
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo;
    std::vector<float> leftData, rightData;
    std::atomic<bool> active { false };
    std::atomic<bool> resetRequested { false };
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0, grantedFrames = 0;
};
