#pragma once

#include "processor/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvantis
{

class BrakmoorLook;
class BrakmoorProcessor;
class ParameterKnob;

// The pages, numbered as the tabs address them (the tabs stand in another order).
namespace EditorPage
{
    constexpr int guitar = 0, pedals = 1, effects = 2, studio = 3, count = 4;
}

// What the parts of the editor ask of the window that holds them.
class EditorHost
{
public:
    // One refresh at once, so that what a control changed shows without waiting for the timer.
    virtual void refreshNow() = 0;
    virtual void showPage (int page) = 0;
    virtual void showMenu() = 0;
    // Opens the preset browser over the page, or closes it.
    virtual void togglePresetBrowser() = 0;
    // One step back (redo false) or forward in the undo history.
    virtual void stepHistory (bool redo) = 0;
    // The warning box with an operation's own error message.
    virtual void showError (const juce::String& message) = 0;

protected:
    ~EditorHost() = default;
};

// What every part of the editor works with: the processor and its typed
// parameters, the look its knobs are drawn with, and the window.
struct EditorContext
{
    BrakmoorProcessor& processor;
    const BrakmoorParameters& params;
    BrakmoorLook& look;
    EditorHost& host;
};

// A part of the editor window: the header, the footer or a page. It owns its
// controls, their attachments, their layout and whatever it paints, and adds
// its controls in one place (its constructor's add calls), in the order the
// keyboard visits them. A part lets clicks through where it has no control,
// so that parts may overlap (a page covers the whole window).
class EditorPart : public juce::Component
{
public:
    explicit EditorPart (const EditorContext&);

    // Places the controls and decides which show; the window calls it after
    // every change that moves them (a page, a band, the dual mode).
    virtual void layout() = 0;
    void resized() override { layout(); }

    // What a page paints under the header and the footer: the window paints it
    // first, so that the footer's rule lies on it (at fractional scales the two
    // share a row of pixels). In the part's pixels, which are the window's.
    virtual void paintBackdrop (juce::Graphics&) {}

    // The part's knobs, in focus order.
    const std::vector<ParameterKnob*>& knobs() const noexcept { return knobList; }

protected:
    // Adds a control and gives it the next place in the keyboard's order.
    void add (juce::Component&);
    // Adds a knob's slider (in the keyboard's order) and its name above it.
    void add (ParameterKnob&);
    void hideKnobs();

    EditorContext context;
    BrakmoorProcessor& processor;
    const BrakmoorParameters& params;

private:
    std::vector<ParameterKnob*> knobList;
    int focusOrder = 0;
};

} // namespace corvantis
