/*
 * Edits the equalizer one band at a time and the reverb beside it. currentBand decides which knobs
 * layout places and which description paint draws; a choice in the band box and one in the display
 * both end in bandSelected, which sets it. The EQ curve box has no parameter behind it: refresh
 * asks which curve the processor's values match and shows that, so turning a knob can change the
 * box. Applying a curve therefore resets shownEqPreset and asks the host for a refresh.
 */
#include "editor/EffectsPage.h"
#include "processor/Choices.h"

#include "editor/EditorArtwork.h"
#include "processor/Processor.h"
#include "views/AcousticEQ.h"

namespace corvantis
{

using namespace Palette;

namespace
{
    // The band box lists the bands in another order than the display numbers them.
    const int bandOfBoxIndex[6] { EqualizerBand::lowCut, EqualizerBand::lowShelf, EqualizerBand::mid,
                                  EqualizerBand::mid2, EqualizerBand::highShelf, EqualizerBand::notch };
    // The way back from bandOfBoxIndex, with ids that count from 1 because a ComboBox uses 0 for
    // no selection. Band 3 has id 5, the fifth item, "High shelf", and band 4 has id 4, "Mid 2". A
    // change to the order of the items must be made in both tables and in the item list.
    const int boxIdOfBand[6] { 1, 2, 3, 5, 4, 6 };
    const char* const bandDescriptions[6] { "Remove low rumble", "Shape the low end", "Shape the midrange",
                                            "Shape brightness", "Shape the upper mids", "Cut one narrow resonance" };

