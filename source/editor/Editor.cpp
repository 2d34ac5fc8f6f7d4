#include "editor/Editor.h"

#include "editor/EditorArtwork.h"

#include "dsp/StereoRig.h"
#include "processor/Choices.h"
#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "resources/Assets.h"
#include "views/AcousticEQ.h"
#include "views/Boutique.h"
#include "views/Pelmarch.h"
#include "views/ArtLayout.h"

#include <BinaryData.h>

#include <cmath>

namespace corvantis
{

using namespace Palette;

namespace
{
    const char* const pageNames[4] { "GUITAR", "PEDALS", "EFFECTS", "STUDIO" };

    // Knob indices of the EFFECTS page per equalizer band; -1 = none.
    const int bandControls[5][3] { { 4, -1, -1 }, { 30, 5, -1 }, { 6, 7, 8 }, { 31, 9, -1 }, { 32, 33, 34 } };
    int bandKnobCount (int band)
    {
        int n = 0;
        for (auto k : bandControls[band])
            n += k >= 0 ? 1 : 0;
        return n;
    }

    // Which display band each entry of the band box is, and back.
    const int bandOfBoxIndex[5] { 0, 1, 2, 4, 3 };
    const int boxIdOfBand[5] { 1, 2, 3, 5, 4 };

    const int pedalKnobs[3][6] { { 21, 22, 23, 24, -1, -1 }, { 10, 11, 12, 13, 14, 25 }, { 26, 27, 28, 29, -1, -1 } };
    const int leds[3] { 319, 830, 1349 };

    // Suggested microphone pair (mic, mic2) per studio space.
    const int spacePairs[8][2] { { 5, 4 }, { 1, 3 }, { 2, 5 }, { 1, 7 }, { 6, 5 }, { 6, 3 }, { 2, 6 }, { 4, 7 } };

    const char* const micDescriptions[9] { "Original guitar capture", "Full and versatile", "Clear and open",
                                           "Soft and warm", "Focused midrange", "Detailed acoustic",
                                           "Natural and delicate", "Dark vintage ribbon", "Bright and airy" };
    const char* const bandDescriptions[5] { "Remove low rumble", "Shape the low end", "Shape the midrange",
                                            "Shape brightness", "Shape the upper mids" };
    const char* const pedalNames[3] { "Preamp", "Compressor", "Doubler" };

    const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
    const juce::String emptyStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
    const juce::String starPrefix = filledStar + " ";

    // Artwork pixel to window pixel, rounded as the layout needs.
    int artX (float ax) { return juce::roundToInt (ax * 1040.0f / 1536.0f); }
    int artY (float ay) { return juce::roundToInt (ay * 580.0f / 857.0f + 0.33f); }

    bool isMirrored (int key) { return key == 3 || (key >= 5 && key <= 8); }

