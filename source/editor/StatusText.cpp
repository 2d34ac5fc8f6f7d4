/*
 * Draws a single line of text, repaints only when setText brings a different one, and lets mouse
 * clicks through to what lies beneath.
 */
#include "editor/StatusText.h"

namespace corvantis
{

StatusText::StatusText (juce::Font textFont, juce::Colour textColour) : font (textFont), colour (textColour)
{
    setInterceptsMouseClicks (false, false);
}

void StatusText::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void StatusText::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centredLeft, true);
}

} // namespace corvantis
