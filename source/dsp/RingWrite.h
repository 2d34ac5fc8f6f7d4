#pragma once

#include <algorithm>

namespace corvantis
{

// Writes a block into a circular line from `index` on, wrapping as often as
// needed; returns the index after the last sample written. For delay lines
// that keep their history while the stage reading them is switched off.
inline int writeRing (float* line, int length, int index, const float* source, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, length - index);
        std::copy (source + done, source + done + count, line + index);
        done += count;
        index += count;
        if (index == length)
            index = 0;
    }
    return index;
}

// Reads numSamples from a circular line from `index` on, wrapping as often as
// needed, into dest.
inline void readRing (const float* line, int length, int index, float* dest, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, length - index);
        std::copy (line + index, line + index + count, dest + done);
        done += count;
        index += count;
        if (index == length)
            index = 0;
    }
}

} // namespace corvantis
