#pragma once

#include "editor/EditorPart.h"
#include "editor/ParameterAttachments.h"
#include "editor/ParameterKnob.h"
#include "views/BrakmoorEQDisplay.h"

#include <vector>

namespace corvantis
{

// The EFFECTS page: the equalizer panel (its switch, the guitar EQ curves, the
// legacy cut, the response display with the live spectrum, and the knobs of the
// selected band) and the M7 reverb panel.
class EffectsPage : public EditorPart
{
public:
    explicit EffectsPage (const EditorContext&);

    void layout() override;
    void paint (juce::Graphics&) override;
    // Runs the spectrum while the page and its "Spectrum" switch show, follows
    // the display and the matching EQ curve, and fades the knobs of switched-off sections.
    void refresh();

    int getCurrentBand() const noexcept { return currentBand; }

    juce::ToggleButton eqToggle;
    juce::TextButton eqPrevButton { "<" };
    juce::ComboBox eqPresetBox;
    juce::TextButton eqNextButton { ">" };
    // The notch's switch (the equalizer's own switch leaves it alone).
    juce::ToggleButton legacyCutToggle { "Notch" }, spectrumToggle { "Spectrum" };
    BrakmoorEQDisplay eqDisplay;
    juce::ComboBox bandBox;
    // The bands' knobs: low cut, low shelf, mid, high shelf, mid 2, notch.
    ParameterKnob lowCut;
    ParameterKnob lowFrequency, lowGain;
    ParameterKnob midFrequency, midGain, midQ;
    ParameterKnob highFrequency, highGain;
    ParameterKnob mid2Frequency, mid2Gain, mid2Q;
    ParameterKnob notchFrequency, notchDepth, notchQ;

    juce::ToggleButton reverbToggle;
    juce::ComboBox reverbBox;
    ParameterKnob reverbMix, reverbLowCut, reverbHighCut, preDelay, reverbWidth;

private:
    // The knobs of display band b, left to right.
    std::vector<ParameterKnob*> bandKnobs (int band);
    void bandChosen();
    void bandSelected (int band);
    void stepEqPreset (bool forward);

    int currentBand = EqualizerBand::mid;
    int shownEqPreset = -2;
    ParameterAttachments attachments;
};

} // namespace corvantis