    juce::Colour bandColour (int band) { return juce::Colour (BrakmoorEQDisplay::bandColourValues[band]); }
}

EffectsPage::EffectsPage (const EditorContext& c)
    : EditorPart (c),
      eqDisplay (c.processor),
      lowCut (c, c.params.lowCut, "LOW CUT", " Hz", bandColour (EqualizerBand::lowCut)),
      lowFrequency (c, c.params.bassFreq, "LOW Hz", " Hz", bandColour (EqualizerBand::lowShelf)),
      lowGain (c, c.params.lowGain, "LOW / 120 Hz", " dB", bandColour (EqualizerBand::lowShelf)),
      midFrequency (c, c.params.midFreq, "MID FREQ", " Hz", bandColour (EqualizerBand::mid)),
      midGain (c, c.params.midGain, "MID GAIN", " dB", bandColour (EqualizerBand::mid)),
      midQ (c, c.params.midQ, "MID Q", "", bandColour (EqualizerBand::mid)),
      highFrequency (c, c.params.airFreq, "HIGH Hz", " Hz", bandColour (EqualizerBand::highShelf)),
      highGain (c, c.params.highGain, "HIGH / 6 kHz", " dB", bandColour (EqualizerBand::highShelf)),
      mid2Frequency (c, c.params.presenceFreq, "MID 2 Hz", " Hz", bandColour (EqualizerBand::mid2)),
      mid2Gain (c, c.params.presenceGain, "GAIN", " dB", bandColour (EqualizerBand::mid2)),
      mid2Q (c, c.params.presenceQ, "Q", "", bandColour (EqualizerBand::mid2)),
      notchFrequency (c, c.params.notchFreq, "NOTCH Hz", " Hz", bandColour (EqualizerBand::notch)),
      notchDepth (c, c.params.notchDepth, "NOTCH DEPTH", " dB", bandColour (EqualizerBand::notch)),
      notchQ (c, c.params.notchQ, "NOTCH Q", "", bandColour (EqualizerBand::notch)),
      reverbMix (c, c.params.reverbMix, "MIX", " %", tints[2]),
      reverbLowCut (c, c.params.reverbLowCut, "LOW CUT", " Hz", tints[2]),
      reverbHighCut (c, c.params.reverbHighCut, "HIGH CUT", " Hz", tints[2]),
      preDelay (c, c.params.preDelay, "PRE-DELAY", " ms", tints[2]),
      reverbWidth (c, c.params.reverbWidth, "WIDTH", " %", tints[2]),
      attachments (c.processor)
{
    eqToggle.setButtonText ("Equalizer");
    eqToggle.setColour (juce::ToggleButton::tickColourId, tints[0]);
    attachments.attach (params.eqOn, eqToggle);

    eqPresetBox.setName ("EQ presets");
    eqPresetBox.setTextWhenNothingSelected ("Custom EQ");
    for (int i = 0; i < AcousticEQ::numCurves; ++i)
        eqPresetBox.addItem (AcousticEQ::curves[i].name, i + 1);
    eqPresetBox.setTooltip ("Choose a guitar EQ curve. Only the equalizer changes.");
    eqPresetBox.onChange = [this] {
        // With no curve selected the id is 0, which would become curve -1 below.
        if (eqPresetBox.getSelectedId() <= 0)
            return;
        const EditHistory::Step step (processor.history(), "EQ curve " + eqPresetBox.getText());
        AcousticEQ::apply (processor, eqPresetBox.getSelectedId() - 1);
        // -2 is neither a curve's index nor the -1 of no match, so the next refresh of the visible
        // page sets the box again whatever the processor now matches.
        shownEqPreset = -2;
        context.host.refreshNow();
    };
    eqPrevButton.setName ("Previous EQ preset");
    eqPrevButton.setTooltip ("Previous EQ preset");
    eqPrevButton.onClick = [this] { stepEqPreset (false); };
    eqNextButton.setName ("Next EQ preset");
    eqNextButton.setTooltip ("Next EQ preset");
    eqNextButton.onClick = [this] { stepEqPreset (true); };

    legacyCutToggle.setColour (juce::ToggleButton::tickColourId, bandColour (EqualizerBand::notch));
    legacyCutToggle.setTooltip ("The notch: a narrow cut for one resonance, on its own switch. Pick \"Notch\" in the "
                                "band list or drag its red node.");
    attachments.attach (params.notchOn, legacyCutToggle);
    // This switch is not attached to a parameter. It belongs to the view, starts on, and is read
    // in refresh.
    spectrumToggle.setToggleState (true, juce::dontSendNotification);
    spectrumToggle.setTooltip ("Post-EQ stereo spectrum. FFT runs only while this panel is visible.");

    eqDisplay.onBandSelected = [this] (int band) { bandSelected (band); };
    bandBox.addItemList ({ "Low cut", "Low shelf", "Mid 1", "Mid 2", "High shelf", "Notch" }, 1);
    bandBox.setSelectedId (boxIdOfBand[currentBand], juce::dontSendNotification);
    bandBox.onChange = [this] { bandChosen(); };

    // One band's knobs show at a time, beside the band box that names it, so these names need not
    // repeat the band.
    lowCut.named ("FREQUENCY");
    lowFrequency.named ("FREQUENCY");
    lowGain.named ("GAIN");
    midFrequency.named ("FREQUENCY");
    midGain.named ("GAIN");
    midQ.named ("WIDTH  /  Q");
    highFrequency.named ("FREQUENCY");
    highGain.named ("GAIN");
    mid2Frequency.named ("FREQUENCY");
    mid2Gain.named ("GAIN");
    mid2Q.named ("WIDTH  /  Q");
    notchFrequency.named ("FREQUENCY");
    notchDepth.named ("DEPTH");
    notchQ.named ("WIDTH  /  Q");

    reverbToggle.setButtonText ("Reverb");
    reverbToggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    attachments.attach (params.reverbOn, reverbToggle);
    // Item ids count from 1, and the box is filled before it is attached, so its entries exist
    // when the parameter is bound to it.
    int item = 0;
    for (const auto& space : BrakmoorChoices::reverbSpaces())
        reverbBox.addItem ("M7 / " + space, ++item);
    reverbBox.setTooltip ("The M7 reverb's space, after the equalizer: true-stereo impulse responses of a small wooden room "
                          "or a plate. The studio room is set on the STUDIO page.");
    attachments.attach (params.reverbType, reverbBox);

    // The keyboard's order: the equalizer panel left to right and top to bottom, then the reverb's.
    add (eqToggle);
    add (eqPrevButton);
    add (eqPresetBox);
    add (eqNextButton);
    add (legacyCutToggle);
    add (spectrumToggle);
    add (eqDisplay);
    add (bandBox);
    // The knobs are added in the order of the band box, where mid 2 comes before the high shelf,
    // not in the order of the band numbers.
    for (int band : { EqualizerBand::lowCut, EqualizerBand::lowShelf, EqualizerBand::mid, EqualizerBand::mid2,
                      EqualizerBand::highShelf, EqualizerBand::notch })
        for (auto* knob : bandKnobs (band))
            add (*knob);
    add (reverbToggle);
    add (reverbBox);
    for (auto* knob : { &reverbMix, &reverbLowCut, &reverbHighCut, &preDelay, &reverbWidth })
        add (*knob);
}

// The order of each list is the order from left to right in layout, and also the keyboard order,
// since the constructor adds the knobs from the same lists. An unknown band gives an empty list,
// and layout then places no band knob.
std::vector<ParameterKnob*> EffectsPage::bandKnobs (int band)
{
    switch (band)
    {
        case EqualizerBand::lowCut:    return { &lowCut };
        case EqualizerBand::lowShelf:  return { &lowFrequency, &lowGain };
        case EqualizerBand::mid:       return { &midFrequency, &midGain, &midQ };
        case EqualizerBand::highShelf: return { &highFrequency, &highGain };
        case EqualizerBand::mid2:      return { &mid2Frequency, &mid2Gain, &mid2Q };
        case EqualizerBand::notch:     return { &notchFrequency, &notchDepth, &notchQ };
        default:                       return {};
    }
}

//==============================================================================
void EffectsPage::bandChosen()
{
    const int i = bandBox.getSelectedItemIndex();
    if (i < 0 || i > 5)
        return;
    eqDisplay.endDrag();
    eqDisplay.selectedBand = bandOfBoxIndex[i];
    if (eqDisplay.onBandSelected)
        eqDisplay.onBandSelected (bandOfBoxIndex[i]);
    eqDisplay.repaint();
}

// Both ways of choosing a band meet here. The box is set without a notification; otherwise its
// onChange would run bandChosen, which calls back into this method. layout then swaps the knobs,
// and repaint renews the description text.
void EffectsPage::bandSelected (int band)
{
    if (band < 0 || band > 5)
        return;
    currentBand = band;
    bandBox.setSelectedId (boxIdOfBand[band], juce::dontSendNotification);
    layout();
    repaint();
}

void EffectsPage::stepEqPreset (bool forward)
{
    // The step starts from the curve the processor's values match now, not from the box, which may
    // lag behind until the next refresh. The match has to be read before apply changes those
    // values.
    const int m = AcousticEQ::match (processor);
    const EditHistory::Step step (processor.history(), "EQ curve");
    AcousticEQ::apply (processor, forward ? AcousticEQ::next (m) : AcousticEQ::previous (m));
    shownEqPreset = -2;
    context.host.refreshNow();
}

//==============================================================================
void EffectsPage::refresh()
{
    // This call stands outside the visibility check so that a hidden page still passes false and
    // the analysis is told to stop. isShowing also demands that the parents are visible, which
    // isVisible does not.
    eqDisplay.analyse (isShowing() && spectrumToggle.getToggleState());

    if (isVisible())
    {
        eqDisplay.refresh();
        const int m = AcousticEQ::match (processor);
        // The box is set only when the match changes, so an unchanged match does not touch it on
        // every tick. Curve 0 selects id 1.
        if (m != shownEqPreset)
        {
            // -1, no matching curve, clears the box: it shows "Custom EQ".
            eqPresetBox.setSelectedId (m + 1, juce::dontSendNotification);
            shownEqPreset = m;
        }
    }

    // The mid 2 band and the shelves' frequencies are not faded with the equalizer.
    for (auto* knob : { &lowCut, &lowGain, &midFrequency, &midGain, &midQ, &highGain })
        knob->dim (params.eqOn.get(), true);
    for (auto* knob : { &reverbMix, &reverbLowCut, &reverbHighCut, &preDelay, &reverbWidth })
        knob->dim (params.reverbOn.get(), true);
    // The notch follows its own switch, so its knobs can be at full strength while the equalizer
    // is off.
    for (auto* knob : { &notchFrequency, &notchDepth, &notchQ })
        knob->dim (params.notchOn.get(), true);
}

//==============================================================================
void EffectsPage::layout()
{
    eqToggle.setBounds (36, 111, 140, 28);
    eqPrevButton.setBounds (185, 110, 30, 30);
    eqPresetBox.setBounds (216, 110, 185, 30);
    eqNextButton.setBounds (402, 110, 30, 30);
    legacyCutToggle.setBounds (440, 111, 120, 28);
    spectrumToggle.setBounds (566, 111, 128, 28);
    eqDisplay.setBounds (31, 145, 662, 309);
    bandBox.setBounds (40, 505, 179, 34);

    // This hides the reverb knobs as well, as they are in the same list, so every pass through
    // layout has to place them again below.
    hideKnobs();
    // One knob sits at 406; two at 298 and 513; three at 262, 406 and 549.
    const auto knobs = bandKnobs (currentBand);
    const int n = (int) knobs.size();
    for (int i = 0; i < n; ++i)
    {
        // A strip 430 wide from x = 255 is cut into n equal slots, and each knob is centred in its
        // slot; 191 is 255 less half the knob's width of 128. For n = 2 the integer divisions give
        // 430 / 4 = 107 and 1290 / 4 = 322, so x is 298 and 513.
        const int x = (430 + 860 * i) / (2 * n) + 191;
        knobs[(size_t) i]->place ({ x, 467, 128, 18 }, { x, 485, 128, 110 });
    }

    reverbToggle.setBounds (734, 111, 136, 28);
    reverbBox.setBounds (733, 159, 274, 34);
    const std::pair<ParameterKnob*, juce::Point<int>> reverbKnobs[] { { &reverbMix, { 799, 206 } }, { &reverbLowCut, { 738, 342 } },
                                                                      { &reverbHighCut, { 874, 342 } }, { &preDelay, { 738, 469 } },
                                                                      { &reverbWidth, { 874, 469 } } };
    // Each point is the corner of the knob's name strip, 18 high; the knob itself begins right
    // below it.
    for (auto& [knob, at] : reverbKnobs)
        knob->place ({ at.x, at.y, 126, 18 }, { at.x, at.y + 18, 126, 104 });
}

void EffectsPage::paint (juce::Graphics& g)
{
    EditorArtwork::panel (g, { 18, 104, 688, 506 });
    EditorArtwork::panel (g, { 718, 104, 304, 506 });
    g.setColour (tints[2]);
    g.setFont (ui (12.0f, "Semibold", 0.0f));
    g.drawText ("M7 REVERB", juce::Rectangle<float> (886, 114, 128, 24), juce::Justification::centredLeft, false);
    g.setColour (muted);
    g.setFont (ui (11.0f, "Semibold", 0.0f));
    g.drawText ("SELECTED BAND", juce::Rectangle<float> (43, 476, 184, 20), juce::Justification::centredLeft, false);
    g.setFont (ui (12.0f, "Semibold", 0.0f));
    // The limit keeps the index within the six descriptions.
    g.drawText (bandDescriptions[juce::jlimit (0, 5, currentBand)], juce::Rectangle<float> (44, 550, 200, 22),
                juce::Justification::centredLeft, false);
    g.setColour (line);
    // The rule at x = 240 parts the band box and its description from the knob strip that begins
    // at 255.
    g.drawVerticalLine (240, 476, 579);
}

} // namespace corvantis