    juce::String lightLabel (int index, const juce::String& label)
    {
        if (index == 1) return "A / B";
        if (index == 2) return "Dry / Wet";
        return label.substring (0, 1) + label.substring (1).toLowerCase();
    }
}

//==============================================================================
BrakmoorEditor::BrakmoorEditor (BrakmoorProcessor& p, const juce::File& favouritesFile)
    : juce::AudioProcessorEditor (p),
      favourites (favouritesFile),
      scene (p),
      processor (p),
      eqDisplay (p)
{
    favourites.reload();
    setLookAndFeel (&look);

    auto& tree = processor.parameters;
    auto attachCombo = [this, &tree] (juce::ComboBox& box, const char* id) {
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, id, box));
    };
    auto attachButton = [this, &tree] (juce::Button& button, const char* id) {
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, id, button));
    };

    // Guitar boxes.
    const auto guitars = BrakmoorLibrary::choices();
    int slot = 0;
    for (auto* box : { &guitarBoxA, &guitarBoxB })
    {
        box->setName (slot == 0 ? "Guitar A" : "Guitar B");
        box->addItemList (guitars, 1);
        box->setTooltip ("Choose a guitar. Import your own impulse from the ... menu.");
        box->setColour (juce::ComboBox::textColourId, background);
        box->setJustificationType (juce::Justification::centred);
        box->onChange = [this, slot] { guitarChosen (slot); };
        addAndMakeVisible (*box);
        ++slot;
    }

    micBox.addItemList (BrakmoorProcessor::microphones(), 1);
    micBox.setTooltip ("Additional microphone colour. Original preserves the captured microphone.");
    addAndMakeVisible (micBox);
    attachCombo (micBox, "mic");

    reverbBox.addItem ("M7 / Small Wooden Room", 1);
    reverbBox.addItem ("M7 / London Plate", 2);
    reverbBox.setTooltip ("True-stereo M7 impulse responses.");
    addAndMakeVisible (reverbBox);
    attachCombo (reverbBox, "reverbType");

    addAndMakeVisible (scene);

    mic2Box.addItemList (BrakmoorProcessor::microphones(), 1);
    addAndMakeVisible (mic2Box);
    attachCombo (mic2Box, "mic2");

    roomBox.setName ("Studio room");
    roomBox.addItemList (BrakmoorChoices::spaces(), 1);
    roomBox.onChange = [this] {
        if (roomBox.getSelectedId() < 1)
            return;
        shownSpace = roomBox.getSelectedItemIndex();
        processor.setParam ("space", (float) shownSpace);
        if (raw ("early") == 0.0f)
            processor.setParam ("early", 28.0f);
        timerCallback();
    };
    addAndMakeVisible (roomBox);

    mic2Toggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    int mic = 1;
    for (auto* toggle : { &mic1Toggle, &mic2Toggle })
    {
        toggle->setName (mic == 1 ? "Mic 1" : "Mic 2");
        toggle->setTooltip ("Use either mic alone or both together. Both off bypasses Studio.");
        toggle->onClick = [this, mic] { microphoneToggled (mic); };
        addAndMakeVisible (*toggle);
        ++mic;
    }

    addAndMakeVisible (alignToggle);
    attachButton (alignToggle, "micAlign");
    addAndMakeVisible (flipToggle);
    attachButton (flipToggle, "micFlip");

    for (auto* b : { &singleButton, &dualButton, &stereoPairButton })
    {
        b->setName ("Mode");
        b->setColour (juce::TextButton::buttonColourId, panel);
        addAndMakeVisible (*b);
    }
    singleButton.onClick = [this] {
        processor.setParam ("dual", 0.0f);
        timerCallback();
    };
    dualButton.onClick = [this] {
        if (! shownDual && raw ("irMix") == 0.0f)
            processor.setParam ("irMix", 50.0f);
        processor.setParam ("dual", 1.0f);
        timerCallback();
    };

    guitarBypassToggle.setName ("Guitar bypass");
    guitarBypassToggle.getProperties().set ("pedal", true);
    guitarBypassToggle.getProperties().set ("activeLow", true);
    guitarBypassToggle.setTooltip ("Bypass the entire plug-in. LED on = processing enabled.");
    addAndMakeVisible (guitarBypassToggle);
    attachButton (guitarBypassToggle, "bypass");

    techniqueBox.setName ("Stereo technique");
    techniqueBox.addItemList (BrakmoorChoices::techniques(), 1);
    techniqueBox.setTooltip ("Pick a starting geometry. Manual keeps the knobs and restores free placement.");
    techniqueBox.onChange = [this] {
        if (techniqueBox.getSelectedId() <= 0)
            return;
        processor.applyTechnique (techniqueBox.getSelectedId() - 1);
        timerCallback();
        repaint();
    };
    addAndMakeVisible (techniqueBox);

    stereoPairButton.setTooltip ("Load the suggested microphone pair for this space. Replaces microphone settings.");
    stereoPairButton.onClick = [this] { applyStereoPair(); };
    alignToggle.setTooltip ("Remove the relative travel time between microphones.");
    flipToggle.setTooltip ("Invert the polarity of microphone 2.");
    roomBox.setTooltip ("Select a studio IR. If Room is off it starts at 28%.");

    bypassToggle.setColour (juce::ToggleButton::tickColourId, accent);
    addAndMakeVisible (bypassToggle);
    attachButton (bypassToggle, "bypass");

    presetBox.setName ("Presets");
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.onChange = [this] {
        lastPresetText = presetBox.getText();
        selectPreset (presetBox.getSelectedId() - 1);
    };
    addAndMakeVisible (presetBox);

    prevPresetButton.setName ("Previous preset");
    prevPresetButton.setTooltip ("Previous preset in the current list");
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    addAndMakeVisible (prevPresetButton);
    nextPresetButton.setName ("Next preset");
    nextPresetButton.setTooltip ("Next preset in the current list");
    nextPresetButton.onClick = [this] { stepPreset (1); };
    addAndMakeVisible (nextPresetButton);

    favouriteButton.setName ("Favourite preset");
    favouriteButton.setTooltip ("Bookmark this preset. Edited factory presets should be saved first.");
    favouriteButton.onClick = [this] { toggleFavourite(); };
    addAndMakeVisible (favouriteButton);

    filterButton.setName ("Favourite filter");
    filterButton.setTooltip ("Show all presets or favourites only");
    filterButton.onClick = [this] {
        favouritesOnly = ! favouritesOnly;
        rebuildPresets();
    };
    addAndMakeVisible (filterButton);

    for (int k = 0; k < 4; ++k)
    {
        auto& tab = pageTabs[(size_t) k];
        const juce::String name (pageNames[k]);
        tab.setName (name);
        tab.setButtonText (name.substring (0, 1) + name.substring (1).toLowerCase());
        tab.onClick = [this, k] { selectPage (k); };
        addAndMakeVisible (tab);
    }
    rebuildPresets();

    moreButton.setName ("More options");
    moreButton.setTooltip ("Import IR, load/save presets and advanced options");
    moreButton.onClick = [this] { showMenu(); };
    addAndMakeVisible (moreButton);

    grLabel.setFont (ui (12.5f, "Semibold", 0.04f));
    grLabel.setJustificationType (juce::Justification::centred);
    grLabel.setColour (juce::Label::textColourId, ink);
    addAndMakeVisible (grLabel);
    clipLabel.setColour (juce::Label::textColourId, accent);
    addAndMakeVisible (clipLabel);

    addControl ("input", "INPUT", " dB");
    addControl ("irMix", "A / B", " % B");
    addControl ("blend", "DRY / WET", " %");
    addControl ("output", "OUTPUT", " dB");
    addControl ("lowCut", "LOW CUT", " Hz");
    addControl ("lowGain", "LOW / 120 Hz", " dB");
    addControl ("midFreq", "MID FREQ", " Hz");
    addControl ("midGain", "MID GAIN", " dB");
    addControl ("midQ", "MID Q", "");
    addControl ("highGain", "HIGH / 6 kHz", " dB");
    addControl ("threshold", "THRESHOLD", " dB");
    addControl ("ratio", "RATIO", ":1");
    addControl ("attack", "ATTACK", " ms");
    addControl ("release", "RELEASE", " ms");
    addControl ("makeup", "MAKEUP", " dB");
    addControl ("reverbMix", "MIX", " %");
    addControl ("reverbLowCut", "LOW CUT", " Hz");
    addControl ("reverbHighCut", "HIGH CUT", " Hz");
    addControl ("preDelay", "PRE-DELAY", " ms");
    addControl ("width", "WIDTH", " %");

    eqToggle.setButtonText ("Equalizer");
    eqToggle.setColour (juce::ToggleButton::tickColourId, tints[0]);
    addAndMakeVisible (eqToggle);
    attachButton (eqToggle, "eqOn");
    compToggle.setButtonText ("Compressor");
    compToggle.setColour (juce::ToggleButton::tickColourId, tints[1]);
    addAndMakeVisible (compToggle);
    attachButton (compToggle, "compOn");
    reverbToggle.setButtonText ("Reverb");
    reverbToggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    addAndMakeVisible (reverbToggle);
    attachButton (reverbToggle, "reverbOn");

    addControl ("bOffset", "B OFFSET", " ms");
    knob (20).slider.setNumDecimalPlacesToDisplay (3);
    knob (20).slider.setTooltip ("Relative timing: positive delays B, negative delays A. Fractional delay; double-click for zero.");

    backToMixButton.onClick = [this] {
        alignView = ! alignView;
        page = 0;
        colourTabs();
        resized();
        timerCallback();
        repaint();
    };
    addAndMakeVisible (backToMixButton);
    autoAlignButton.setTooltip ("Compare the selected IR files and apply relative timing and B polarity. Does not listen to the live input.");
    autoAlignButton.onClick = [this] { processor.requestAlignment(); };
    addAndMakeVisible (autoAlignButton);
    resetAlignButton.onClick = [this] {
        processor.setParam ("bOffset", 0.0f);
        processor.setParam ("invertB", 0.0f);
    };
    addAndMakeVisible (resetAlignButton);

    timingToggle.setTooltip ("Compare timing correction on/off. B polarity is controlled separately.");
    addAndMakeVisible (timingToggle);
    attachButton (timingToggle, "alignOn");
    addAndMakeVisible (invertToggle);
    attachButton (invertToggle, "invertB");

    alignStatusLabel.setFont (ui (12.5f, "Semibold", 0.04f));
    addAndMakeVisible (alignStatusLabel);

    addControl ("drive", "DRIVE", " dB");
    addControl ("preampTone", "TONE", " dB");
    addControl ("preampMix", "BLEND", " %");
    addControl ("preampOutput", "OUTPUT", " dB");
    addControl ("compMix", "BLEND", " %");
    addControl ("doubleAmount", "AMOUNT", " %");
    addControl ("doubleTiming", "TIMING", " ms");
    addControl ("doubleDetune", "DETUNE", " ct");
    addControl ("doubleWidth", "WIDTH", " %");
    knob (21).slider.setTooltip ("Drive adds warmth and rounds peaks. Start at 6 dB for gentle colour or 12 dB for a denser sound.");
    knob (23).slider.setTooltip ("Blend mixes the dry signal with Drive and Tone. Output trims both paths.");
    knob (26).slider.setTooltip ("Amount mixes the two delayed voices. At 0% the other Doubler controls have no effect.");
    knob (29).slider.setTooltip ("Width affects only the stereo difference. It has no effect on a mono output or mono fold-down.");

    addAndMakeVisible (preampToggle);
    attachButton (preampToggle, "preampOn");
    addAndMakeVisible (doublerToggle);
    attachButton (doublerToggle, "doublerOn");
    for (auto* t : { &preampToggle, &compToggle, &doublerToggle })
    {
        t->getProperties().set ("pedal", true);
        t->setTooltip ("Enable / bypass this pedal");
    }
    preampToggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    doublerToggle.setColour (juce::ToggleButton::tickColourId, tints[0]);

    for (int i = 21; i <= 24; ++i) knob (i).slider.setColour (juce::Slider::rotarySliderFillColourId, tints[2]);
    knob (25).slider.setColour (juce::Slider::rotarySliderFillColourId, tints[1]);
    for (int i = 26; i <= 29; ++i) knob (i).slider.setColour (juce::Slider::rotarySliderFillColourId, tints[0]);

    addAndMakeVisible (eqDisplay);

    eqPresetBox.setName ("EQ presets");
    eqPresetBox.setTextWhenNothingSelected ("Custom EQ");
    for (int i = 0; i < AcousticEQ::numCurves; ++i)
        eqPresetBox.addItem (AcousticEQ::curves[i].name, i + 1);
    eqPresetBox.setTooltip ("Choose a guitar EQ curve. Only the equalizer changes.");
    eqPresetBox.onChange = [this] {
        if (eqPresetBox.getSelectedId() <= 0)
            return;
        AcousticEQ::apply (processor, eqPresetBox.getSelectedId() - 1);
        shownEqPreset = -2;
        timerCallback();
    };
    addAndMakeVisible (eqPresetBox);
    eqPrevButton.setName ("Previous EQ preset");
    eqPrevButton.setTooltip ("Previous EQ preset");
    eqPrevButton.onClick = [this] { stepEqPreset (false); };
    addAndMakeVisible (eqPrevButton);
    eqNextButton.setName ("Next EQ preset");
    eqNextButton.setTooltip ("Next EQ preset");
    eqNextButton.onClick = [this] { stepEqPreset (true); };
    addAndMakeVisible (eqNextButton);

    for (int k = 0; k < 4; ++k)
    {
        auto& arrow = guitarArrows[(size_t) k];
        arrow.setButtonText ((k % 2) != 0 ? ">" : "<");
        arrow.setName (juce::String ((k % 2) != 0 ? "Next guitar " : "Previous guitar ") + (k < 2 ? "A" : "B"));
        arrow.onClick = [this, k] { stepGuitar (k); };
        addAndMakeVisible (arrow);
    }

    analogImage = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    sunsetImage = Assets::image (BinaryData::sunset_png, BinaryData::sunset_pngSize);
    if (auto xml = juce::XmlDocument::parse (Pelmarch::logo))
        logo = juce::Drawable::createFromSVG (*xml);
    feltImage = Assets::image (BinaryData::felt_png, BinaryData::felt_pngSize);

    for (int i : { 1, 2, 10, 11, 12, 13, 14, 21, 22, 23, 24, 25, 26, 27, 28, 29 })
    {
        auto& label = knob (i).label;
        label.setFont (ui (15.0f, "Bold", 0.0f));
        label.setColour (juce::Label::textColourId, ink);
        label.setText (lightLabel (i, knob (i).slider.getName()), juce::dontSendNotification);
        if (i >= 10)
            label.setInterceptsMouseClicks (false, false);
    }

    bandBox.addItemList ({ "Low cut", "Low shelf", "Mid 1", "Mid 2", "High shelf" }, 1);
    bandBox.setSelectedId (3, juce::dontSendNotification);
    bandBox.onChange = [this] { bandChosen(); };
    addAndMakeVisible (bandBox);
    eqDisplay.onBandSelected = [this] (int band) { bandSelected (band); };

    legacyCutToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFFA43439));
    addAndMakeVisible (legacyCutToggle);
    attachButton (legacyCutToggle, "notchOn");
    spectrumToggle.setToggleState (true, juce::dontSendNotification);
    spectrumToggle.setTooltip ("Post-EQ stereo spectrum. FFT runs only while this panel is visible.");
    addAndMakeVisible (spectrumToggle);

    addControl ("bassFreq", "LOW Hz", " Hz");
    addControl ("airFreq", "HIGH Hz", " Hz");
    addControl ("presenceFreq", "MID 2 Hz", " Hz");
    addControl ("presenceGain", "GAIN", " dB");
    addControl ("presenceQ", "Q", "");
    {
        const juce::uint32 lowCut = 0xFF435E75, shelf = 0xFF795679, mid1 = 0xFF386A5E, mid2 = 0xFF95600E, high = 0xFFB64E2D;
        const struct { int index; juce::uint32 colour; const char* text; } eq[] {
            { 4, lowCut, "FREQUENCY" }, { 5, shelf, "GAIN" }, { 6, mid1, "FREQUENCY" }, { 7, mid1, "GAIN" },
            { 8, mid1, "WIDTH  /  Q" }, { 9, high, "GAIN" }, { 30, shelf, "FREQUENCY" }, { 31, high, "FREQUENCY" },
            { 32, mid2, "FREQUENCY" }, { 33, mid2, "GAIN" }, { 34, mid2, "WIDTH  /  Q" } };
        for (auto& e : eq)
        {
            knob (e.index).slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (e.colour));
            knob (e.index).label.setColour (juce::Label::textColourId, juce::Colour (e.colour));
            knob (e.index).label.setText (e.text, juce::dontSendNotification);
        }
    }

    addControl ("pos1", "POSITION", "");
    addControl ("dist1", "DISTANCE", " cm");
    addControl ("level1", "LEVEL", " dB");
    addControl ("pan1", "PAN", "");
    addControl ("pos2", "POSITION", "");
    addControl ("dist2", "DISTANCE", " cm");
    addControl ("level2", "LEVEL", " dB");
    addControl ("pan2", "PAN", "");
    for (int i : { 35, 39 })
        knob (i).slider.setTooltip ("Bridge (-100) through body (0) to neck (+100). Drag the microphone on the guitar.");
    addControl ("studioWidth", "WIDTH", " %");
    addControl ("early", "ROOM", " %");
    knob (44).slider.setTooltip ("Blend room reflections with the microphones. At 0% only the direct sound remains. M7 is separate.");

    setSize (1040, 694);
    page = 0;
    colourTabs();
    resized();
    timerCallback();
    repaint();
    startTimerHz (30);
    timerCallback();
}

