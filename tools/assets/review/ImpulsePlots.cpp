// Review plots of the factory impulses: per impulse its magnitude response
// (1/6-octave smoothed) and its energy decay curve, one panel each, on one PNG.

#include "ImpulsePlots.h"

#include "impulses/DspKit.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace corvantis
{

using namespace DspKit;

namespace
{
    // One WAV file in memory, as readImpulse fills it and drawPanel reads it. All channels have
    // the same length, so code may take the length from channel 0 and index the others with it.
    struct Impulse
    {
        juce::String name;
        std::vector<Signal> channels;
        double rate = 48000.0;
    };

    // Gives false for a file that cannot be opened as WAV, holds no samples or fails to read. out
    // is filled only after the read has succeeded, so a failed call leaves it as it was.
    bool readImpulse (const juce::File& file, Impulse& out)
    {
        juce::WavAudioFormat wav;
        // release() hands the stream over to the reader, and the true flag has it deleted even
        // when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->lengthInSamples <= 0)
            return false;
        const auto length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, length);
        if (! reader->read (&buffer, 0, length, 0, true, true))
            return false;
        out.name = file.getFileName();
        out.rate = reader->sampleRate;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            Signal s ((size_t) length);
            for (int i = 0; i < length; ++i)
                s[(size_t) i] = buffer.getSample (c, i);
            out.channels.push_back (std::move (s));
        }
        return true;
    }

    // Smoothed magnitude in dB at the given frequencies.
    std::vector<double> magnitudeDb (const Signal& x, const std::vector<double>& freqs)
    {
        // Zero padding to at least 65536 points keeps the low end of short impulses smooth.
        const int n = nextPowerOfTwo (std::max (65536, (int) x.size() * 2));
        // A 10000-sample impulse doubles to 20000 and is raised to 65536 points; one of 48000
        // samples doubles to 96000 and is above that minimum already.
        const auto s = spectrum (x, n);
        // The input is real, so the upper half of the spectrum mirrors the lower and bins 0 to n /
        // 2 hold everything needed.
        std::vector<double> power ((size_t) n / 2 + 1);
        for (int k = 0; k <= n / 2; ++k)
            power[(size_t) k] = std::norm (s[(size_t) k]);
        // Prefix sums make each fractional-octave average one subtraction.
        std::vector<double> prefix (power.size() + 1, 0.0);
        // prefix[k] is the sum of the bins before k, so bins lo up to but not including hi sum to
        // prefix[hi] - prefix[lo].
        for (size_t k = 0; k < power.size(); ++k)
            prefix[k + 1] = prefix[k] + power[k];

        std::vector<double> db;
        // A twelfth of an octave on each side makes the sixth. At 1000 Hz the band is about 944 to
        // 1059 Hz; with 48 kHz and 65536 points that is bins 1288 to 1446, with hi at 1447.
        const double binHz = sampleRate / n, halfWidth = std::pow (2.0, 1.0 / 12.0);
        for (auto f : freqs)
        {
            auto lo = (int) std::floor (f / halfWidth / binHz), hi = (int) std::ceil (f * halfWidth / binHz);
            // The two limits keep at least one bin in the range, so the division by hi - lo is
            // never by zero, and a frequency beyond the last bin reads that last bin.
            lo = juce::jlimit (0, (int) power.size() - 1, lo);
            hi = juce::jlimit (lo + 1, (int) power.size(), hi);
            // The mean, not the sum, is taken, because the bands widen with frequency and a sum
            // would tilt the curve upwards. The floor holds silence at -200 dB instead of minus
            // infinity.
            db.push_back (10.0 * std::log10 (std::max (1.0e-20, (prefix[(size_t) hi] - prefix[(size_t) lo]) / (hi - lo))));
        }
        return db;
    }

    // Schroeder backward-integrated energy in dB against the total.
    std::vector<double> decayDb (const Signal& x)
    {
        // Each entry is the energy from that sample to the end, so the curve starts at 0 dB and
        // never rises. Samples 3 and 1 give energies 10 and 1, hence 0 and -10 dB.
        std::vector<double> edc (x.size());
        double sum = 0.0;
        for (size_t i = x.size(); i-- > 0;)
        {
            sum += x[i] * x[i];
            edc[i] = sum;
        }
        // The floors keep a silent signal defined: it comes out as -120 dB throughout, which t30
        // turns into 0 because both thresholds are met at the same sample.
        const double total = std::max (1.0e-30, sum);
        for (auto& v : edc)
            v = 10.0 * std::log10 (std::max (1.0e-12, v / total));
        return edc;
    }

    // Time (s) from -5 dB to -35 dB of the decay curve, extrapolated to 60 dB;
    // 0 when the curve does not reach -35 dB.
    double t30 (const std::vector<double>& edc)
    {
        // The first index at or below each threshold, with -1 for not found. As the curve never
        // rises, a is set by the time b is found and the loop can stop.
        int a = -1, b = -1;
        for (size_t i = 0; i < edc.size(); ++i)
        {
            if (a < 0 && edc[i] <= -5.0)
                a = (int) i;
            if (b < 0 && edc[i] <= -35.0)
            {
                b = (int) i;
                break;
            }
        }
        // The 30 dB span is doubled to stand for 60 dB. With a = 2400 and b = 16800 at 48 kHz,
        // 14400 samples become 28800, or 0.6 s.
        return (a >= 0 && b > a) ? 2.0 * (b - a) / sampleRate : 0.0;
    }

    // The 1 kHz octave (707 ... 1414 Hz) of x, through the FFT.
    Signal octaveAt1k (const Signal& x)
    {
        const int n = nextPowerOfTwo ((int) x.size() * 2);
        auto s = spectrum (x, n);
        for (int k = 0; k < n; ++k)
        {
            const double f = binFrequency (k, n);
            if (f < 707.0 || f > 1414.0)
                s[(size_t) k] = 0.0;
        }
        // Back to the time domain. The result is used only for a T30, and decayDb measures against
        // the signal's own total, so its overall gain does not matter.
        fft (s, true);
        return realPart (s, (int) x.size());
    }

    // Indexed by channel modulo 2 in both plots, so a channel has the same colour in each; a third
    // channel would repeat the first colour.
    const juce::Colour channelColours[] = { juce::Colour (0xff2f6db5), juce::Colour (0xffd0602a) };

    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const Impulse& imp)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (area);
        g.setColour (juce::Colours::lightgrey);
        g.drawRect (area);

        // Each removeFrom call shrinks inner, so the order sets the layout: title row first, then
        // three fifths of the width for the magnitude, and the rest for the decay.
        auto inner = area.reduced (8);
        auto title = inner.removeFromTop (18);
        const auto length = imp.channels.empty() ? 0 : (int) imp.channels[0].size();

        juce::String info;
        info << imp.name << "   " << imp.channels.size() << " ch, " << juce::String (length / imp.rate * 1000.0, 1)
             << " ms";
        for (size_t c = 0; c < imp.channels.size(); ++c)
        {
            const auto& x = imp.channels[c];
            // The strict comparison keeps the earliest sample when several share the largest
            // absolute value. The title shows this as a sample index, not in milliseconds.
            int peakAt = 0;
            for (int i = 0; i < length; ++i)
                if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) peakAt]))
                    peakAt = i;
            info << "   peak@" << peakAt << "  T30 " << juce::String (t30 (decayDb (x)) * 1000.0, 0) << " ms";
            // The 1 kHz figure is added only for impulses longer than 0.3 s, 14400 samples at 48
            // kHz. Here too, a printed 0 means that the decay did not reach -35 dB.
            if (length > 0.3 * imp.rate)
                info << " (1k: " << juce::String (t30 (decayDb (octaveAt1k (x))) * 1000.0, 0) << ")";
        }
        g.setColour (juce::Colours::black);
        g.setFont (13.0f);
        g.drawText (info, title, juce::Justification::centredLeft);

        auto magArea = inner.removeFromLeft (inner.getWidth() * 3 / 5).reduced (4);
        auto decArea = inner.reduced (4);
        g.setColour (juce::Colour (0xfff2f2f2));
        g.fillRect (magArea);
        g.fillRect (decArea);

        // Grid: decades and octaves on the magnitude plot, 10 dB steps.
        const double fLo = 20.0, fHi = 20000.0, dbSpan = 60.0;
        // Logarithmic axis from fLo at the left edge to fHi at the right. The range is three
        // decades, so 200 Hz lies at one third of the width and 2000 Hz at two thirds.
        const auto xOf = [&] (double f)
        { return magArea.getX() + (float) (std::log (f / fLo) / std::log (fHi / fLo)) * magArea.getWidth(); };
        g.setColour (juce::Colours::lightgrey);
        for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
            g.drawVerticalLine ((int) xOf (f), (float) magArea.getY(), (float) magArea.getBottom());
        // Six divisions match dbSpan. Multiplying before dividing keeps the integer rounding from
        // adding up from line to line.
        for (int d = 1; d < 6; ++d)
            g.drawHorizontalLine (magArea.getY() + magArea.getHeight() * d / 6, (float) magArea.getX(),
                                  (float) magArea.getRight());
        g.setFont (10.0f);
        g.setColour (juce::Colours::grey);
        for (auto [f, label] : { std::pair<double, const char*> { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } })
            g.drawText (label, (int) xOf (f) + 2, magArea.getBottom() - 12, 30, 12, juce::Justification::left);
        g.drawText ("10 dB/div", magArea.getX() + 2, magArea.getY() + 1, 60, 12, juce::Justification::left);

        std::vector<double> freqs;
        // 301 points in equal ratios, from 20 Hz at i = 0 through 200 Hz at i = 100 to 20 kHz at i
        // = 300, which xOf spaces evenly across the plot.
        for (int i = 0; i <= 300; ++i)
            freqs.push_back (fLo * std::pow (fHi / fLo, i / 300.0));

        // One top for all channels of the impulse, so their levels can be compared. Each panel
        // finds its own, so heights do not compare between panels.
        double top = -1.0e9;
        std::vector<std::vector<double>> mags;
        for (const auto& x : imp.channels)
        {
            mags.push_back (magnitudeDb (x, freqs));
            for (auto v : mags.back())
                top = std::max (top, v);
        }
        // Rounding up puts the grid lines on whole tens of dB: a maximum of 12.4 gives 20, and one
        // of -3.2 gives 0.
        top = 10.0 * std::ceil (top / 10.0);

        for (size_t c = 0; c < mags.size(); ++c)
        {
            juce::Path p;
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                // y grows downwards, so top maps to the upper edge. With top at 20, a value of -10
                // lies halfway down, and anything below -40 runs along the bottom edge.
                const auto y = magArea.getY() + (float) juce::jlimit (0.0, 1.0, (top - mags[c][i]) / dbSpan) * magArea.getHeight();
                const auto x = xOf (freqs[i]);
                if (i == 0)
                    p.startNewSubPath (x, y);
                else
                    p.lineTo (x, y);
            }
            g.setColour (channelColours[c % 2]);
            g.strokePath (p, juce::PathStrokeType (1.3f));
        }

        // Decay: 0 ... -80 dB over the file's length.
        g.setColour (juce::Colours::lightgrey);
        for (int d = 1; d < 8; ++d)
            g.drawHorizontalLine (decArea.getY() + decArea.getHeight() * d / 8, (float) decArea.getX(),
                                  (float) decArea.getRight());
        g.setColour (juce::Colours::grey);
        g.drawText ("EDC 10 dB/div, " + juce::String (length / imp.rate * 1000.0, 0) + " ms", decArea.getX() + 2,
                    decArea.getY() + 1, 160, 12, juce::Justification::left);
        for (size_t c = 0; c < imp.channels.size(); ++c)
        {
            const auto edc = decayDb (imp.channels[c]);
            juce::Path p;
            // At most 400 points are drawn. The curve never rises, so the samples skipped lie
            // between their drawn neighbours and no peak is lost.
            const int steps = std::min (400, (int) edc.size());
            for (int s = 0; s < steps; ++s)
            {
                // Spreads the steps from the first sample to the last: for 48000 samples, s = 1
                // gives 120 and s = 399 gives 47999. The product is formed in long long because it
                // could overflow an int for long files, and the max avoids dividing by zero for a
                // single sample.
                const auto i = (size_t) ((long long) s * ((long long) edc.size() - 1) / std::max (1, steps - 1));
                const auto x = decArea.getX() + (float) s / (float) std::max (1, steps - 1) * decArea.getWidth();
                const auto y = decArea.getY() + (float) juce::jlimit (0.0, 1.0, -edc[i] / 80.0) * decArea.getHeight();
                if (s == 0)
                    p.startNewSubPath (x, y);
                else
                    p.lineTo (x, y);
            }
            g.setColour (channelColours[c % 2]);
            g.strokePath (p, juce::PathStrokeType (1.3f));
        }
    }
}

