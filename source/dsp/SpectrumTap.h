#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace corvantis
{

// One analysed frame: the first channel's sample, then the last channel's
// (the same channel twice on a mono bus).
struct StereoFrame
{
    float left = 0.0f, right = 0.0f;
};

// Lock-free single-producer, single-consumer FIFO of stereo frames from the
// effect block (audio thread) to the equalizer display (message thread). The
// writer does nothing but load a flag while the display is not listening.
class SpectrumTap
{
public:
    explicit SpectrumTap (int capacityFrames = 32768);

    // Consumer side. Exchanges the writer's flag and returns its old value.
    bool setActive (bool shouldBeActive) noexcept { return active.exchange (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }

    // Producer side, once per block: reserve up to numFrames, store frames
    // 0 .. granted() - 1 in order, then commit them. Frames that do not fit are
    // dropped; the writer never waits.
    void prepareToWrite (int numFrames) noexcept;
    int granted() const noexcept { return grantedFrames; }
    void store (int index, float left, float right) noexcept
    {
        if (index < grantedFrames)
            frames[(size_t) (index < size1 ? start1 + index : start2 + index - size1)] = { left, right };
    }
    void finishedWrite() noexcept;

    // Consumer side: hands every ready frame, oldest first, to fn and frees
    // them; returns how many there were.
    template <typename Fn>
    int drain (Fn&& fn)
    {
        const int n = fifo.getNumReady();
        if (n > 0)
            fifo.read (n).forEach ([&] (int index) { fn (frames[(size_t) index]); });
        return n;
    }

    // Consumer side: copies up to maxFrames frames out; returns how many.
    int read (float* left, float* right, int maxFrames) noexcept;

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getCapacity() const noexcept { return (int) frames.size(); }

private:
    juce::AbstractFifo fifo;
    std::vector<StereoFrame> frames;
    std::atomic<bool> active { false };
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0, grantedFrames = 0;
};

} // namespace corvantis
