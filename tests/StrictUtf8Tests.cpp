/*
 * Runs isStrictUtf8 over a table of byte strings, each labelled with the verdict it must get, and
 * names a failing row by its label.
 */
#include "processor/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvantis;

TEST (StrictUtf8, AcceptsWellFormedTextAndRefusesEveryMalformedKind)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // Overlong rows spell a character in more bytes than it needs: C1 84 decodes to 0x44, plain D.
    // F4 8F BF BF is U+10FFFF, so F4 90 80 80 lies one above the limit.
    const Case cases[] = {
        { "ASCII", "Studio A 5", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "empty", "", true },
        { "overlong two-byte form", "\xc1\x84", false },
        { "overlong NUL", "\xc0\x80", false },
        { "overlong three-byte form", "\xe0\x80\xaf", false },
        { "overlong four-byte form", "\xf0\x8f\xbf\xbf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lone continuation byte", "a\x80", false },
        { "cut short at the end", "ab\xe2\x82", false },
        { "a bad continuation", "\xe2\x28\xa1", false },
        { "Latin-1", "caf\xe9", false },
        { "0xff", "\xff", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}
