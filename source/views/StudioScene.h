#pragma once

#include "processor/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvantis
{

// The STUDIO page's picture: room, guitar and up to two microphones that the
// user drags for position (sideways) and distance (down). Laid out in fixed
// pixels for 1004 x 273; everything drawn follows from the parameters, which
// it reads and writes through their typed handles.
class StudioScene : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit StudioScene (const BrakmoorParameters&);
    ~StudioScene() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Re-reads the ten watched parameters and repaints when one changed.
    void refresh();
    // The microphone under p (0 wins a tie), or -1.
    int hit (juce::Point<float> p) const;
    // How far microphone m is drawn from its parameter point under the current technique.
    juce::Point<float> offset (int mic) const;
    // Parameter point (from position and distance) and drawn centre of microphone m.
    juce::Point<float> parameterPoint (int mic) const;
    juce::Point<float> micCentre (int mic) const { return parameterPoint (mic) + offset (mic); }
    // The read-out of microphone m: label, distance and capsule angle.
    juce::String readout (int mic) const;
    // Capsule angle of microphone m in degrees.
    float angle (int mic) const;
    // Writes a value, clamped and snapped to the parameter's range, without a gesture.
    static void move (const BrakmoorParameters::Float& parameter, float value);
    // Ends a drag: closes the position and distance gestures in the order they were opened.
    void release();

    int getDraggedMic() const noexcept { return draggedMic; }

    juce::Image guitarImage;
    bool guitarMirrored = false;

    static constexpr juce::uint32 micAccent[2] { 0xFFFFAC82, 0xFF99DFC6 };

private:
    // The parameters of one microphone.
    struct Microphone
    {
        const BrakmoorParameters::Bool& on;
        const BrakmoorParameters::Choice<StereoRig::Microphone>& model;
        const BrakmoorParameters::Float& position;
        const BrakmoorParameters::Float& distance;
    };
    Microphone microphone (int mic) const;
    bool isOn (int mic) const;
    int technique() const;
    void paintRoom (juce::Graphics&);
    void paintGuitar (juce::Graphics&);
    void paintStandAndReadout (juce::Graphics&, int mic);
    void paintMicrophone (juce::Graphics&, int mic);
    void paintZoneTags (juce::Graphics&);

    const BrakmoorParameters& params;
    juce::Image spaceSheets[3];
    juce::Image capsuleSheet;
    int draggedMic = -1;
    juce::Point<float> grabPoint;
    float watched[10] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioScene)
};

} // namespace corvantis
