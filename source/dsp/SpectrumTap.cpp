/*
 * Passes stereo frames through a ring as index spans: the writer reserves up to two, and only its
 * commit makes them visible to the reader, which copies them out oldest first.
 */
#include "dsp/SpectrumTap.h"

namespace corvantis
{

SpectrumTap::SpectrumTap (int capacityFrames)
    : fifo (capacityFrames), frames ((size_t) capacityFrames)
{
}

void SpectrumTap::prepareToWrite (int numFrames) noexcept
{
    start1 = size1 = start2 = size2 = 0;

    if (active.load() && numFrames > 0)
        fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    grantedFrames = size1 + size2;
}

void SpectrumTap::finishedWrite() noexcept
{
    // Tests the grant, not the flag, so a block reserved before listening stopped is still
    // committed.
    if (grantedFrames > 0)
        fifo.finishedWrite (grantedFrames);

    start1 = size1 = start2 = size2 = grantedFrames = 0;
}

int SpectrumTap::read (float* left, float* right, int maxFrames) noexcept
{
    const int n = juce::jmin (maxFrames, fifo.getNumReady());
    if (n <= 0)
        return 0;

    int i = 0;
    fifo.read (n).forEach ([&] (int index)
    {
        left[i] = frames[(size_t) index].left;
        right[i] = frames[(size_t) index].right;
        ++i;
    });
    return n;
}

} // namespace corvantis
