#pragma once

#include <cstddef>
#include <cstdint>

// The parsers of outside input, each wrapped as one fuzz target. A target feeds
// the bytes to the real parser and checks what must hold whatever the bytes are;
// it returns false (after printing why) when a property is broken. The fuzz
// harnesses abort on false; the regression tests replay saved inputs through the
// same functions.
namespace corvantis::fuzz
{
    // State blocks and preset files (BrakmoorProcessor::restore): a refused block
    // changes nothing; an accepted one round-trips through getStateInformation.
    bool restoreTarget (const std::uint8_t* data, std::size_t size);

    // WAV bytes (BrakmoorProcessor::decode): a decoded impulse is within the
    // decoder's limits and finite; a refusal says why.
    bool decodeTarget (const std::uint8_t* data, std::size_t size);

    // The favourites file (BrakmoorFavourites::reload): whatever the file holds,
    // the store ends with entries of unique, non-empty ids.
    bool favouritesTarget (const std::uint8_t* data, std::size_t size);

    // Sealed resources (pelmarchOpenResource): never writes past its output,
    // never opens a box too short to hold a nonce and a tag.
    bool sealedTarget (const std::uint8_t* data, std::size_t size);

    // The render tool's command line (NUL-separated arguments): a refusal says
    // why; what is accepted is within the tool's limits.
    bool renderArgumentsTarget (const std::uint8_t* data, std::size_t size);

    // The render tool's input file: read for what it holds (never more than its
    // header promises, never padded), or refused with a reason.
    bool renderInputTarget (const std::uint8_t* data, std::size_t size);

    // The targets keep one processor between inputs; this destroys it. The
    // caller owns JUCE's initialisation (juce::ScopedJuceInitialiser_GUI) for as
    // long as targets run.
    void releaseSharedState();

    // The names of the targets, for the regression tests' folders.
    struct Target
    {
        const char* name;
        bool (*run) (const std::uint8_t*, std::size_t);
    };
    extern const Target targets[6];
}