BrakmoorEditor::~BrakmoorEditor()
{
    stopTimer();
    capture.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
void BrakmoorEditor::addControl (const char* id, const char* label, const char* suffix)
{
    const int n = (int) controls.size();
    auto control = std::make_unique<Control>();
    auto& slider = control->slider;
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 95, 20);
    slider.setTextValueSuffix (suffix);
    slider.setName (label);

    if (auto* parameter = processor.parameters.getParameter (id))
    {
        slider.setTooltip (parameter->getName (100) + ". Double-click to reset; click the value to type.");
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    slider.setMouseDragSensitivity (180);
    slider.setScrollWheelEnabled (false);
    slider.setColour (juce::Slider::rotarySliderFillColourId,
                      (n >= 15 && n <= 19) || (n >= 39 && n <= 42) ? tints[2] : accent);

    auto& text = control->label;
    text.setText (label, juce::dontSendNotification);
    text.setFont (ui (12.5f, "Semibold", 0.04f));
    text.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (slider);
    addAndMakeVisible (text);

    if (n == 1 || n == 2)
        slider.getProperties().set ("panelRadius", 28);
    if (n == 1 || n == 2 || (n >= 10 && n <= 14) || (n >= 21 && n <= 29))
    {
        slider.getProperties().set ("light", true);
        slider.setColour (juce::Slider::textBoxTextColourId, n <= 2 ? background : ink);
    }

    control->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, id, slider);
    controls.push_back (std::move (control));
}

bool BrakmoorEditor::on (const char* id) const { return raw (id) > 0.5f; }

