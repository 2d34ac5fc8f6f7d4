/*
 * Draws a capture result into an image of fixed size and encodes it as PNG in memory, without
 * touching a file. The drawing has two panels, the smoothed magnitude curve above and the
 * coherence bars below, which share one logarithmic frequency axis, so that a bar stands right
 * under the part of the curve it speaks for. The curve is computed here from the impulse by a
 * Fourier transform, while the coherence bands come ready from the result. The wording of a delay
 * is shared with the command-line report. Nothing is kept between calls.
 */
#include "CapturePlot.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace corvantis
{

namespace
{
    constexpr int width = 1000, height = 640;
    constexpr double lowHz = 20.0, highHz = 20000.0;
    constexpr double topDb = 6.0, bottomDb = -48.0;

    const juce::Colour background (0xff16181c), panel (0xff1f2228), grid (0xff343841), label (0xffb8bec8),
        curve (0xfff0b45a), good (0xff5fbf76), fair (0xffd9b24a), poor (0xffd0574f);

    // Level of the impulse at fine frequency steps, smoothed over a 1/24 octave and
    // referred to its maximum.
    std::vector<std::pair<double, double>> response (const juce::AudioBuffer<float>& impulse)
    {
        // 65,536 points give bins about 0.73 Hz apart at 48 kHz. A 500 ms impulse has only 24,000
        // samples; the zeros after it make the steps finer. The buffer is twice the size because
        // the transform leaves interleaved real and imaginary parts in it, of which the bins from
        // 0 to size / 2 are read.
        constexpr int order = 16, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2, 0.0f);
        const int n = std::min (size, impulse.getNumSamples());
        std::copy (impulse.getReadPointer (0), impulse.getReadPointer (0) + n, data.begin());
        fft.performRealOnlyForwardTransform (data.data(), true);
        std::vector<double> power ((size_t) size / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = (double) data[2 * k] * data[2 * k] + (double) data[2 * k + 1] * data[2 * k + 1];

        std::vector<std::pair<double, double>> points;
        // Half of the 1/24 octave window, as a factor to either side of the centre. The loop steps
        // by 1/96 octave, so neighbouring windows overlap and the curve stays smooth.
        const double binHz = BodyCapture::outputRate / size, half = std::pow (2.0, 1.0 / 48.0);
        double maxDb = -300.0;
        for (double f = lowHz; f <= highHz; f *= std::pow (2.0, 1.0 / 96.0))
        {
            // Rounding outwards gives each window at least one bin, even where bins are coarse
            // against it: at 20 Hz it spans bins 26 to 28. The lower limit of 1 leaves out the
            // constant component in bin 0.
            const int k0 = std::max (1, (int) std::floor (f / half / binHz));
            const int k1 = std::max (k0, (int) std::ceil (f * half / binHz));
            double sum = 0;
            for (int k = k0; k <= k1 && k < (int) power.size(); ++k)
                sum += power[(size_t) k];
            // The mean and not the sum, or the wider windows at high frequencies would read
            // louder. The tiny addend keeps the logarithm finite when the power is 0.
            const double db = 10.0 * std::log10 (sum / (k1 - k0 + 1) + 1.0e-30);
            points.push_back ({ f, db });
            maxDb = std::max (maxDb, db);
        }
        for (auto& p : points)
            p.second -= maxDb;
        return points;
    }

    // Equal ratios take equal widths: 200 Hz lies a third of the way from 20 Hz to 20 kHz, at x =
    // 370 in a panel that starts at 70 and is 900 wide. The frequency must be positive, and one
    // outside the axis lands outside the area, so callers clamp first.
    float xOf (double hz, juce::Rectangle<float> area)
    {
        return area.getX() + area.getWidth() * (float) (std::log (hz / lowHz) / std::log (highHz / lowHz));
    }

    juce::String hzText (double hz)
    {
        return hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + "k" : juce::String ((int) hz);
    }

    // Labels go below the area, in the font the caller has set; only the colour is changed here.
    void frequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, bool labels)
    {
        for (double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            const float x = xOf (hz, area);
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            if (labels)
            {
                g.setColour (label);
                g.drawText (hzText (hz), juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                            juce::Justification::centred);
            }
        }
    }
}