namespace AssetGen
{
    // All impulses are loaded before anything is drawn. The first one that cannot be read ends the
    // run with its path in error and outFile untouched; on success error is not changed.
    bool renderImpulsePlots (const juce::File& plainDir, const juce::File& outFile, juce::String& error)
    {
        // Guitars, microphones, spaces, reverbs, each in index order.
        juce::StringArray names;
        // The order of the names fixes each panel's place on the sheet, left to right and then
        // down.
        for (int g = 1; g <= 12; ++g)
            names.add ("extra_" + juce::String (g) + ".wav");
        for (int m = 1; m <= 9; ++m)
            names.add ("mic_" + juce::String (m) + ".wav");
        // These count from 0 where the groups before count from 1, so this adds eight names, and
        // the list comes to 33 with the four reverbs.
        for (int k = 0; k <= 7; ++k)
            names.add ("space_" + juce::String (k) + ".wav");
        for (const auto* r : { "reverb_1_L.wav", "reverb_1_R.wav", "reverb_2_L.wav", "reverb_2_R.wav" })
            names.add (r);

        std::vector<Impulse> impulses;
        for (const auto& name : names)
        {
            Impulse imp;
            if (! readImpulse (plainDir.getChildFile (name), imp))
            {
                error = "cannot read " + plainDir.getChildFile (name).getFullPathName();
                return false;
            }
            impulses.push_back (std::move (imp));
        }

        constexpr int columns = 3, panelW = 640, panelH = 210;
        // Rounds up so that a last row only partly filled still gets its space; 33 impulses in 3
        // columns need 11 rows, an image of 1920 by 2310 pixels.
        const int rows = ((int) impulses.size() + columns - 1) / columns;
        juce::Image image (juce::Image::RGB, columns * panelW, rows * panelH, true);
        {
            // The inner block ends the Graphics before the image is encoded, so all drawing is
            // complete by then.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xffdddddd));
            // Panel 4 goes to column 1, row 1, at (640, 210). Taking 3 pixels off each side leaves
            // a 6-pixel gap of background between neighbours.
            for (size_t i = 0; i < impulses.size(); ++i)
                drawPanel (g, juce::Rectangle<int> ((int) (i % columns) * panelW, (int) (i / columns) * panelH, panelW, panelH).reduced (3),
                           impulses[i]);
        }

        // The PNG is built in memory first, so outFile is replaced only once the encoding has
        // succeeded.
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;
        if (! format.writeImageToStream (image, png) || ! outFile.replaceWithData (png.getData(), png.getDataSize()))
        {
            error = "cannot write " + outFile.getFullPathName();
            return false;
        }
        return true;
    }
}

} // namespace corvantis
