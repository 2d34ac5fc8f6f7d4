/*
 * Draws the equalizer as an editable graph. refresh copies the parameters into values and
 * redesigns the filters; curves, nodes and hit tests then work from that copy, so they agree with
 * each other. Mouse edits go to the host's parameters first and come back through refresh. One
 * band index is shared by bandParameters, node, bandFilters and bandColours, with 5 for the notch.
 * The spectrum is separate: analyse starts or stops it and polls the effects' tap for new data.
 */
#include "views/BrakmoorEQDisplay.h"

#include "processor/Processor.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace corvantis
{

// values runs parallel to this list, and the loops in stored and refresh count to 16, so a new id
// needs all of them changed.
const char* const BrakmoorEQDisplay::ids[16] { "lowCut", "lowGain", "midGain", "midFreq", "midQ", "highGain", "eqOn",
                                               "bassFreq", "airFreq", "presenceFreq", "presenceGain", "presenceQ",
                                               "notchOn", "notchFreq", "notchDepth", "notchQ" };

const juce::uint32 BrakmoorEQDisplay::bandColourValues[numBands] { 0xFF435E75, 0xFF795679, 0xFF386A5E,
                                                                   0xFFB64E2D, 0xFF95600E, 0xFFA43439 };

namespace
{
    // A second-order high-pass with Q 0.7071 is 3.01 dB down at its cutoff, so the low-cut node
    // sits on its own curve.
    constexpr double lowCutNodeDb = -3.0103;
    constexpr double shelfQ = 0.70710678;
    const juce::Colour paper { 0xFFFAF7F0 };

    juce::Font semibold (float height) { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Semibold", height); }
}

BrakmoorEQDisplay::BrakmoorEQDisplay (BrakmoorProcessor& p) : processor (p)
{
    for (int b = 0; b < numBands; ++b)
        bandColours[b] = juce::Colour (bandColourValues[b]);
    setName ("Equalizer response");
    setTooltip ("Drag coloured nodes. Drag for frequency and gain. Wheel adjusts Q. Double-click a node to reset.");
    refresh();
}

BrakmoorEQDisplay::~BrakmoorEQDisplay()
{
    // stop the audio thread writing before anything else goes
    processor.getEffects().tap.setActive (false);
    // Closes a gesture still open, so that the host does not wait for its end.
    endDrag();
}

float BrakmoorEQDisplay::valueOf (const char* id) const
{
    auto* raw = processor.parameters.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

// Reads the copy made by the last refresh, not the live parameter; an unknown id gives 0.
float BrakmoorEQDisplay::stored (const char* id) const
{
    for (int i = 0; i < 16; ++i)
        if (std::strcmp (ids[i], id) == 0)
            return values[i];
    return 0.0f;
}

// The frequency comes first and the gain or depth second, an order mouseDrag relies on. Band 3 is
// the default case. Q is left out, since dragging does not change it.
juce::StringArray BrakmoorEQDisplay::bandParameters (int band)
{
    switch (band)
    {
        case 0: return { "lowCut" };
        case 1: return { "bassFreq", "lowGain" };
        case 2: return { "midFreq", "midGain" };
        case 4: return { "presenceFreq", "presenceGain" };
        case 5: return { "notchFreq", "notchDepth" };
        default: return { "airFreq", "highGain" };
    }
}

juce::Rectangle<float> BrakmoorEQDisplay::plotArea() const
{
    // Leaves margins of 34 left, 14 right, 28 above and 24 below for the labels; a very small
    // component gets an empty plot instead of a negative size.
    return { 34.0f, 28.0f, (float) juce::jmax (getWidth() - 48, 0), (float) juce::jmax (getHeight() - 52, 0) };
}

// Logarithmic scale from 20 Hz to topFrequency, clamped at both ends. If the top were 20000 Hz,
// 200 Hz would lie at log 10 / log 1000, a third of the width.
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
    // Positions beside the plot count as its nearest edge, and the minimum width of 1 avoids
    // dividing by zero.
    const double u = juce::jlimit (0.0, 1.0, (double) (x - area.getX()) / juce::jmax (area.getWidth(), 1.0f));
    return 20.0 * std::pow (topFrequency() / 20.0, u);
}

// The height covers 39 dB, from +15 at the top to -24 at the bottom. In a plot 390 pixels high, +6
// dB lies 90 pixels below the top.
float BrakmoorEQDisplay::gainToY (double g) const
{
    const auto area = plotArea();
    if (g < -24.0)
        return area.getBottom();
    return area.getY() + area.getHeight() * (float) ((15.0 - juce::jmin (g, 15.0)) / 39.0);
}

// Not clamped, unlike xToFrequency: a pointer above the plot gives more than 15 dB, and change
// then limits it to the parameter's range.
double BrakmoorEQDisplay::yToGain (float y) const
{
    const auto area = plotArea();
    return (double) (area.getY() - y) * 39.0 / juce::jmax (area.getHeight(), 1.0f) + 15.0;
}

juce::Point<float> BrakmoorEQDisplay::node (int band) const
{
    double f = 0, g = 0;
    switch (band)
    {
        case 0: f = stored ("lowCut"); g = lowCutNodeDb; break;
        case 1: f = stored ("bassFreq"); g = stored ("lowGain"); break;
        case 2: f = stored ("midFreq"); g = stored ("midGain"); break;
        case 3: f = stored ("airFreq"); g = stored ("highGain"); break;
        case 4: f = stored ("presenceFreq"); g = stored ("presenceGain"); break;
        // The depth is stored as a positive cut, so it is negated here and in the notch's filter
        // design.
        default: f = stored ("notchFreq"); g = -stored ("notchDepth"); break;
    }
    return { frequencyToX (f), gainToY (g) };
}

int BrakmoorEQDisplay::hitBand (juce::Point<float> p) const
{
    int result = -1;
    // Only nodes closer than 18 pixels count. The nearest wins, and the lower band on a tie.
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

void BrakmoorEQDisplay::change (const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // Clamps and snaps in the parameter's own units before normalising, because the host is given
    // a value from 0 to 1.
    const float clamped = juce::jlimit (range.start, range.end, value);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (clamped)));
}

void BrakmoorEQDisplay::refresh()
{
    float now[16];
    bool changed = ! everRead;
    for (int i = 0; i < 16; ++i)
    {
        now[i] = valueOf (ids[i]);
        changed = changed || ! (now[i] == values[i]);
    }
    // 48000 is used until the processor has a sample rate. A new rate alone also forces a
    // redesign, as the filters depend on it.
    const double rate = processor.getSampleRate() > 0 ? processor.getSampleRate() : 48000.0;
    if (! changed && rate == displayRate)
        return;

    // Must come before the design calls, which read the new values through stored.
    std::copy (now, now + 16, values);
    displayRate = rate;
    everRead = true;

    // design() keeps what each section was computed from and skips unchanged ones
    bandFilters[0].design (BrakmoorBiquad::highPass, rate, stored ("lowCut"), shelfQ, 0.0);
    bandFilters[1].design (BrakmoorBiquad::lowShelf, rate, stored ("bassFreq"), shelfQ, stored ("lowGain"));
    bandFilters[2].design (BrakmoorBiquad::peaking, rate, stored ("midFreq"), stored ("midQ"), stored ("midGain"));
    bandFilters[3].design (BrakmoorBiquad::highShelf, rate, stored ("airFreq"), shelfQ, stored ("highGain"));
    bandFilters[4].design (BrakmoorBiquad::peaking, rate, stored ("presenceFreq"), stored ("presenceQ"), stored ("presenceGain"));
    bandFilters[5].design (BrakmoorBiquad::peaking, rate, stored ("notchFreq"), stored ("notchQ"), -stored ("notchDepth"));

    repaint();
}

double BrakmoorEQDisplay::magnitude (const BrakmoorBiquad& s, double frequency) const
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / displayRate;
    // This is z to the power -1 on the unit circle, so b1 and a1 multiply one delay, b2 and a2
    // two. The denominator's leading coefficient is taken as 1.
    const std::complex<double> z = std::polar (1.0, -w);
    const auto h = (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    // The floor turns a zero of the response into -240 dB instead of the logarithm of 0.
    return 20.0 * std::log10 (juce::jmax (std::abs (h), 1e-12));
}

// Filters in series multiply, so their decibels add up. The notch has its own switch and counts
// even when the equalizer is off; with both off the result is 0 dB.
double BrakmoorEQDisplay::responseDB (double frequency) const
{
    double db = 0.0;
    if (stored ("eqOn") > 0.5f)
        for (int b = 0; b < numNodes; ++b)
            db += magnitude (bandFilters[b], frequency);
    if (stored ("notchOn") > 0.5f)
        db += magnitude (bandFilters[5], frequency);
    return db;
}

void BrakmoorEQDisplay::analyse (bool on)
{
    auto& tap = processor.getEffects().tap;
    // Restarts the spectrum only when the state changes; further calls while it is on just poll
    // for new data.
    if (on != analysing)
    {
        analysing = on;
        spectrum.restart (tap, on);
        repaint();
    }
    if (analysing && spectrum.update (tap))
        repaint();
}

// Ends the gestures of selectedBand, so it must run before another band is selected. With no
// gesture open it does nothing.
void BrakmoorEQDisplay::endDrag()
{
    if (! gestureOpen)
        return;
    gestureOpen = false;
    for (auto& id : bandParameters (selectedBand))
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->endChangeGesture();
}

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
    // Repaints only when the hovered node changes, not on every movement.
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
    // Comes before select, while selectedBand still names the band whose gesture may be open.
    endDrag();
    const int b = hitBand (e.position);
    if (b < 0 || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    select (b);
    gestureOpen = true;
    // The whole drag becomes one gesture per parameter, closed by endDrag.
    for (auto& id : bandParameters (b))
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->beginChangeGesture();
}

void BrakmoorEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureOpen)
        return;
    const auto ids2 = bandParameters (selectedBand);
    change (ids2[0], (float) xToFrequency (e.position.x));
    // The low cut has a single parameter, so ids2[1] does not exist for band 0.
    if (selectedBand >= 1 && selectedBand <= 4)
        change (ids2[1], (float) yToGain (e.position.y));
    // Updates the copy at once so that the node follows the pointer.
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
    // Defaults are normalised, so they are converted back to real units for setParam.
    for (auto& id : bandParameters (b))
        if (auto* parameter = processor.parameters.getParameter (id))
            processor.setParam (id, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    // Q is not among the band's parameters and is reset separately, to 1.
    if (b == 2)
        processor.setParam ("midQ", 1.0f);
    if (b == 4)
        processor.setParam ("presenceQ", 1.0f);
    refresh();
}

void BrakmoorEQDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int b = hitBand (e.position);
    // Of the bands with a node, only these two have a Q parameter.
    if (b != 2 && b != 4)
        return;
    if (b != selectedBand)
    {
        endDrag();
        select (b);
    }
    const juce::String q = b == 2 ? "midQ" : "presenceQ";
    auto* parameter = processor.parameters.getParameter (q);
    if (parameter == nullptr)
        return;
    const float k = e.mods.isShiftDown() ? 0.1f : 1.0f;
    parameter->beginChangeGesture();
    // The exponential makes equal turns change Q by equal ratios: a deltaY of 0.5 multiplies it by
    // about 1.65, or by 1.05 with Shift. The opposite turn undoes it, apart from clamping and
    // snapping.
    change (q, stored (q.toRawUTF8()) * std::exp (wheel.deltaY * k));
    parameter->endChangeGesture();
    refresh();
}

// Paints from back to front: paper, grid, spectrum, single bands, summed response, nodes, header.
// It changes no parameter and uses the values of the last refresh.
void BrakmoorEQDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const auto area = plotArea();
    const float left = area.getX(), top = area.getY(), W = area.getWidth(), H = area.getHeight();
    const double fTop = topFrequency();
    const bool eqOn = stored ("eqOn") > 0.5f, notchOn = stored ("notchOn") > 0.5f;
    const juce::Colour gridColour (0xFFDED6C9), labelColour (0xFF665F56);

    g.setColour (paper);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setFont (semibold (11.0f));

    for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // frequencyToX would clamp these lines onto the right edge, so they are skipped.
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

    if (analysing)
    {
        const auto& levels = spectrum.getLevels();
        juce::Path p;
        p.startNewSubPath (left, top + H);
        int previous = 1;
        for (int i = 0; i <= (int) W; i += 2)
        {
            const float x = left + (float) i;
            // Converts the column's frequency to the nearest FFT bin; bin 0, the constant part, is
            // left out.
            const int bin = juce::jlimit (1, SpectrumView::numBins - 1,
                                          (int) std::lround (xToFrequency (x) * SpectrumView::fftSize / displayRate));
            float level = levels[(size_t) bin];
            // Takes the loudest bin since the previous column, so that narrow peaks survive where
            // one step spans several bins: going from 100 to 104 compares 101 to 104. Where
            // neighbouring columns share a bin, the loop does not run.
            for (int k = previous + 1; k <= bin; ++k)
                level = juce::jmax (level, levels[(size_t) k]);
            previous = bin;
            // The spectrum has its own scale, apart from the gain grid: -90 dB is the bottom, -45
            // half way up and 0 the top.
            p.lineTo (x, top + H - H * juce::jlimit (0.0f, 1.0f, (level + 90.0f) / 90.0f));
        }
        p.lineTo (left + W, top + H);
        p.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xABBD673C), 0, top, juce::Colour (0x28CA8556), 0, top + H, false));
        g.fillPath (p);
    }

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
        // The single curves stay visible with the equalizer off, only fainter.
        g.setColour (bandColours[b].withAlpha (eqOn ? 0.42f : 0.15f));
        g.strokePath (curve, juce::PathStrokeType (1.0f));
    }

    // The height gainToY gives for 0 dB.
    const float zeroY = top + 15.0f * H / 39.0f;
    juce::Path sum, fill;
    for (int i = 0; i <= (int) W; ++i)
    {
        const float x = left + (float) i;
        const float y = gainToY (responseDB (xToFrequency (x)));
        if (i == 0)
        {
            sum.startNewSubPath (x, y);
            // The fill starts and ends on the 0 dB line, so it covers the area between that line
            // and the response, for boosts and cuts alike.
            fill.startNewSubPath (x, zeroY);
        }
        else
            sum.lineTo (x, y);
        fill.lineTo (x, y);
    }
    fill.lineTo (left + (float) (int) W, zeroY);
    fill.closeSubPath();
    g.setColour (juce::Colour (0xFFBD683F).withAlpha (eqOn ? 0.09f : 0.025f));
    g.fillPath (fill);
    g.setColour (juce::Colour (eqOn || notchOn ? 0xFF372F27 : 0xFF776C60));
    g.strokePath (sum, juce::PathStrokeType (2.0f));

    for (int b = 0; b < numNodes; ++b)
    {
        const auto p = node (b);
        const auto colour = bandColours[b];
        // A selected or hovered node gets a halo and keeps its full colour even when the equalizer
        // is off.
        if (b == selectedBand || b == hoveredBand)
        {
            g.setColour (colour.withAlpha (0.18f));
            g.fillEllipse (p.x - 12, p.y - 12, 24, 24);
            g.setColour (colour);
        }
        else
            g.setColour (colour.withAlpha (eqOn ? 1.0f : 0.5f));
        g.fillEllipse (p.x - 5, p.y - 5, 10, 10);
        g.setColour (paper);
        g.fillEllipse (p.x - 2, p.y - 2, 4, 4);
    }

    g.setFont (semibold (12.0f));
    g.setColour (juce::Colour (0xFF685E50));
    const juce::Rectangle<float> header (12, 5, w - 24, 16);
    g.drawText ("Drag a dot   /   Wheel adjusts width", header, juce::Justification::centredRight, true);
    juce::String status = eqOn ? "EQ ON" : "EQ OFF";
    if (notchOn)
        status << "   /   LEGACY CUT";
    if (analysing)
    {
        status << "      POST EQ    -90 ... 0 dBFS";
        // Bin 0 is not a usable peak, so no frequency is shown for it.
        if (spectrum.getPeakBin() > 0)
            status << "     PEAK  " << spectrum.peakFrequency (displayRate) << " Hz";
    }
    // Shares the header rectangle with the hint above, one text on the left and one on the right.
    g.drawText (status, header, juce::Justification::centredLeft, true);
}

} // namespace corvantis
