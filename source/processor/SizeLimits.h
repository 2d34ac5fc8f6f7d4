#pragma once

namespace corvantis
{

// Limits on what the plug-in accepts from outside, shared by every reader.
namespace SizeLimits
{
    // A state block, a preset file and a favourite's stored state: room for two
    // embedded impulses of the import limit in base-64, with the parameters.
    inline constexpr int maxStateBytes = 25165824;   // 24 MiB

    // An imported impulse's WAV file ("WAV must be smaller than 8 MB.").
    inline constexpr int maxImpulseWavBytes = 8388608;   // 8 MiB

    // The shared favourites file: many favourites, each with a state of up to maxStateBytes.
    inline constexpr long long maxFavouritesFileBytes = 268435456;   // 256 MiB
}

} // namespace corvantis
