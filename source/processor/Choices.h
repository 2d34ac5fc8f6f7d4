#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// The texts of the choice parameters that the layout, the editor and the
// factory programs all show, kept in one place. The guitar list is the
// library's (BrakmoorLibrary::choices).
struct BrakmoorChoices
{
    static juce::StringArray microphones();
    static juce::StringArray spaces();
    static juce::StringArray techniques();   // the names of the rig's technique table
    static juce::StringArray reverbSpaces();   // the M7's two spaces by their own names
    static juce::StringArray reverbs();        // the reverb parameter's texts: "M7 " and the space
};

} // namespace corvantis