float BrakmoorEditor::raw (const char* id) const
{
    if (auto* value = processor.parameters.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

juce::String BrakmoorEditor::currentPresetId() const { return processor.getPresetId(); }

void BrakmoorEditor::colourTabs()
{
    for (int k = 0; k < 4; ++k)
        pageTabs[(size_t) k].setColour (juce::TextButton::buttonColourId, k == page ? selectedFill : panel);
}

void BrakmoorEditor::selectPage (int newPage)
{
    page = juce::jlimit (0, 3, newPage);
    colourTabs();
    resized();
    timerCallback();
    repaint();
}

//==============================================================================
// Actions.

void BrakmoorEditor::guitarChosen (int slot)
{
    auto& box = slot == 0 ? guitarBoxA : guitarBoxB;
    const int id = box.getSelectedId();
    if (id < 1)
        return;
    processor.setParam (slot == 0 ? "extraIR" : "extraIRB", (float) (id - 1));
    processor.setParam (slot == 0 ? "custom" : "customB", 0.0f);
}

void BrakmoorEditor::stepGuitar (int arrow)
{
    auto& box = arrow < 2 ? guitarBoxA : guitarBoxB;
    const bool forward = (arrow % 2) != 0;
    const int n = box.getNumItems();
    const int i = box.getSelectedItemIndex();
    int next;
    if (i < 0)
        next = forward ? 0 : n - 1;
    else
        next = forward ? (n + i + 1) % n : (n + i - 1) % n;
    box.setSelectedItemIndex (next, juce::sendNotificationAsync);
}

void BrakmoorEditor::microphoneToggled (int mic)
{
    const bool a = mic1Toggle.getToggleState(), b = mic2Toggle.getToggleState();
    const int t = processor.typedParameters().technique.index();
    const float pan = t == 0 ? 65.0f : StereoRig::setups[t].pan2;
    processor.setParam ("pan1", a && b ? -pan : 0.0f);
    processor.setParam ("pan2", a && b ? pan : 0.0f);
    auto& toggle = mic == 1 ? mic1Toggle : mic2Toggle;
    processor.setParam (mic == 1 ? "mic1On" : "mic2On", toggle.getToggleState() ? 1.0f : 0.0f);
    timerCallback();
    repaint();
}

void BrakmoorEditor::applyStereoPair()
{
    processor.applyTechnique (0);
    const int s = processor.typedParameters().space.index();
    const std::pair<const char*, float> values[] {
        { "mic", (float) spacePairs[s][0] }, { "mic2", (float) spacePairs[s][1] }, { "pos1", -36.0f }, { "pos2", 85.0f },
        { "dist1", 30.0f }, { "dist2", 45.0f }, { "level1", -4.0f }, { "level2", -5.0f }, { "pan1", -65.0f },
        { "pan2", 65.0f }, { "micAlign", 1.0f }, { "micFlip", 0.0f }, { "studioWidth", 100.0f }, { "early", 22.0f },
        { "mic1On", 1.0f }, { "mic2On", 1.0f } };
    for (auto& [id, value] : values)
        processor.setParam (id, value);
    timerCallback();
}

void BrakmoorEditor::bandChosen()
{
    const int i = bandBox.getSelectedItemIndex();
    if (i < 0 || i > 4)
        return;
    eqDisplay.endDrag();
    eqDisplay.selectedBand = bandOfBoxIndex[i];
    if (eqDisplay.onBandSelected)
        eqDisplay.onBandSelected (bandOfBoxIndex[i]);
    eqDisplay.repaint();
}

void BrakmoorEditor::bandSelected (int band)
{
    if (band < 0 || band > 4)
        return;
    currentBand = band;
    bandBox.setSelectedId (boxIdOfBand[band], juce::dontSendNotification);
    resized();
    repaint();
}

void BrakmoorEditor::stepEqPreset (bool forward)
{
    const int m = AcousticEQ::match (processor);
    AcousticEQ::apply (processor, forward ? AcousticEQ::next (m) : AcousticEQ::previous (m));
    shownEqPreset = -2;
    timerCallback();
}

//==============================================================================
// Menu, file choosers and the preset browser.

void BrakmoorEditor::showMenu()
{
    const bool custom = on ("custom"), customB = on ("customB");
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader ("PRESETS");
    menu.addItem (1, "Load preset...");
    menu.addItem (2, "Save preset as...");
    menu.addSeparator();
    menu.addSectionHeader ("YOUR IMPULSES");
    menu.addItem (3, "Import WAV into A...");
    menu.addItem (4, "Import WAV into B...");
    menu.addItem (5, "Use imported IR A", processor.hasCustomIR (0), custom);
    menu.addItem (6, "Use imported IR B", processor.hasCustomIR (1), customB);
    {
        juce::PopupMenu captureMenu;
        captureMenu.addItem (9, "Into guitar A", ! isCapturing());
        captureMenu.addItem (10, "Into guitar B", ! isCapturing());
        menu.addSubMenu ("Capture IR from recording...", captureMenu);
    }
    if (shownDual && (custom || customB))
        menu.addItem (7, "Imported IR alignment...");
    if (shownDual && ! custom && ! customB)
        menu.addItem (8, "Automatic guitar alignment", true, on ("autoPair"));
    menu.addSeparator();
    menu.addSectionHeader ("WINDOW SIZE");
    const int current = (int) std::nearbyint (getTransform().mat00 * 100.0f);
    for (int size : { 100, 110, 125 })
        menu.addItem (size, juce::String (size) + "%", true, current == size);

    juce::Component::SafePointer<BrakmoorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&moreButton).withMinimumWidth (260),
                        [safe] (int result) {
                            if (safe != nullptr)
                                safe->menuResult (result);
                        });
}

void BrakmoorEditor::menuResult (int r)
{
    if (r == 100 || r == 110 || r == 125)
        setScaleFactor ((float) r / 100.0f);
    else if (r >= 1 && r <= 4)
        chooseFile (r == 1 ? 2 : r == 2 ? 3 : r == 3 ? 0 : 1);
    else if (r == 9 || r == 10)
        chooseFile (r == 9 ? 4 : 5);
    else if (r == 5 || r == 6)
    {
        const char* id = r == 5 ? "custom" : "customB";
        processor.setParam (id, on (id) ? 0.0f : 1.0f);
    }
    else if (r == 7)
    {
        alignView = true;
        selectPage (0);
    }
    else if (r == 8)
    {
        const bool wasOn = on ("autoPair");
        processor.setParam ("autoPair", wasOn ? 0.0f : 1.0f);
        if (wasOn)
        {
            processor.setParam ("bOffset", 0.0f);
            processor.setParam ("invertB", 0.0f);
        }
    }
}

void BrakmoorEditor::chooseFile (int mode)
{
    const bool preset = mode == 2 || mode == 3;
    const bool take = mode == 4 || mode == 5;
    const auto initial = mode == 3
        ? juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("pelmarch preset.brakmoor")
        : juce::File();
    const juce::String title = mode == 2 ? "Load pelmarch preset"
                             : mode == 3 ? "Save pelmarch preset"
                             : take      ? "Capture from a take: pickup left, microphone right"
                                         : "Import impulse response";
    chooser = std::make_unique<juce::FileChooser> (title, initial, preset ? "*.brakmoor" : take ? "*.wav;*.aif;*.aiff" : "*.wav",
                                                   true, false, nullptr);

    const int chooserFlags = mode == 3 ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<BrakmoorEditor> safe (this);
    chooser->launchAsync (chooserFlags, [safe, mode] (const juce::FileChooser& fc) {
        if (safe != nullptr)
            safe->chooserResult (mode, fc.getResult());
    });
}

void BrakmoorEditor::chooserResult (int mode, const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::String error;
    bool ok = false;
    switch (mode)
    {
        case 0: ok = processor.importIR (file, error, 0); break;
        case 1: ok = processor.importIR (file, error, 1); break;
        case 2: ok = processor.loadPreset (file, error); break;
        case 3: ok = processor.savePreset (file, error); break;
        case 4:
        case 5:
        {
            if (isCapturing())
                return;
            // The estimate takes seconds on a long take: it runs off the message thread.
            juce::Component::SafePointer<BrakmoorEditor> safe (this);
            const int slot = mode - 4;
            const auto name = file.getFileNameWithoutExtension();
            capture = std::make_unique<CaptureJob> (file, [safe, slot, name] (bool done, const juce::MemoryBlock& wav, const juce::String& message) {
                if (safe != nullptr)
                    safe->captureFinished (slot, name, done, wav, message);
            });
            return;
        }
        default: return;
    }
    if (! ok)
        showError (error);
    else if (mode >= 2)
        presetBox.setSelectedId (0, juce::dontSendNotification);
}

