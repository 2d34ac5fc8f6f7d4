/*
 * Connects the processor to its editor: createPluginFilter registers a callback that opens editors
 * with their files under the BRAKMOOR data folder, then makes the processor.
 */
#include "editor/Editor.h"
#include "editor/PluginEntry.h"
#include "processor/Processor.h"

namespace corvantis
{

void installBrakmoorEditor()
{
    // The callback captures nothing and works out the folder anew for each editor.
    BrakmoorProcessor::installEditor ([] (BrakmoorProcessor& processor) -> juce::AudioProcessorEditor*
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("BRAKMOOR");
        return new BrakmoorEditor (processor, folder.getChildFile ("favourites.xml"), folder.getChildFile ("window.xml"),
                                   folder.getChildFile ("Presets"));
    });
}

} // namespace corvantis

// The plug-in wrappers look the factory function up in the global namespace.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    corvantis::installBrakmoorEditor();
    return new corvantis::BrakmoorProcessor();
}
