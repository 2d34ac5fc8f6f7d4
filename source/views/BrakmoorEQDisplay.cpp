/*
 * Draws an equalizer's response curves and turns mouse actions on the band nodes into parameter
 * changes. refresh() copies the raw parameters and sample rate into the view, redesigns the band
 * filters and asks for a repaint; painting, hit-testing and the wheel work from that copy, so the
 * drag, double-click and wheel handlers call refresh() after writing. A drag opens host change
 * gestures in mouseDown and closes them in endDrag, which relies on selectedBand still being the
 * band they were opened for. The spectrum runs separately: analyse() has to be called repeatedly
 * to poll the tap.
 */
#include "views/BrakmoorEQDisplay.h"

#include "processor/Processor.h"

#include <cmath>

namespace corvantis
{

const juce::uint32 BrakmoorEQDisplay::bandColourValues[numBands] { 0xFF435E75, 0xFF795679, 0xFF386A5E,
                                                                   0xFFB64E2D, 0xFF95600E, 0xFFA43439 };

namespace
{
    // 10 * log10(1/2), the half-power level. The low cut has no gain parameter, so its node gets
    // this fixed height.
    constexpr double lowCutNodeDb = -3.0103;
    const juce::Colour paper { 0xFFFAF7F0 };

    juce::Font semibold (float height) { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Semibold", height); }
}

BrakmoorEQDisplay::BrakmoorEQDisplay (BrakmoorProcessor& p) : processor (p), params (p.typedParameters())
{
    for (int b = 0; b < numBands; ++b)
        bandColours[b] = juce::Colour (bandColourValues[b]);
    setName ("Equalizer response");
    setTooltip ("Drag coloured nodes. Drag for frequency and gain (the red notch: its depth). Wheel adjusts Q. "
                "Double-click a node to reset.");
    // Designs the filters before the first paint; everRead is still false here, so this call
    // cannot return early.
    refresh();
}

BrakmoorEQDisplay::~BrakmoorEQDisplay()
{
    // stop the audio thread writing before anything else goes
    processor.getEffects().tap.setActive (false);
    // A view destroyed in mid-drag still owes the host the end of the gestures it began.
    endDrag();
}

bool BrakmoorEQDisplay::Reading::operator== (const Reading& o) const noexcept
{
    return lowCut == o.lowCut && bassFreq == o.bassFreq && lowGain == o.lowGain && midFreq == o.midFreq
           && midGain == o.midGain && midQ == o.midQ && airFreq == o.airFreq && highGain == o.highGain
           && presenceFreq == o.presenceFreq && presenceGain == o.presenceGain && presenceQ == o.presenceQ
           && notchFreq == o.notchFreq && notchDepth == o.notchDepth && notchQ == o.notchQ && eqOn == o.eqOn
           && notchOn == o.notchOn;
}

// The initialisers are matched to Reading's fields by position, and all are floats, so a swapped
// pair would compile without complaint. Change both lists together, and operator== with them.
BrakmoorEQDisplay::Reading BrakmoorEQDisplay::read() const noexcept
{
    const auto& p = params;
    return { p.lowCut.raw(), p.bassFreq.raw(), p.lowGain.raw(), p.midFreq.raw(), p.midGain.raw(), p.midQ.raw(),
             p.airFreq.raw(), p.highGain.raw(), p.presenceFreq.raw(), p.presenceGain.raw(), p.presenceQ.raw(),
             p.notchFreq.raw(), p.notchDepth.raw(), p.notchQ.raw(), p.eqOn.raw(), p.notchOn.raw() };
}

// gain is null for the low cut, so callers test it or first rule that band out. The pointers refer
// to members of params and are not owned.
BrakmoorEQDisplay::BandParameters BrakmoorEQDisplay::bandParameters (int band) const
{
    switch (band)
    {
        case EqualizerBand::lowCut:   return { &params.lowCut, nullptr };
        case EqualizerBand::lowShelf: return { &params.bassFreq, &params.lowGain };
        case EqualizerBand::mid:      return { &params.midFreq, &params.midGain };
        case EqualizerBand::mid2:     return { &params.presenceFreq, &params.presenceGain };
        case EqualizerBand::notch:    return { &params.notchFreq, &params.notchDepth };
        default:                      return { &params.airFreq, &params.highGain };
    }
}

float BrakmoorEQDisplay::nodeFrequency (int band) const noexcept
{
    switch (band)
    {
        case EqualizerBand::lowCut:    return values.lowCut;
        case EqualizerBand::lowShelf:  return values.bassFreq;
        case EqualizerBand::mid:       return values.midFreq;
        case EqualizerBand::highShelf: return values.airFreq;
        case EqualizerBand::mid2:      return values.presenceFreq;
        default:                       return values.notchFreq;
    }
}

// The low cut's node sits at its -3 dB point; the legacy cut's at its depth below 0 dB.
double BrakmoorEQDisplay::nodeGain (int band) const noexcept
{
    switch (band)
    {
        case EqualizerBand::lowCut:    return lowCutNodeDb;
        case EqualizerBand::lowShelf:  return values.lowGain;
        case EqualizerBand::mid:       return values.midGain;
        case EqualizerBand::highShelf: return values.highGain;
        case EqualizerBand::mid2:      return values.presenceGain;
        // The depth is kept as a positive number of dB and plotted downwards: a depth of 12 puts
        // the node at -12.
        default:                       return -values.notchDepth;
    }
}

// The margins leave 34 pixels on the left for gain labels, 28 on top for the header, 14 on the
// right and 24 below for frequency labels. A component smaller than its margins gives an empty
// plot, not a negative one.
juce::Rectangle<float> BrakmoorEQDisplay::plotArea() const
{
    return { 34.0f, 28.0f, (float) juce::jmax (getWidth() - 48, 0), (float) juce::jmax (getHeight() - 52, 0) };
}

// Logarithmic from 20 Hz to topFrequency(): with a top of 20 kHz, 200 Hz lands at log(10) /
// log(1000), one third of the width. Frequencies under 20, zero included, return early, which
// keeps them out of the logarithm.
float BrakmoorEQDisplay::frequencyToX (double f) const
{
    const auto area = plotArea();
    const double fTop = topFrequency();
    if (f < 20.0)
        return area.getX();
    return area.getX() + area.getWidth() * (float) (std::log (juce::jmin (f, fTop) / 20.0) / std::log (fTop / 20.0));
}

double BrakmoorEQDisplay::xToFrequency (float x) const
{
    const auto area = plotArea();
    // Clamping makes a pointer beyond the plot read as 20 Hz or the top frequency; the minimum
    // width of 1 avoids a division by zero.
    const double u = juce::jlimit (0.0, 1.0, (double) (x - area.getX()) / juce::jmax (area.getWidth(), 1.0f));
    return 20.0 * std::pow (topFrequency() / 20.0, u);
}

// The scale covers 39 dB, from +15 at the top to -24 at the bottom, so 0 dB lies 15/39 of the way
// down. Values outside are held at the edges.
float BrakmoorEQDisplay::gainToY (double g) const
{
    const auto area = plotArea();
    if (g < -24.0)
        return area.getBottom();
    return area.getY() + area.getHeight() * (float) ((15.0 - juce::jmin (g, 15.0)) / 39.0);
}

// Unlike xToFrequency this is not clamped: a pointer above the plot gives more than 15 dB, and
// change() limits it to the parameter's range.
double BrakmoorEQDisplay::yToGain (float y) const
{
    const auto area = plotArea();
    return (double) (area.getY() - y) * 39.0 / juce::jmax (area.getHeight(), 1.0f) + 15.0;
}

juce::Point<float> BrakmoorEQDisplay::node (int band) const
{
    return { frequencyToX (nodeFrequency (band)), gainToY (nodeGain (band)) };
}

int BrakmoorEQDisplay::hitBand (juce::Point<float> p) const
{
    int result = -1;
    // best starts at the hit radius and shrinks to the nearest distance so far. The strict
    // comparison rejects exactly 18 and gives a tie to the lower band.
    float best = 18.0f;
    for (int b = 0; b < numNodes; ++b)
    {
        const float d = p.getDistanceFrom (node (b));
        if (d < best)
        {
            best = d;
            result = b;
        }
    }
    return result;
}

void BrakmoorEQDisplay::change (const BrakmoorParameters::Float& handle, float value)
{
    auto& parameter = handle.parameter();
    const auto& range = parameter.getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, value);
    // The host takes values normalised to 0 ... 1, so conversion comes last, after limiting and
    // snapping in the parameter's own units.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue (clamped)));
}

void BrakmoorEQDisplay::refresh()
{
    const auto now = read();
    // The processor may report no sample rate before it is prepared; 48 kHz then keeps the designs
    // and the frequency axis defined.
    const double rate = processor.getSampleRate() > 0 ? processor.getSampleRate() : 48000.0;
    // everRead is needed because zeroed values and the default rate do not prove that the filters
    // have been designed.
    if (everRead && now == values && rate == displayRate)
        return;

    values = now;
    displayRate = rate;
    everRead = true;

    // The audio path's own band designs; each section skips a design it already has.
    const auto& v = values;
    // The last three arguments are frequency, Q and gain, with 0.0 where the band has no such
    // parameter. The notch passes its depth as a positive number, without the sign change made in
    // nodeGain().
    EqualizerBand::design (bandFilters[EqualizerBand::lowCut], EqualizerBand::lowCut, rate, v.lowCut, 0.0, 0.0);
    EqualizerBand::design (bandFilters[EqualizerBand::lowShelf], EqualizerBand::lowShelf, rate, v.bassFreq, 0.0, v.lowGain);
    EqualizerBand::design (bandFilters[EqualizerBand::mid], EqualizerBand::mid, rate, v.midFreq, v.midQ, v.midGain);
    EqualizerBand::design (bandFilters[EqualizerBand::highShelf], EqualizerBand::highShelf, rate, v.airFreq, 0.0, v.highGain);
    EqualizerBand::design (bandFilters[EqualizerBand::mid2], EqualizerBand::mid2, rate, v.presenceFreq, v.presenceQ,
                           v.presenceGain);
    EqualizerBand::design (bandFilters[EqualizerBand::notch], EqualizerBand::notch, rate, v.notchFreq, v.notchQ, v.notchDepth);

    repaint();
}

double BrakmoorEQDisplay::magnitude (const BrakmoorBiquad& section, double frequency) const
{
    return section.magnitudeDbAt (frequency, displayRate);
}

double BrakmoorEQDisplay::responseDB (double frequency) const
{
    double db = 0.0;
    // Sections in series multiply, so their dB values add. The notch has its own switch and must
    // be numbered after the other bands for this loop to leave it out.
    if (values.eqOn > 0.5f)
        for (int b = 0; b < EqualizerBand::notch; ++b)
            db += magnitude (bandFilters[b], frequency);
    if (values.notchOn > 0.5f)
        db += magnitude (bandFilters[EqualizerBand::notch], frequency);
    return db;
}

void BrakmoorEQDisplay::analyse (bool on)
{
    auto& tap = processor.getEffects().tap;
    if (on != analysing)
    {
        analysing = on;
        spectrum.restart (tap, on);
        repaint();
    }
    if (analysing && spectrum.update (tap))
        repaint();
}

void BrakmoorEQDisplay::beginGestures (int band)
{
    const auto p = bandParameters (band);
    p.frequency->parameter().beginChangeGesture();
    if (p.gain != nullptr)
        p.gain->parameter().beginChangeGesture();
}

void BrakmoorEQDisplay::endGestures (int band)
{
    const auto p = bandParameters (band);
    p.frequency->parameter().endChangeGesture();
    if (p.gain != nullptr)
        p.gain->parameter().endChangeGesture();
}

// Can be called with nothing open. The flag is cleared first, so a listener that calls back in
// here cannot end the gestures twice, and the undo step is released last so that it outlasts them.
void BrakmoorEQDisplay::endDrag()
{
    if (gestureOpen)
    {
        gestureOpen = false;
        endGestures (selectedBand);
    }
    dragStep.reset();
}

// An open drag has to be ended before this call, because endDrag() closes the gestures of whatever
// band selectedBand then holds.
void BrakmoorEQDisplay::select (int band)
{
    selectedBand = band;
    if (onBandSelected)
        onBandSelected (band);
    repaint();
}

void BrakmoorEQDisplay::mouseMove (const juce::MouseEvent& e)
{
    const int b = hitBand (e.position);
    if (b != hoveredBand)
    {
        hoveredBand = b;
        repaint();
    }
    setMouseCursor (b >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void BrakmoorEQDisplay::mouseExit (const juce::MouseEvent&)
{
    hoveredBand = -1;
    repaint();
}

void BrakmoorEQDisplay::mouseDown (const juce::MouseEvent& e)
{
    endDrag();
    const int b = hitBand (e.position);
    if (b < 0 || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    select (b);
    if (b == EqualizerBand::notch && ! params.notchOn.get())
    {
        dragStep = std::make_unique<EditHistory::Step> (processor.history(), "Notch");
        processor.setParam (params.notchOn, 1.0f);
    }
    gestureOpen = true;
    beginGestures (b);
}

void BrakmoorEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureOpen)
        return;
    const auto p = bandParameters (selectedBand);
    change (*p.frequency, (float) xToFrequency (e.position.x));
    // The range test relies on the bands with a gain being numbered from lowShelf to mid2. The low
    // cut moves sideways only, as its gain pointer is null. For the notch the sign is turned, so a
    // pointer at -12 dB asks for a depth of 12.
    if (selectedBand >= EqualizerBand::lowShelf && selectedBand <= EqualizerBand::mid2)
        change (*p.gain, (float) yToGain (e.position.y));
    else if (selectedBand == EqualizerBand::notch)
        change (*p.gain, (float) -yToGain (e.position.y));
    // Updates the cached values now, so the node follows the pointer without waiting for another
    // refresh.
    refresh();
}

void BrakmoorEQDisplay::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void BrakmoorEQDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    endDrag();
    const int b = hitBand (e.position);
    if (b < 0)
        return;
    const auto reset = [this] (const BrakmoorParameters::Float& handle) {
        auto& parameter = handle.parameter();
        // getDefaultValue() is normalised, while setParam() is given the parameter's own units.
        processor.setParam (handle, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    };
    const auto p = bandParameters (b);
    reset (*p.frequency);
    if (p.gain != nullptr)
        reset (*p.gain);
    // The two mids return to a fixed Q of 1, while the notch below looks up its parameter's
    // default. notchOn is left as it is.
    if (b == EqualizerBand::mid)
        processor.setParam (params.midQ, 1.0f);
    if (b == EqualizerBand::mid2)
        processor.setParam (params.presenceQ, 1.0f);
    if (b == EqualizerBand::notch)
        reset (params.notchQ);
    refresh();
}

void BrakmoorEQDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int b = hitBand (e.position);
    if (b != EqualizerBand::mid && b != EqualizerBand::mid2 && b != EqualizerBand::notch)
        return;
    if (b != selectedBand)
    {
        endDrag();
        select (b);
    }
    const auto& q = b == EqualizerBand::mid ? params.midQ : b == EqualizerBand::mid2 ? params.presenceQ : params.notchQ;
    const float cachedQ = b == EqualizerBand::mid ? values.midQ : b == EqualizerBand::mid2 ? values.presenceQ : values.notchQ;
    const float k = e.mods.isShiftDown() ? 0.1f : 1.0f;
    q.parameter().beginChangeGesture();
    // Scaling by an exponential keeps Q positive and makes equal turns up and down cancel out,
    // limits and snapping aside. A deltaY of 0.5 multiplies Q by about 1.65, with Shift by about
    // 1.05.
    change (q, cachedQ * std::exp (wheel.deltaY * k));
    q.parameter().endChangeGesture();
    refresh();
}

void BrakmoorEQDisplay::paint (juce::Graphics& g)
{
    g.setColour (paper);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setFont (semibold (11.0f));
    paintGrid (g);
    if (analysing)
        paintSpectrum (g);
    paintCurves (g);
    paintNodes (g);
    paintHeader (g);
}

void BrakmoorEQDisplay::paintGrid (juce::Graphics& g)
{
    const auto area = plotArea();
    const float left = area.getX(), top = area.getY(), W = area.getWidth(), H = area.getHeight();
    const double fTop = topFrequency();
    const juce::Colour gridColour (0xFFDED6C9), labelColour (0xFF665F56);

    for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // frequencyToX would pin these to the right edge: at a 32 kHz rate the top is 15.68 kHz,
        // so the 20k line is left out.
        if (f > fTop)
            continue;
        const float x = std::round (frequencyToX (f));
        g.setColour (gridColour);
        g.drawVerticalLine ((int) x, top, top + H);
        const auto label = f >= 1000.0 ? juce::String ((int) (f / 1000.0)) + "k" : juce::String ((int) f);
        g.setColour (labelColour);
        g.drawText (label, juce::Rectangle<float> (x - 18, top + H + 4, 36, 14), juce::Justification::centred, true);
    }

