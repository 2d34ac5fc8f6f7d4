#pragma once

namespace corvantis::test
{
    // While it lives, one JUCE assertion (by its place, "juce_String.cpp:315") is
    // printed but fails nothing: for a fault in JUCE's own code, outside the plug-in.
    class ToleratedAssertion
    {
    public:
        explicit ToleratedAssertion (const char* place) noexcept;
        ~ToleratedAssertion();
    };
}
