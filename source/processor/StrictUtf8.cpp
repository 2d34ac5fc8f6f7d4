/*
 * Checks text in one forward pass: the lead byte sets how many bytes follow and what the second
 * may be, and the first mismatch ends the check. An empty block passes without data being read.
 */
#include "processor/StrictUtf8.h"

namespace corvantis
{

bool isStrictUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* s = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < numBytes;)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf;   // bounds of the second byte
        // 0xc0 and 0xc1 are missing because they could only begin overlong forms.
        if (c >= 0xc2 && c <= 0xdf)      extra = 1;
        else if (c == 0xe0)            { extra = 2; low = 0xa0; }
        else if (c >= 0xe1 && c <= 0xec) extra = 2;
        else if (c == 0xed)            { extra = 2; high = 0x9f; }   // no surrogates
        else if (c >= 0xee && c <= 0xef) extra = 2;
        else if (c == 0xf0)            { extra = 3; low = 0x90; }
        else if (c >= 0xf1 && c <= 0xf3) extra = 3;
        else if (c == 0xf4)            { extra = 3; high = 0x8f; }   // nothing above U+10FFFF
        else
            return false;

        // i + extra is the last byte's index: a three-byte sequence at 0 in a two-byte block gives
        // 2 >= 2 and is refused before the reads below.
        if (i + extra >= numBytes)
            return false;   // cut short
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace corvantis