    for (int gain : { -24, -18, -12, -6, 0, 6, 12 })
    {
        const float y = gainToY (gain);
        g.setColour (gain == 0 ? juce::Colour (0xFFAA9780) : gridColour);
        g.drawHorizontalLine ((int) std::round (y), left, left + W);
        g.setColour (labelColour);
        g.drawText (juce::String (gain), juce::Rectangle<float> (0, y - 6, 29, 12), juce::Justification::centredRight, true);
    }
}

// The spectrum's loudest bin between two points every two pixels, filled down to the plot's bottom.
void BrakmoorEQDisplay::paintSpectrum (juce::Graphics& g)
{
    const auto area = plotArea();
    const float left = area.getX(), top = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto& levels = spectrum.getLevels();
    juce::Path p;
    p.startNewSubPath (left, top + H);
    // Starting at 1 keeps bin 0, the DC bin, out of the picture.
    int previous = 1;
    for (int i = 0; i <= (int) W; i += 2)
    {
        const float x = left + (float) i;
        const int bin = juce::jlimit (1, SpectrumView::numBins - 1,
                                      (int) std::lround (xToFrequency (x) * SpectrumView::fftSize / displayRate));
        float level = levels[(size_t) bin];
        // On a log axis neighbouring points may skip many bins at the high end; scanning them
        // keeps a narrow peak from vanishing. At the low end a bin can repeat, and the loop then
        // does not run.
        for (int k = previous + 1; k <= bin; ++k)
            level = juce::jmax (level, levels[(size_t) k]);
        previous = bin;
        p.lineTo (x, top + H - H * juce::jlimit (0.0f, 1.0f, (level + 90.0f) / 90.0f));
    }
    p.lineTo (left + W, top + H);
    p.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xABBD673C), 0, top, juce::Colour (0x28CA8556), 0, top + H, false));
    g.fillPath (p);
}

