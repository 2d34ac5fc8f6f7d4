#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Writes the whole block to a temporary file beside the target, checks what
// landed, then moves it over the target: a failed write (a full disk included)
// never leaves a half-written file behind and never reports success.
bool replaceFileContents (const juce::File& target, const void* data, size_t size);

} // namespace corvantis