void BrakmoorEditor::captureFinished (int slot, const juce::String& takeName, bool ok, const juce::MemoryBlock& wav,
                                      const juce::String& message)
{
    capture.reset();
    if (! ok)
    {
        showError (message);
        return;
    }
    // importIR takes a file, and its name becomes the slot's status text.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Corvantis capture");
    const auto file = folder.getChildFile (takeName + " body.wav");
    juce::String error;
    if (! folder.createDirectory() || ! file.replaceWithData (wav.getData(), wav.getSize()))
        error = "Could not write the captured impulse.";
    else
        processor.importIR (file, error, slot);
    file.deleteFile();
    if (error.isNotEmpty())
        showError (error);
    else
        timerCallback();
}

bool BrakmoorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return page == 0 && files.size() == 1 && juce::File (files[0]).hasFileExtension ("wav");
}

int BrakmoorEditor::dropSlot (int x, int y) const
{
    if (page != 0 || x < 0 || x >= 800 || y < 96 || y >= 625)
        return -1;
    return shownDual && y >= 357 ? 1 : 0;
}

void BrakmoorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    const int slot = dropSlot (x, y);
    if (slot >= 0 && isInterestedInFileDrag (files))
        chooserResult (slot, juce::File (files[0]));
}

void BrakmoorEditor::showError (const juce::String& message)
{
    lastError = message;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "pelmarch.", message, {}, nullptr, nullptr);
}

void BrakmoorEditor::rebuildPresets()
{
    presetBox.clear (juce::dontSendNotification);
    presetIds.clear();
    const auto factory = BrakmoorProcessor::factoryPresets();

    if (! favouritesOnly)
        for (auto& name : factory)
        {
            if (! presetIds.empty() && presetIds.size() % 8 == 0)
                presetBox.addSeparator();
            const auto key = "factory:" + name;
            presetIds.push_back (key);
            presetBox.addItem (favourites.contains (key) ? starPrefix + name : name, (int) presetIds.size());
        }

    for (auto& entry : favourites.entries)
    {
        if (entry.id.startsWith ("factory:"))
            if (! favouritesOnly || ! factory.contains (entry.id.substring (8)))
                continue;
        presetIds.push_back (entry.id);
        presetBox.addItem (starPrefix + entry.name, (int) presetIds.size());
    }

    filterButton.setButtonText (favouritesOnly ? "Favourites" : "All");
    presetBox.setTextWhenNothingSelected (favouritesOnly ? "No favourites yet" : "Select preset");
    prevPresetButton.setEnabled (! presetIds.empty());
    nextPresetButton.setEnabled (! presetIds.empty());
    lastPresetText = processor.getPresetName();
    presetBox.setText (lastPresetText, juce::dontSendNotification);
}

void BrakmoorEditor::selectPreset (int index)
{
    if (index < 0 || index >= (int) presetIds.size())
        return;
    const auto key = presetIds[(size_t) index];
    if (key.startsWith ("factory:"))
    {
        const int p = BrakmoorProcessor::factoryPresets().indexOf (key.substring (8));
        if (p >= 0)
            processor.setCurrentProgram (p);
    }
    else
        for (auto& entry : favourites.entries)
            if (entry.id == key)
            {
                processor.setStateInformation (entry.state.getData(), (int) entry.state.getSize());
                break;
            }
    timerCallback();
}

void BrakmoorEditor::stepPreset (int delta)
{
    if (presetIds.empty())
        return;
    const auto current = currentPresetId();
    int p = -1;
    for (size_t i = 0; i < presetIds.size(); ++i)
        if (presetIds[i] == current)
        {
            p = (int) i;
            break;
        }
    if (p < 0)
        p = delta > 0 ? -1 : 0;
    const int n = (int) presetIds.size();
    selectPreset (((p + delta) % n + n) % n);
}

void BrakmoorEditor::toggleFavourite()
{
    BrakmoorFavourites::Entry entry;
    entry.id = currentPresetId();
    entry.name = processor.getPresetName();
    if (processor.isModified() && entry.name.endsWith (" *"))
        entry.name = entry.name.dropLastCharacters (2);
    if (! entry.id.startsWith ("factory:"))
        processor.getStateInformation (entry.state);

    juce::String error;
    if (! favourites.toggle (entry, error))
        showError (error);
    rebuildPresets();
    timerCallback();
}

//==============================================================================
void BrakmoorEditor::timerCallback()
{
    processor.applyAlignmentResult();

    const bool custom = on ("custom"), customB = on ("customB");
    if (alignView && ! custom && ! customB)
    {
        alignView = false;
        resized();
        repaint();
    }

    const bool d = on ("dual");
    if (d != shownDual)
    {
        shownDual = d;
        alignView = false;
        resized();
        repaint();
    }

    const int outputs = processor.getTotalNumOutputChannels();
    if (page == 3)
    {
        const int t = processor.typedParameters().technique.index();
        if (t != shownTechnique)
        {
            shownTechnique = t;
            techniqueBox.setSelectedId (t + 1, juce::dontSendNotification);
            repaint();
        }
        const int s = processor.typedParameters().space.index();
        if (s != shownSpace)
        {
            shownSpace = s;
            roomBox.setSelectedId (s + 1, juce::dontSendNotification);
        }
        const bool a = on ("mic1On"), b = on ("mic2On");
        mic1Toggle.setToggleState (a, juce::dontSendNotification);
        mic2Toggle.setToggleState (b, juce::dontSendNotification);
        const bool x = ! (a && b && t == 4);
        const bool stereo = outputs == 2;
        for (auto* c : std::initializer_list<juce::Component*> { &micBox, &knob (35).slider, &knob (36).slider, &knob (37).slider })
            c->setEnabled (a);
        for (auto* c : std::initializer_list<juce::Component*> { &mic2Box, &flipToggle, &knob (39).slider, &knob (40).slider, &knob (41).slider })
            c->setEnabled (b);
        alignToggle.setEnabled (a && b);
        knob (38).slider.setEnabled (a && stereo && x);
        knob (42).slider.setEnabled (b && stereo && x);
        knob (43).slider.setEnabled ((a || b) && stereo);
        knob (44).slider.setEnabled (a || b);
        roomBox.setEnabled (a || b);

        scene.refresh();
        if (tickCount % 5 == 0)
            repaint (18, 565, 1004, 26);
    }

    eqDisplay.analyse (page == 2 && spectrumToggle.getToggleState() && isShowing());

    if (page == 2)
    {
        eqDisplay.refresh();
        legacyCutToggle.setVisible (legacyCutToggle.getToggleState());
        const int m = AcousticEQ::match (processor);
        if (m != shownEqPreset)
        {
            eqPresetBox.setSelectedId (m + 1, juce::dontSendNotification);
            shownEqPreset = m;
        }
    }

    autoAlignButton.setEnabled (processor.getAlignState() != 1);
    alignStatusLabel.setText (processor.getAlignmentStatus(), juce::dontSendNotification);

    for (int slot = 0; slot < 2; ++slot)
    {
        const bool isCustom = slot == 0 ? custom : customB;
        const int i = juce::jlimit (0, 11, (int) raw (slot == 0 ? "extraIR" : "extraIRB"));
        const int key = isCustom ? -1 : i + 3;
        auto& sheetKey = slot == 0 ? guitarKeyA : guitarKeyB;
        if ((page == 0 || page == 3) && key != sheetKey)
        {
            auto& sheet = slot == 0 ? guitarSheetA : guitarSheetB;
            sheet = Boutique::guitar (key);
            sheetKey = key;
            if (slot == 0)
            {
                scene.guitarImage = sheet;
                scene.guitarMirrored = isMirrored (key);
                scene.repaint();
            }
            repaint();
        }
        auto& shown = slot == 0 ? shownGuitarA : shownGuitarB;
        if (key != shown)
        {
            shown = key;
            auto& box = slot == 0 ? guitarBoxA : guitarBoxB;
            if (isCustom)
                box.setText ("Imported impulse", juce::dontSendNotification);
            else
                box.setSelectedId (i + 1, juce::dontSendNotification);
        }
    }

    const int n = tickCount;
    tickCount = n + 1;
    if (n >= 29)
    {
        tickCount = 0;
        if (favourites.reload())
            rebuildPresets();
    }

    const bool starred = favourites.contains (currentPresetId());
    favouriteButton.setButtonText (starred ? filledStar : emptyStar);
    favouriteButton.setColour (juce::TextButton::textColourOffId, starred ? tints[2] : ink);

    const auto name = processor.getPresetName();
    if (name != lastPresetText)
    {
        if (presetBox.getSelectedId() == 0 || presetBox.getText() == lastPresetText)
        {
            lastPresetText = name;
            presetBox.setText (name, juce::dontSendNotification);
        }
    }

    const float gr = processor.gainReduction.load();
    grLabel.setText (juce::String (gr, 1) + " dB", juce::dontSendNotification);

    const float peak = processor.outputPeak.load();
    outputHold = juce::jmax (outputHold * 0.86f, peak);
    if (peak > 1.0f)
    {
        clipHold = 30;
        clipLabel.setText ("CLIP", juce::dontSendNotification);
    }
    else
    {
        const int h = clipHold;
        clipLabel.setText (h >= 2 ? "CLIP" : "", juce::dontSendNotification);
        clipHold = juce::jmax (h, 1) - 1;
    }

    auto dim = [this] (int first, int last, bool isOn, bool labels) {
        for (int i = first; i <= last; ++i)
        {
            knob (i).slider.setAlpha (isOn ? 1.0f : 0.96f);
            if (labels)
                knob (i).label.setAlpha (isOn ? 1.0f : 0.85f);
        }
    };
    dim (4, 9, on ("eqOn"), true);
    dim (15, 19, on ("reverbOn"), true);
    dim (21, 24, on ("preampOn"), false);
    dim (26, 29, on ("doublerOn"), false);

    if (page == 1)
    {
        auto& width = knob (29);
        const juce::String widthText = outputs == 1 ? "Mono" : "Width";
        if (width.label.getText() != widthText)
            width.label.setText (widthText, juce::dontSendNotification);
        width.slider.setEnabled (outputs != 1);

        for (int i = 10; i < numKnobs; ++i)
        {
            if (i == 15)
                i = 21;
            auto& c = knob (i);
            if (! c.slider.isVisible())
                continue;
            const bool h = c.slider.isMouseOverOrDragging (true) || c.slider.hasKeyboardFocus (true);
            if (h == c.label.isVisible())
            {
                c.label.setVisible (! h);
                c.slider.setColour (juce::Slider::textBoxTextColourId, h ? ink : juce::Colours::transparentBlack);
            }
        }
    }

    inputHold = juce::jmax (inputHold * 0.86f, processor.inputPeak.load());
    repaint (150, 644, 740, 18);

    if (page == 1)
    {
        if (gr != grShown || std::isnan (gr) || std::isnan (grShown))
        {
            const float s = grShown + (gr - grShown) * (gr > grShown ? 0.65f : 0.28f);
            grShown = std::abs (gr - s) < 0.015f ? gr : s;
            repaint (434, 410, 174, 62);
        }
    }
}

