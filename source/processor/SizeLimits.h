#pragma once

// Limits on what the plug-in accepts from outside, shared by every reader.
namespace SizeLimits
{
    // A state block, a preset file and a favourite's stored state: room for two
    // embedded impulses of the import limit in base-64, with the parameters.
    inline constexpr int maxStateBytes = 25165824;   // 24 MiB
}
