/*
 * Wraps a reference to a live editor and hands out its own controls and readings, so that tests
 * click the real buttons and read the real state. Nothing is copied into the probe: an accessor
 * looks through e at the moment of the call, so the editor has to be alive whenever one is used.
 * Time moves by calling the editor's timer callback directly, which lets a test count refreshes
 * instead of waiting for them.
 */
#pragma once

// Reaches the editor's parts, their controls and their state, for the editor's tests.

#include "editor/Editor.h"

#include <vector>

namespace corvantis
{
// Reaches the editor's parts, their controls and state for the tests.
struct BrakmoorEditorProbe
{
    // A reference cannot be pointed at another editor, so reopening the editor takes a new probe,
    // as the fixture's open() makes one.
    BrakmoorEditor& e;
    int page() const { return e.page; }
    EditorHeader& header() { return e.header; }
    EditorFooter& footer() { return e.footer; }
    GuitarPage& guitar() { return e.guitarPage; }
    PedalsPage& pedals() { return e.pedalsPage; }
    EffectsPage& effects() { return e.effectsPage; }
    StudioPage& studio() { return e.studioPage; }
    // A new part with knobs belongs both here and in knobs(): the opening test compares the two
    // sets and fails when one lacks a knob the other has.
    std::vector<EditorPart*> parts() { return { &e.header, &e.footer, &e.guitarPage, &e.pedalsPage, &e.effectsPage, &e.studioPage }; }

    // Every knob of the window, in the order the layout checks below number them.
    std::vector<ParameterKnob*> knobs()
    {
        auto& f = e.footer;
        auto& g = e.guitarPage;
        auto& x = e.effectsPage;
        auto& p = e.pedalsPage;
        auto& s = e.studioPage;
        // Tests use the positions as plain numbers, such as 10 for the threshold and 30 for the
        // low frequency. A knob inserted in the middle shifts the later numbers; one appended at
        // the end does not.
        return { &f.input, &g.guitarBlend, &g.dryWet, &f.output, &x.lowCut, &x.lowGain, &x.midFrequency, &x.midGain,
                 &x.midQ, &x.highGain, &p.threshold, &p.ratio, &p.attack, &p.release, &p.makeup, &x.reverbMix,
                 &x.reverbLowCut, &x.reverbHighCut, &x.preDelay, &x.reverbWidth, &g.guitarBOffset, &p.drive, &p.tone,
                 &p.preampBlend, &p.preampOutput, &p.compBlend, &p.doubleAmount, &p.doubleTiming, &p.doubleDetune,
                 &p.doubleWidth, &x.lowFrequency, &x.highFrequency, &x.mid2Frequency, &x.mid2Gain, &x.mid2Q,
                 &s.position1, &s.distance1, &s.level1, &s.pan1, &s.position2, &s.distance2, &s.level2, &s.pan2,
                 &s.stereoWidth, &s.room, &x.notchFrequency, &x.notchDepth, &x.notchQ };
    }
    // The vector is a temporary, but its pointers lead to members of the editor, so the reference
    // stays good after it is gone. The index is not checked.
    ParameterKnob& knob (int i) { return *knobs()[(size_t) i]; }
    int knobCount() { return (int) knobs().size(); }
    // Whether a control shows in the window: it and every part around it are visible.
    bool shown (const juce::Component& c) const
    {
        // The walk stops below the editor, whose own visibility is not asked. That is why this
        // works without a window, where isShowing() would be false.
        for (auto* at = &c; at != nullptr && at != &e; at = at->getParentComponent())
            if (! at->isVisible())
                return false;
        return true;
    }

    // Counted by page, not by place: tab 3 is Studio, although it stands second from the left.
    juce::TextButton& tab (int k) { return e.pageTabs[(size_t) k]; }
    juce::ComboBox& guitarBox (int slot) { return slot == 0 ? e.guitarPage.guitarBoxA : e.guitarPage.guitarBoxB; }
    juce::TextButton& arrow (int k) { return e.guitarPage.guitarArrows[(size_t) k]; }
    juce::ComboBox& presetBox() { return e.header.presetBox; }
    juce::ComboBox& bandBox() { return e.effectsPage.bandBox; }
    juce::ComboBox& roomBox() { return e.studioPage.roomBox; }
    BrakmoorEQDisplay& eqDisplay() { return e.effectsPage.eqDisplay; }
    juce::TextButton& dual() { return e.guitarPage.dualButton; }
    juce::TextButton& single() { return e.guitarPage.singleButton; }
    juce::TextButton& stereoPair() { return e.studioPage.stereoPairButton; }
    juce::TextButton& eqPrev() { return e.effectsPage.eqPrevButton; }
    juce::TextButton& eqNext() { return e.effectsPage.eqNextButton; }
    juce::TextButton& favourite() { return e.header.favouriteButton; }
    juce::TextButton& prevPreset() { return e.header.prevPresetButton; }
    juce::TextButton& nextPreset() { return e.header.nextPresetButton; }
    juce::TextButton& backToMix() { return e.guitarPage.backToMixButton; }
    // Counts from 1, whereas microphoneLine below counts from 0.
    juce::ToggleButton& mic (int k) { return k == 1 ? e.studioPage.mic1Toggle : e.studioPage.mic2Toggle; }
    juce::ToggleButton& legacyCut() { return e.effectsPage.legacyCutToggle; }
    juce::Label& clip() { return e.footer.clipLabel; }
    juce::Label& gr() { return e.pedalsPage.grLabel; }
    std::vector<juce::String> presetIds() const { return e.header.presetKeys(); }
    PresetBrowser& browser() { return e.browser; }
    bool alignView() const { return e.guitarPage.isAlignmentOpen(); }
    int currentBand() const { return e.effectsPage.getCurrentBand(); }
    float outputHold() const { return e.footer.getOutputHold(); }
    float grShown() const { return e.pedalsPage.getShownReduction(); }
    const juce::String& lastError() const { return e.lastError; }
    BrakmoorFavourites& favourites() { return e.header.favourites; }
    juce::String microphoneLine (int mic) const { return e.studioPage.microphoneLine (mic); }
    // Thirty ticks stand for one second of the editor's timer.
    void tick (int n = 1) { for (int i = 0; i < n; ++i) e.timerCallback(); }
};
} // namespace corvantis
