#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace corvantis
{

// The factory guitar table, in the order of the guitar choice list.
struct BrakmoorLibrary
{
    struct Entry
    {
        const char* name;
    };

    static constexpr int numGuitars = 12;
    static const Entry guitars[numGuitars];

    // The guitar choice list (a fresh array on every call).
    static juce::StringArray choices();
};

// Relative polarity of the factory guitar impulses: bit b of entry a is set
// when guitar b must be inverted to sum in phase with guitar a.
struct FactoryPairs
{
    static const std::uint32_t inverted[BrakmoorLibrary::numGuitars];
};

} // namespace corvantis
