#pragma once

#include "processor/StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace corvantis
{

// The command line's arguments as text. An argument that is not well-formed
// UTF-8 (a file name in another encoding) is refused rather than guessed at:
// JUCE's strings misread malformed UTF-8 and can run past its end. Returns
// false with the argument's 1-based position in badArgument.
inline bool commandLineText (const char* const* argv, int count, juce::StringArray& out, int& badArgument)
{
    out.clear();
    for (int i = 0; i < count; ++i)
    {
        const auto length = std::strlen (argv[i]);
        if (! isStrictUtf8 (argv[i], length))
        {
            badArgument = i + 1;
            return false;
        }
        out.add (juce::String::fromUTF8 (argv[i], (int) length));
    }
    return true;
}

} // namespace corvantis