// Each band's own curve, then the summed response over its area to the 0 dB line.
void BrakmoorEQDisplay::paintCurves (juce::Graphics& g)
{
    const auto area = plotArea();
    const float left = area.getX(), top = area.getY(), W = area.getWidth(), H = area.getHeight();
    const bool eqOn = values.eqOn > 0.5f, notchOn = values.notchOn > 0.5f;

    for (int b = 0; b < numNodes; ++b)
    {
        juce::Path curve;
        for (int i = 0; i <= (int) W; i += 2)
        {
            const float x = left + (float) i;
            const float y = gainToY (magnitude (bandFilters[b], xToFrequency (x)));
            if (i == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        const bool bandOn = b == EqualizerBand::notch ? notchOn : eqOn;
        // A switched-off band keeps its curve, faintly, so its setting can still be seen.
        g.setColour (bandColours[b].withAlpha (bandOn ? 0.42f : 0.15f));
        g.strokePath (curve, juce::PathStrokeType (1.0f));
    }

    // Same height as gainToY(0): the fill has to close along the drawn 0 dB line.
    const float zeroY = top + 15.0f * H / 39.0f;
    juce::Path sum, fill;
    for (int i = 0; i <= (int) W; ++i)
    {
        const float x = left + (float) i;
        const float y = gainToY (responseDB (xToFrequency (x)));
        if (i == 0)
        {
            sum.startNewSubPath (x, y);
            fill.startNewSubPath (x, zeroY);
        }
        else
            sum.lineTo (x, y);
        fill.lineTo (x, y);
    }
    // Returns to the 0 dB line at the last sampled x, so the closing edge is vertical.
    fill.lineTo (left + (float) (int) W, zeroY);
    fill.closeSubPath();
    g.setColour (juce::Colour (0xFFBD683F).withAlpha (eqOn ? 0.09f : 0.025f));
    g.fillPath (fill);
    g.setColour (juce::Colour (eqOn || notchOn ? 0xFF372F27 : 0xFF776C60));
    g.strokePath (sum, juce::PathStrokeType (2.0f));
}

void BrakmoorEQDisplay::paintNodes (juce::Graphics& g)
{
    const bool eqOn = values.eqOn > 0.5f, notchOn = values.notchOn > 0.5f;
    for (int b = 0; b < numNodes; ++b)
    {
        const auto p = node (b);
        const auto colour = bandColours[b];
        const bool bandOn = b == EqualizerBand::notch ? notchOn : eqOn;
        if (b == selectedBand || b == hoveredBand)
        {
            g.setColour (colour.withAlpha (0.18f));
            g.fillEllipse (p.x - 12, p.y - 12, 24, 24);
            g.setColour (colour);
        }
        else
            g.setColour (colour.withAlpha (bandOn ? 1.0f : 0.5f));
        g.fillEllipse (p.x - 5, p.y - 5, 10, 10);
        g.setColour (paper);
        g.fillEllipse (p.x - 2, p.y - 2, 4, 4);
    }
}

void BrakmoorEQDisplay::paintHeader (juce::Graphics& g)
{
    g.setFont (semibold (12.0f));
    g.setColour (juce::Colour (0xFF685E50));
    // Both texts share this rectangle, the hint aligned right and the status left.
    const juce::Rectangle<float> header (12, 5, (float) getWidth() - 24, 16);
    g.drawText ("Drag a dot   /   Wheel adjusts width", header, juce::Justification::centredRight, true);
    juce::String status = values.eqOn > 0.5f ? "EQ ON" : "EQ OFF";
    if (values.notchOn > 0.5f)
        status << "   /   NOTCH";
    if (analysing)
    {
        status << "      POST EQ    -90 ... 0 dBFS";
        if (spectrum.getPeakBin() > 0)
            status << "     PEAK  " << spectrum.peakFrequency (displayRate) << " Hz";
    }
    g.drawText (status, header, juce::Justification::centredLeft, true);
}

} // namespace corvantis
