#include "editor/Editor.h"
#include "processor/Processor.h"

// Until the designed four-page editor lands, the window shows every parameter
// through JUCE's generic controls at the editor's fixed size.
BrakmoorEditor::BrakmoorEditor (BrakmoorProcessor& p, const juce::File& favourites)
    : juce::AudioProcessorEditor (p), processor (p), favouritesFile (favourites), generic (p)
{
    addAndMakeVisible (generic);
    setSize (1040, 694);
}

BrakmoorEditor::~BrakmoorEditor() = default;

void BrakmoorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff24231f));
}

void BrakmoorEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
