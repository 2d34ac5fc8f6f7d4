#include "editor/Editor.h"
#include "editor/PluginEntry.h"
#include "processor/Processor.h"

namespace corvantis
{

void installBrakmoorEditor()
{
    BrakmoorProcessor::installEditor ([] (BrakmoorProcessor& processor) -> juce::AudioProcessorEditor*
    {
        const auto favourites = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("BRAKMOOR/favourites.xml");
        return new BrakmoorEditor (processor, favourites);
    });
}

} // namespace corvantis

// The plug-in wrappers look the factory function up in the global namespace.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    corvantis::installBrakmoorEditor();
    return new corvantis::BrakmoorProcessor();
}
