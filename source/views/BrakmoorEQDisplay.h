#pragma once

#include "dsp/Biquad.h"
#include "processor/EditHistory.h"
#include "processor/Parameters.h"
#include "views/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvantis
{

class BrakmoorProcessor;

// The "Equalizer response" view: the equalizer's summed and per-band curves
// over a log-frequency grid, one draggable node per band and the notch
// (frequency and gain, or the notch's depth; the wheel sets the width of the
// two mids and the notch; a double-click resets) and, while switched on, the
// live post-equalizer spectrum behind them. Dragging the notch's node switches it on.
class BrakmoorEQDisplay : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    explicit BrakmoorEQDisplay (BrakmoorProcessor&);
    ~BrakmoorEQDisplay() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // Re-reads the parameters and the sample rate; recomputes the sections whose
    // inputs changed and repaints only when something changed.
    void refresh();
    // Switches the spectrum on or off (emptying the tap and the view on every
    // change) and, while on, polls it.
    void analyse (bool on);
    // Closes the selected band's open change gestures.
    void endDrag();

    // Node of band 0 ... 4 in component pixels.
    juce::Point<float> node (int band) const;
    // The parameters a band's node moves: its frequency and, but for the low
    // cut, its gain (the notch's depth for the legacy cut). Bands beyond the six
    // move the high shelf's.
    struct BandParameters
    {
        const BrakmoorParameters::Float* frequency;
        const BrakmoorParameters::Float* gain;
    };
    BandParameters bandParameters (int band) const;
    // Writes a value clamped and snapped to the parameter's range, without a gesture.
    static void change (const BrakmoorParameters::Float& parameter, float value);
    // Response of one section at f Hz, in dB, at the display's rate.
    double magnitude (const BrakmoorBiquad& section, double frequency) const;
    // The summed response the audio path applies at f Hz, in dB.
    double responseDB (double frequency) const;
    // The band whose node is nearest to p within 18 pixels, or -1.
    int hitBand (juce::Point<float> p) const;

    // Plot mappings.
    juce::Rectangle<float> plotArea() const;
    double topFrequency() const { return juce::jmin (0.49 * displayRate, 20000.0); }
    float frequencyToX (double f) const;
    double xToFrequency (float x) const;
    float gainToY (double g) const;
    double yToGain (float y) const;

    bool isAnalysing() const noexcept { return analysing; }
    int getHoveredBand() const noexcept { return hoveredBand; }
    bool isGestureOpen() const noexcept { return gestureOpen; }
    double getDisplayRate() const noexcept { return displayRate; }
    const SpectrumView& getSpectrum() const noexcept { return spectrum; }
    const BrakmoorBiquad& getSection (int band) const noexcept { return bandFilters[band]; }

    static constexpr int numBands = EqualizerBand::count, numNodes = EqualizerBand::count;
    static const juce::uint32 bandColourValues[numBands];

    std::function<void (int)> onBandSelected;
    int selectedBand = 2;

private:
    // What the display last read of the equalizer, in the parameters' own units.
    struct Reading
    {
        float lowCut, bassFreq, lowGain, midFreq, midGain, midQ, airFreq, highGain, presenceFreq, presenceGain,
            presenceQ, notchFreq, notchDepth, notchQ, eqOn, notchOn;
        bool operator== (const Reading&) const noexcept;   // a NaN differs from everything
    };
    Reading read() const noexcept;
    float nodeFrequency (int band) const noexcept;
    double nodeGain (int band) const noexcept;
    void beginGestures (int band);
    void endGestures (int band);
    void select (int band);
    void paintGrid (juce::Graphics&);
    void paintSpectrum (juce::Graphics&);
    void paintCurves (juce::Graphics&);
    void paintNodes (juce::Graphics&);
    void paintHeader (juce::Graphics&);

    BrakmoorProcessor& processor;
    const BrakmoorParameters& params;
    Reading values {};
    juce::Colour bandColours[numBands];
    SpectrumView spectrum;
    bool analysing = false;
    BrakmoorBiquad bandFilters[numBands];
    double displayRate = 48000.0;
    int hoveredBand = -1;
    bool gestureOpen = false;
    bool everRead = false;
    // A drag that switched the notch on is one undo step with it.
    std::unique_ptr<EditHistory::Step> dragStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorEQDisplay)
};

} // namespace corvantis