//==============================================================================
void BrakmoorEditor::resized()
{
    prevPresetButton.setBounds (294, 9, 32, 32);
    presetBox.setBounds (332, 9, 300, 32);
    nextPresetButton.setBounds (636, 9, 32, 32);
    favouriteButton.setBounds (678, 9, 34, 32);
    filterButton.setBounds (720, 9, 90, 32);
    bypassToggle.setBounds (843, 10, 108, 30);
    moreButton.setBounds (970, 9, 50, 32);
    clipLabel.setBounds (490, 645, 60, 24);
    pageTabs[0].setBounds (260, 54, 120, 37);
    pageTabs[1].setBounds (520, 54, 120, 37);
    pageTabs[2].setBounds (650, 54, 120, 37);
    pageTabs[3].setBounds (390, 54, 120, 37);

    const bool effects = page == 2;
    eqDisplay.setBounds (31, 145, 662, 309);
    bandBox.setBounds (40, 505, 179, 34);
    eqPrevButton.setBounds (185, 110, 30, 30);
    eqPresetBox.setBounds (216, 110, 185, 30);
    eqNextButton.setBounds (402, 110, 30, 30);
    legacyCutToggle.setBounds (440, 111, 120, 28);
    spectrumToggle.setBounds (566, 111, 128, 28);
    for (auto* c : std::initializer_list<juce::Component*> { &eqDisplay, &bandBox, &eqPrevButton, &eqPresetBox, &eqNextButton, &spectrumToggle })
        c->setVisible (effects);
    legacyCutToggle.setVisible (effects && legacyCutToggle.getToggleState());

    for (auto& c : controls)
    {
        c->slider.setVisible (false);
        c->label.setVisible (false);
    }
    auto show = [this] (int index, juce::Rectangle<int> label, juce::Rectangle<int> slider) {
        auto& c = knob (index);
        c.label.setBounds (label);
        c.slider.setBounds (slider);
        c.label.setVisible (true);
        c.slider.setVisible (true);
    };

    show (0, { 82, 640, 66, 32 }, { 12, 627, 70, 66 });
    show (3, { 894, 640, 66, 32 }, { 961, 627, 70, 66 });
    for (int i : { 0, 3 })
    {
        knob (i).label.setFont (ui (13.0f, "Bold", 0.07f));
        knob (i).label.setColour (juce::Label::textColourId, ink);
    }

    const bool guitar = page == 0, D = shownDual;
    const int gx = D ? 472 : 277;
    const int yA = D ? 278 : 454, yB = D ? 534 : 454;
    guitarBoxA.setBounds (gx, yA, 242, 31);
    guitarArrows[0].setBounds (gx - 34, yA, 32, 31);
    guitarArrows[1].setBounds (gx + 242, yA, 32, 31);
    guitarBoxB.setBounds (gx, yB, 242, 31);
    guitarArrows[2].setBounds (gx - 34, yB, 32, 31);
    guitarArrows[3].setBounds (gx + 242, yB, 32, 31);
    for (auto* c : std::initializer_list<juce::Component*> { &guitarBoxA, &guitarArrows[0], &guitarArrows[1] })
        c->setVisible (guitar);
    for (auto* c : std::initializer_list<juce::Component*> { &guitarBoxB, &guitarArrows[2], &guitarArrows[3] })
        c->setVisible (guitar && D);

    singleButton.setBounds (20, 58, 93, 32);
    dualButton.setBounds (116, 58, 86, 32);
    singleButton.setVisible (guitar);
    dualButton.setVisible (guitar);
    singleButton.setColour (juce::TextButton::buttonColourId, D ? panel : selectedFill);
    dualButton.setColour (juce::TextButton::buttonColourId, D ? selectedFill : panel);

    guitarBypassToggle.setBounds (877, 475, 104, 76);
    guitarBypassToggle.setVisible (guitar && ! alignView);

    const bool studio = page == 3;
    scene.setBounds (18, 103, 1004, 273);
    mic1Toggle.setBounds (30, 401, 89, 32);
    micBox.setBounds (122, 402, 241, 30);
    mic2Box.setBounds (768, 402, 241, 30);
    mic2Toggle.setBounds (676, 401, 92, 32);
    techniqueBox.setBounds (18, 58, 212, 32);
    stereoPairButton.setBounds (864, 58, 152, 32);
    roomBox.setBounds (474, 401, 165, 32);
    alignToggle.setBounds (412, 565, 106, 29);
    flipToggle.setBounds (531, 565, 106, 29);
    for (auto* c : std::initializer_list<juce::Component*> { &scene, &mic1Toggle, &micBox, &mic2Box, &mic2Toggle, &techniqueBox,
                                                             &stereoPairButton, &roomBox, &alignToggle, &flipToggle })
        c->setVisible (studio);

    const bool alignShown = guitar && D && alignView;
    backToMixButton.setBounds (850, 525, 130, 35);
    backToMixButton.setButtonText ("Back to mix");
    autoAlignButton.setBounds (831, 326, 100, 30);
    resetAlignButton.setBounds (936, 326, 65, 30);
    timingToggle.setBounds (845, 367, 130, 30);
    invertToggle.setBounds (845, 402, 130, 30);
    alignStatusLabel.setBounds (832, 437, 170, 86);
    for (auto* c : std::initializer_list<juce::Component*> { &backToMixButton, &autoAlignButton, &resetAlignButton, &timingToggle,
                                                             &invertToggle, &alignStatusLabel })
        c->setVisible (alignShown);

    eqToggle.setVisible (effects);
    reverbToggle.setVisible (effects);
    reverbBox.setVisible (effects);
    const bool pedals = page == 1;
    for (auto* c : std::initializer_list<juce::Component*> { &compToggle, &preampToggle, &doublerToggle, &grLabel })
        c->setVisible (pedals);

    if (guitar && D && alignView)
        show (20, { 851, 190, 130, 18 }, { 851, 208, 130, 106 });
    else if (guitar && D)
    {
        show (1, { 850, 129, 130, 18 }, { 850, 147, 130, 99 });
        show (2, { 850, 261, 130, 18 }, { 850, 279, 130, 99 });
    }
    else if (guitar)
        show (2, { 850, 144, 130, 18 }, { 850, 162, 130, 99 });
    else if (pedals)
        placePedals();
    else if (studio)
    {
        for (int i = 0; i < 4; ++i)
        {
            show (35 + i, { 29 + 84 * i, 450, 84, 18 }, { 29 + 84 * i, 468, 84, 86 });
            show (39 + i, { 675 + 84 * i, 450, 84, 18 }, { 675 + 84 * i, 468, 84, 86 });
        }
        show (43, { 405, 448, 108, 18 }, { 405, 466, 108, 90 });
        show (44, { 527, 448, 108, 18 }, { 527, 466, 108, 90 });
    }

    grLabel.setBounds (554, 449, 54, 16);

    if (effects)
    {
        eqToggle.setBounds (36, 111, 140, 28);
        reverbToggle.setBounds (734, 111, 136, 28);
        const int b = currentBand, n = bandKnobCount (b);
        for (int i = 0; i < n; ++i)
        {
            const int x = (430 + 860 * i) / (2 * n) + 191;
            show (bandControls[b][i], { x, 467, 128, 18 }, { x, 485, 128, 110 });
        }
        reverbBox.setBounds (733, 159, 274, 34);
        const std::pair<int, juce::Point<int>> reverbKnobs[] { { 15, { 799, 206 } }, { 16, { 738, 342 } }, { 17, { 874, 342 } },
                                                               { 18, { 738, 469 } }, { 19, { 874, 469 } } };
        for (auto& [index, at] : reverbKnobs)
            show (index, { at.x, at.y, 126, 18 }, { at.x, at.y + 18, 126, 104 });
    }
}

