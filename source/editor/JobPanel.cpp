/*
 * Takes one panel through two states: start puts it in the running state, finish in the ended one,
 * and both make it visible. The running flag they set decides what the single button, the Return
 * key and the painted text do. The bar is built on a reference to the progress member, so storing
 * a new fraction there is enough to move it.
 */
#include "editor/JobPanel.h"

#include "editor/EditorArtwork.h"
#include "views/BrakmoorLook.h"

namespace corvantis
{

using namespace Palette;

JobPanel::JobPanel()
{
    setWantsKeyboardFocus (true);
    bar.setColour (juce::ProgressBar::foregroundColourId, accent);
    bar.setColour (juce::ProgressBar::backgroundColourId, line);
    actionButton.setName ("Mode");
    actionButton.onClick = [this]
    {
        // The same button is Cancel and Close, and running tells them apart: closing an ended job
        // leaves its callback uncalled. The callback may be empty; Cancel then only clears running
        // and hides the panel.
        if (running && onCancel)
            onCancel();
        running = false;
        setVisible (false);
    };
    addAndMakeVisible (bar);
    addAndMakeVisible (actionButton);
}

void JobPanel::start (const juce::String& newTitle, std::function<void()> cancel)
{
    title = newTitle;
    resultText.clear();
    onCancel = std::move (cancel);
    running = true;
    failed = false;
    // Without this the bar would open at the previous job's fraction.
    progress = 0.0;
    bar.setVisible (true);
    actionButton.setButtonText ("Cancel");
    setVisible (true);
    toFront (false);
    repaint();
}

void JobPanel::finish (bool ok, const juce::String& newTitle, const juce::String& text)
{
    title = newTitle;
    running = false;
    failed = ! ok;
    resultText = text;
    bar.setVisible (false);
    actionButton.setButtonText ("Close");
    setVisible (true);
    repaint();
}

bool JobPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape works in both states, Return only after the end, so a stray Return cannot cancel a
    // job. Both go through the button, so keys and mouse share one path.
    if (key == juce::KeyPress::escapeKey || (! running && key == juce::KeyPress::returnKey))
    {
        actionButton.triggerClick();
        return true;
    }
    return false;
}

void JobPanel::resized()
{
    bar.setBounds (24, 64, getWidth() - 48, 16);
    actionButton.setBounds (getWidth() - 124, getHeight() - 46, 100, 30);
}

void JobPanel::paint (juce::Graphics& g)
{
    // A shadow, then a panel like the pages'.
    g.setColour (juce::Colour (0x30000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat().translated (0, 3), 14.0f);
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1), 14.0f);
    EditorArtwork::panel (g, getLocalBounds().toFloat().reduced (1));
    g.setColour (accent);
    g.setFont (ui (15.0f, "Semibold", 0.0f));
    g.drawText (title, juce::Rectangle<int> (24, 18, getWidth() - 48, 30), juce::Justification::centredLeft, true);
    g.setColour (failed ? accent : ink);
    g.setFont (ui (13.0f, "Semibold", 0.0f));
    if (running)
        g.drawText (juce::String (juce::roundToInt (progress * 100.0)) + " %", juce::Rectangle<int> (24, 86, 200, 20),
                    juce::Justification::centredLeft, false);
    else
        g.drawMultiLineText (resultText, 24, 70, getWidth() - 48, juce::Justification::left, 1.0f);
}

} // namespace corvantis
