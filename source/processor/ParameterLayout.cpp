/*
 * Forwards the processor's microphone list and parameter layout to the choice lists and parameter
 * table that define them.
 */
#include "processor/Processor.h"
#include "processor/Choices.h"
#include "processor/Parameters.h"

namespace corvantis
{

juce::StringArray BrakmoorProcessor::microphones()
{
    return BrakmoorChoices::microphones();
}

juce::AudioProcessorValueTreeState::ParameterLayout BrakmoorProcessor::layout()
{
    return BrakmoorParameters::layout();
}

} // namespace corvantis
