#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvantis
{

// The editor's colours, shared by the look, the editor and the views.
namespace Palette
{
    inline const juce::Colour ink { 0xFF24231F };
    inline const juce::Colour muted { 0xFF645D52 };
    inline const juce::Colour accent { 0xFFB34D2C };
    inline const juce::Colour background { 0xFFF5F0E7 };
    inline const juce::Colour panel { 0xFFEFE8DD };
    inline const juce::Colour line { 0xFFC7BBAA };
    inline const juce::Colour tints[3] { accent, juce::Colour (0xFF885839), juce::Colour (0xFF356758) };
    // A text button filled with this colour is drawn as selected (page tabs, "on" buttons).
    inline const juce::Colour selectedFill { 0xFF27241F };
}

// Bold serif for display text.
juce::Font displayFace (float size);
// The platform's sans-serif in a named style ("Regular", "Semibold", "Bold").
juce::Font ui (float size, const char* style, float kerning);

// Paper-and-ink look: custom knobs, switches, buttons, boxes and menus. Much
// of the drawing is chosen by a component's name, its button text or one of
// the properties "pedal", "activeLow", "light" and "panelRadius".
class BrakmoorLook : public juce::LookAndFeel_V4
{
public:
    BrakmoorLook();
    ~BrakmoorLook() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Pedal knob face, cut from the pedal-board picture; invalid when it cannot be opened.
    juce::Image knobFace;

    // The kinds of button the names and texts select.
    static bool isPageTab (const juce::Button&);
    static bool isGuitarArrow (const juce::Button&);
    static bool isBoxed (const juce::Button&, bool highlighted);
};

} // namespace corvantis
