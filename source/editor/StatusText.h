#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvantis
{

// One line of text drawn left-aligned and centred vertically in its bounds,
// shortened with an ellipsis when it does not fit: what the GUITAR page shows
// under "Custom IR" (the slot's file name or its error). Unlike a juce::Label
// it has no border and draws exactly as the page's own texts do.
class StatusText : public juce::Component
{
public:
    StatusText (juce::Font font, juce::Colour colour);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    juce::Font font;
    juce::Colour colour;
    juce::String text;
};

} // namespace corvantis