// Paints in layers: background, panel, grid, then data. A panel filled later would cover its own
// grid.
juce::Image CapturePlot::draw (const BodyCapture::Result& result)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("Captured body response", 24, 14, 600, 26, juce::Justification::centredLeft);
    g.setColour (label);
    g.setFont (juce::Font (14.0f));
    g.drawText (juce::String (result.lengthMs, 1) + " ms" + (result.lengthFromDecay ? " (from the decay)" : "")
                    + (result.minimumPhase ? ", minimum phase" : "") + ", response starts "
                    + fromPickup (result.onsetMs) + ", " + juce::String (result.segments) + " averages",
                24, 40, 900, 18, juce::Justification::centredLeft);

    // Magnitude.
    const juce::Rectangle<float> top (70.0f, 76.0f, (float) width - 100.0f, 340.0f);
    g.setColour (panel);
    g.fillRect (top);
    frequencyGrid (g, top, true);
    g.setFont (juce::Font (12.0f));
    // The curve peaks at 0 dB, so the axis up to 6 dB leaves room above it: the 0 dB line falls at
    // about y = 114 in a panel from 76 to 416.
    for (double db = 0.0; db >= bottomDb; db -= 12.0)
    {
        const float y = top.getY() + top.getHeight() * (float) ((topDb - db) / (topDb - bottomDb));
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, top.getX(), top.getRight());
        g.setColour (label);
        g.drawText (juce::String ((int) db) + " dB", juce::Rectangle<float> (8.0f, y - 8.0f, 56.0f, 16.0f),
                    juce::Justification::centredRight);
    }
    juce::Path path;
    bool first = true;
    for (const auto& [hz, db] : response (result.impulse))
    {
        const float x = xOf (hz, top);
        // Levels under the axis are held at its lower end, so the curve runs along the panel's
        // edge there and not into the coherence panel.
        const float y = top.getY() + top.getHeight() * (float) ((topDb - juce::jlimit (bottomDb, topDb, db)) / (topDb - bottomDb));
        if (first)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
        first = false;
    }
    g.setColour (curve);
    g.strokePath (path, juce::PathStrokeType (2.0f));

    // Coherence per third octave.
    const juce::Rectangle<float> bottom (70.0f, 460.0f, (float) width - 100.0f, 130.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Coherence per third-octave band", 70, 434, 300, 18, juce::Justification::centredLeft);
    g.setColour (label);
    g.setFont (juce::Font (13.0f));
    g.drawText ("how closely the microphone follows the pickup: trust the response where the bars are green",
                330, 434, 640, 18, juce::Justification::centredRight);
    g.setColour (panel);
    g.fillRect (bottom);
    frequencyGrid (g, bottom, true);
    g.setFont (juce::Font (12.0f));
    // The lines at 0.5 and 0.8 mark the levels at which the bars change colour.
    for (double c : { 0.0, 0.5, 0.8, 1.0 })
    {
        const float y = bottom.getBottom() - bottom.getHeight() * (float) c;
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, bottom.getX(), bottom.getRight());
        g.setColour (label);
        g.drawText (juce::String (c, 1), juce::Rectangle<float> (8.0f, y - 8.0f, 56.0f, 16.0f), juce::Justification::centredRight);
    }
    for (const auto& band : result.bands (1.0 / 3.0, lowHz, highHz))
    {
        // Bands reaching past the axis are cut to it. One pixel off either side leaves a gap
        // between bars: a third of an octave is about 30 pixels wide, its bar 28. The minimum of
        // one pixel keeps a narrow remainder visible.
        const float x0 = xOf (std::max (lowHz, band.lowHz), bottom) + 1.0f;
        const float x1 = xOf (std::min (highHz, band.highHz), bottom) - 1.0f;
        const float h = bottom.getHeight() * juce::jlimit (0.0f, 1.0f, band.coherence);
        g.setColour (band.coherence >= 0.8f ? good : band.coherence >= 0.5f ? fair : poor);
        g.fillRect (juce::Rectangle<float> (x0, bottom.getBottom() - h, std::max (1.0f, x1 - x0), h));
    }
    g.setColour (label);
    g.drawText ("Hz", juce::Rectangle<float> (bottom.getRight() - 40.0f, bottom.getBottom() + 20.0f, 40.0f, 16.0f),
                juce::Justification::centredRight);
    return image;
}

juce::MemoryBlock CapturePlot::png (const BodyCapture::Result& result)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (draw (result), out))
        return {};
    return out.getMemoryBlock();
}

// The words carry the direction, so the number is printed without its sign; exactly 0 counts as
// after.
juce::String CapturePlot::fromPickup (double ms)
{
    return juce::String (std::abs (ms), 2) + (ms < 0.0 ? " ms before the pickup" : " ms after the pickup");
}

} // namespace corvantis