void BrakmoorEditor::placePedals()
{
    for (int p = 0; p < 3; ++p)
    {
        const bool compressor = p == 1;
        const int count = compressor ? 6 : 4, perRow = compressor ? 3 : 2;
        for (int k = 0; k < count; ++k)
        {
            const int c = k % perRow;
            const float ax = ArtLayout::knobColumns[(size_t) p][(size_t) c];
            const float ay = ArtLayout::knobRows[(size_t) p][k < perRow ? 0 : 1];
            const int x = artX (ax) - 45, y = artY (ay);
            auto& control = knob (pedalKnobs[p][k]);
            control.slider.setBounds (x, y - 39, 90, 98);
            control.label.setBounds (x, y + 39, 90, 20);
            control.slider.setVisible (true);
            control.label.setVisible (true);
            control.slider.getProperties().set ("panelRadius", compressor ? 25 : 28);
            control.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
        }
        auto& toggle = p == 0 ? preampToggle : p == 1 ? compToggle : doublerToggle;
        toggle.setBounds (artX ((float) leds[p]) - 82, 495, 104, 76);
    }
}

//==============================================================================
void BrakmoorEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);

    if (page == 0 || page == 1)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 96, 1040, 529);
        EditorArtwork::artwork (g, feltImage);
        g.setColour (juce::Colour (0x152D1A0Bu));
        g.fillRect (0, 96, 1040, 529);
        juce::ColourGradient shade (juce::Colour (0x650E0905u), 0.0f, 96.0f, juce::Colour (0x480E0905u), 0.0f, 625.0f, false);
        shade.addColour (0.045, juce::Colours::transparentBlack);
        shade.addColour (0.94, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillRect (0, 96, 1040, 529);
    }

    g.setColour (background);
    g.fillRect (0, 0, 1040, 96);
    g.setColour (line);
    g.fillRect (20, 50, 1000, 1);
    g.fillRect (20, 95, 1000, 1);
    g.fillRect (20, 625, 1000, 1);
    if (logo != nullptr)
        logo->drawWithin (g, { 20.0f, 5.0f, 146.0f, 28.0f }, juce::RectanglePlacement::centred, 1.0f);

    {
        const juce::String tagline ("acoustic guitar studio");
        juce::Font font ("Verdana", "Regular", 10.0f);
        const float k = juce::jlimit (0.0f, 0.158f, (143.0f - font.getStringWidthFloat (tagline))
                                                        / ((float) tagline.length() * font.getHeight()));
        font.setExtraKerningFactor (k);
        g.setFont (font);
        g.setColour (ink);
        g.drawFittedText (tagline, 20, 31, 146, 14, juce::Justification::centred, 1, 0.7f);
    }

    g.setColour (accent);
    for (int i = 0; i <= 8; ++i)
    {
        const float t = (float) i * 0.125f;
        juce::Path wave;
        wave.startNewSubPath (180, 25);
        wave.cubicTo (201, 25, 201, 9 + 30 * t, 217, 9 + 30 * t);
        wave.cubicTo (237, 9 + 30 * t, 245, 30 - 10 * t, 261, 30 - 10 * t);
        wave.quadraticTo (270, 30 - 10 * t, 279, 25);
        g.strokePath (wave, juce::PathStrokeType (0.75f));
    }

    g.setColour (panel);
    g.fillRoundedRectangle (289, 7, 425, 36, 9);
    g.setColour (line);
    g.fillRect (674, 14, 1, 22);
    g.fillRect (819, 14, 1, 22);

    switch (page)
    {
        case 0: paintGuitarPage (g); break;
        case 1: paintPedalsPage (g); break;
        case 2: paintEffectsPage (g); break;
        default: paintStudioPage (g); break;
    }

    EditorArtwork::meter (g, 155, inputHold);
    EditorArtwork::meter (g, 565, outputHold);
}

