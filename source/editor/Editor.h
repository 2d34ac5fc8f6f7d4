#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BrakmoorProcessor;

// The plug-in's editor window.
class BrakmoorEditor : public juce::AudioProcessorEditor
{
public:
    BrakmoorEditor (BrakmoorProcessor& processor, const juce::File& favouritesFile);
    ~BrakmoorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    BrakmoorProcessor& processor;
    juce::File favouritesFile;
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorEditor)
};
