#pragma once

#include <cstddef>

namespace corvantis
{

// True when the bytes are well-formed UTF-8 (RFC 3629): no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short. JUCE's own check
// lets overlong forms through, and its string code then miscounts them and
// reads past the end of the text, so text from outside is checked here first.
bool isStrictUtf8 (const void* data, size_t numBytes) noexcept;

} // namespace corvantis