void BrakmoorEditor::paintGuitarPage (juce::Graphics& g)
{
    for (int slot = 0; slot < (shownDual ? 2 : 1); ++slot)
    {
        const float Y = slot == 1 ? 357.0f : (shownDual ? 101.0f : 196.0f);
        const auto& image = slot == 0 ? guitarSheetA : guitarSheetB;
        const int key = slot == 0 ? guitarKeyA : guitarKeyB;
        const bool mirrored = isMirrored (key);
        if (image.isValid())
        {
            if (g.clipRegionIntersects (juce::Rectangle<float> (26, Y, 770, 248).toNearestInt()))
            {
                juce::Graphics::ScopedSaveState state (g);
                if (mirrored)
                    g.addTransform (juce::AffineTransform::scale (1.0f, -1.0f).translated (0.0f, 2 * Y + 238));
                const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
                if (shadowKey[slot] != key || shadowScale[slot] != scale || ! guitarShadow[slot].isValid())
                {
                    guitarShadow[slot] = EditorArtwork::guitarShadow (image, mirrored, scale);
                    shadowKey[slot] = key;
                    shadowScale[slot] = scale;
                }
                g.drawImage (guitarShadow[slot], { 76.0f, (float) juce::roundToInt (Y), 652.0f, 238.0f });
                g.setColour (ink);
                g.drawImage (image, 75, juce::roundToInt (Y) + 14, 646, 210, 0, 0, image.getWidth(), image.getHeight(), false);
            }
        }
        else
        {
            g.setColour (background);
            g.setFont (ui (28.0f, "Semibold", 0.0f));
            g.drawText ("Custom IR", juce::Rectangle<float> (76, Y + 80, 300, 42), juce::Justification::centredLeft, false);
            g.setColour (juce::Colour (0xFFFFB28Au));
            g.setFont (ui (13.0f, "Semibold", 0.0f));
            g.drawText (processor.getStatus (slot), juce::Rectangle<float> (76, Y + 127, 310, 25), juce::Justification::centredLeft, true);
        }

        const juce::Rectangle<float> plate = shownDual ? juce::Rectangle<float> (399, slot == 0 ? 275.0f : 531.0f, 357, 37)
                                                       : juce::Rectangle<float> (232, 447, 332, 45);
        g.setColour (juce::Colour (0xB4151210u));
        g.fillRoundedRectangle (plate, plate.getHeight() / 2);
        g.setColour (background.withAlpha (0.24f));
        g.drawRoundedRectangle (plate, plate.getHeight() / 2, 1.0f);
        if (shownDual)
        {
            g.setColour (juce::Colour (0xFFFFB28Au));
            g.setFont (ui (15.0f, "Semibold", 0.0f));
            g.drawText (slot == 0 ? "A" : "B", juce::Rectangle<float> (412, Y + 178, 22, 29), juce::Justification::centred, false);
            g.drawVerticalLine (433, plate.getY() + 10, plate.getBottom() - 10);
        }
    }

    if (alignView && shownDual)
    {
        EditorArtwork::panel (g, { 819, 145, 194, 430 });
        g.setColour (accent);
        g.setFont (ui (14.0f, "Semibold", 0.0f));
        g.drawText ("IR ALIGNMENT", juce::Rectangle<float> (845, 158, 150, 22), juce::Justification::centredLeft, false);
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        EditorArtwork::enclosure (g, sunsetImage, 0, ArtLayout::spriteTargets[0]);
        EditorArtwork::footswitch (g, analogImage, 216, 915, 513);
        for (int i : { 1, 2 })
        {
            auto& s = knob (i).slider;
            if (! s.isVisible())
                continue;
            g.setColour (juce::Colour (0xFF302A23u));
            g.fillRoundedRectangle ((float) (s.getX() + s.getWidth() / 2 - 39), (float) (s.getBottom() - 21), 78, 22, 6);
        }
    }
}

void BrakmoorEditor::paintPedalsPage (juce::Graphics& g)
{
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (ArtLayout::jackClip());
        EditorArtwork::artwork (g, analogImage);
    }
    for (int s = 1; s <= 3; ++s)
        EditorArtwork::enclosure (g, sunsetImage, s, ArtLayout::spriteTargets[(size_t) s]);
    EditorArtwork::footswitch (g, analogImage, 216, 172, 533);
    EditorArtwork::footswitch (g, analogImage, 562, 518, 533);
    EditorArtwork::footswitch (g, analogImage, 913, 869, 533);

    const float x0s[3] { 54, 366, 742 };
    for (int p = 0; p < 3; ++p)
    {
        g.setColour (ink);
        g.fillPath (Boutique::pedalTitle (p), juce::AffineTransform::translation (x0s[p] + 20, 129));
        g.setFont (ui (16.0f, "Semibold", 0.0f));
        g.drawText (pedalNames[p], juce::Rectangle<float> (x0s[p] + 21, 155, 204, 20), juce::Justification::centredLeft, false);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (ArtLayout::meterToWindow());
    g.reduceClipRegion (ArtLayout::meterWindow());
    g.drawImageAt (analogImage, 0, 0);
    g.setColour (ink);
    g.setFont (ui (15.0f, "Semibold", 0.0f));
    for (int i = 0; i <= 6; ++i)
    {
        const auto at = ArtLayout::meterNumber ((float) i / 6.0f);
        g.drawText (juce::String (i * 4), juce::Rectangle<int> (juce::roundToInt (at.x) - 15, juce::roundToInt (at.y) - 11, 30, 19),
                    juce::Justification::centred, false);
    }
    g.setFont (ui (17.0f, "Semibold", 0.0f));
    g.drawText ("GR", juce::Rectangle<float> (678, 638, 40, 22), juce::Justification::centredLeft, false);
    const float f = juce::jlimit (0.0f, 1.0f, grShown / 24.0f);
    const auto tip = ArtLayout::meterTip (f);
    g.setColour (juce::Colour (0x54241409u));
    g.drawLine (769, 670, tip.x + 4, tip.y + 3, 4);
    g.setColour (juce::Colour (0xFF29160Eu));
    g.drawLine (765, 669, tip.x, tip.y, 3);
}

void BrakmoorEditor::paintEffectsPage (juce::Graphics& g)
{
    EditorArtwork::panel (g, { 18, 104, 688, 506 });
    EditorArtwork::panel (g, { 718, 104, 304, 506 });
    g.setColour (tints[2]);
    g.setFont (ui (12.0f, "Semibold", 0.0f));
    g.drawText ("M7  /  SPACE", juce::Rectangle<float> (886, 114, 128, 24), juce::Justification::centredLeft, false);
    g.setColour (muted);
    g.setFont (ui (11.0f, "Semibold", 0.0f));
    g.drawText ("SELECTED BAND", juce::Rectangle<float> (43, 476, 184, 20), juce::Justification::centredLeft, false);
    g.setFont (ui (12.0f, "Semibold", 0.0f));
    g.drawText (bandDescriptions[juce::jlimit (0, 4, currentBand)], juce::Rectangle<float> (44, 550, 200, 22),
                juce::Justification::centredLeft, false);
    g.setColour (line);
    g.drawVerticalLine (240, 476, 579);
}

void BrakmoorEditor::paintStudioPage (juce::Graphics& g)
{
    EditorArtwork::panel (g, { 18, 389, 358, 221 });
    EditorArtwork::panel (g, { 386, 389, 268, 221 });
    EditorArtwork::panel (g, { 664, 389, 358, 221 });
    g.setColour (ink);
    g.setFont (ui (14.0f, "Semibold", 0.0f));
    g.drawText ("MIXER", juce::Rectangle<float> (403, 402, 104, 29), juce::Justification::centredLeft, false);

    g.setColour (muted);
    g.setFont (ui (13.0f, "Semibold", 0.0f));
    g.drawText (microphoneLine (0), juce::Rectangle<float> (25, 566, 345, 24), juce::Justification::centred, false);
    g.drawText (microphoneLine (1), juce::Rectangle<float> (670, 566, 340, 24), juce::Justification::centred, false);
}

juce::String BrakmoorEditor::microphoneLine (int mic) const
{
    using StereoRig::Microphone;
    const auto t = processor.typedParameters().technique.get();
    const bool a = mic1Toggle.getToggleState(), b = mic2Toggle.getToggleState();
    if (! (mic == 0 ? a : b))
        return "Off";
    if (t == StereoRig::Technique::midSide && a && b)
        return mic == 0 ? "MID   /   centre" : "SIDE   /   difference";
    auto& box = mic == 0 ? micBox : mic2Box;
    if (StereoRig::playedModel (t, (Microphone) box.getSelectedItemIndex()) == Microphone::c414Omni)
        return "Omnidirectional";
    return micDescriptions[juce::jlimit (0, 8, box.getSelectedItemIndex())];
}

} // namespace corvantis
