/*
 * Builds the choice lists anew on each call. The techniques follow the rig's table and the reverbs
 * follow reverbSpaces, so an entry added there appears here too.
 */
#include "processor/Choices.h"

#include "dsp/StereoRig.h"

namespace corvantis
{

juce::StringArray BrakmoorChoices::microphones()
{
    return { "Original IR", "NMN U87 Ai", "AK C414 XLS", "RYR R-121", "SHR SM57",
             "NMN KM184", "SCH CMC6/MK4", "CLS 4038", "SNY C800G" };
}

juce::StringArray BrakmoorChoices::spaces()
{
    return { "Bedroom", "Wooden Room", "Studio A", "Nashville",
             "Scandinavian", "Chapel", "Concert Hall", "Lo-Fi Room" };
}

juce::StringArray BrakmoorChoices::techniques()
{
    juce::StringArray list;
    // Read as UTF-8, since juce::String expects plain ASCII from a bare char pointer.
    for (const auto& setup : StereoRig::setups)
        list.add (juce::String (juce::CharPointer_UTF8 (setup.name)));
    return list;
}

juce::StringArray BrakmoorChoices::reverbSpaces()
{
    return { "Small Wooden Room", "London Plate" };
}

juce::StringArray BrakmoorChoices::reverbs()
{
    juce::StringArray list;
    // "London Plate" becomes "M7 London Plate".
    for (const auto& space : reverbSpaces())
        list.add ("M7 " + space);
    return list;
}

} // namespace corvantis
