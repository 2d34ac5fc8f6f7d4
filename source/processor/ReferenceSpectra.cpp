/*
 * Turns a recording into a long-term power spectrum, then into band levels in dB, and measures how
 * far two sets of levels lie apart. The output of welch feeds levelsOf; commonRange then picks the
 * bands worth comparing, and aligned takes the difference over them for rms to condense into one
 * figure. Overall loudness drops out where aligned and largestThirdOctave remove the mean. The
 * functions share no state.
 */
#include "processor/ReferenceSpectra.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corvantis::matching
{

Psd welch (const ReferenceMatch::Recording& r)
{
    int order = 10;
    // Doubles the frame until a bin is at most 3 Hz wide: at 48 kHz, 8192 * 3 = 24576 falls short
    // and 16384 * 3 = 49152 is enough, so bins are 2.93 Hz. The cap at order 17 lets them widen
    // above 393 kHz.
    while ((1 << order) * 3.0 < r.sampleRate && order < 17)
        ++order;
    const int size = 1 << order, bins = size / 2 + 1;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) size), data ((size_t) size * 2);
    double windowPower = 0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
        windowPower += (double) window[(size_t) i] * window[(size_t) i];
    }

    Psd psd;
    psd.power.assign ((size_t) bins, 0.0);
    psd.binHz = r.sampleRate / size;
    const int n = r.audio.getNumSamples();
    int frames = 0;
    // The first frame runs even on a recording shorter than it, padded with zeros; later ones must
    // fit whole. With 20000 samples and frames of 16384, a second frame would end at 24576, so the
    // tail is left out.
    for (int start = 0; start == 0 || start + size <= n; start += size / 2)
    {
        for (int c = 0; c < r.audio.getNumChannels(); ++c)
        {
            const float* x = r.audio.getReadPointer (c);
            for (int i = 0; i < size; ++i)
                data[(size_t) i] = start + i < n ? x[start + i] * window[(size_t) i] : 0.0f;
            std::fill (data.begin() + size, data.end(), 0.0f);
            fft.performRealOnlyForwardTransform (data.data(), true);
            for (int k = 0; k < bins; ++k)
                psd.power[(size_t) k] += (double) data[(size_t) (2 * k)] * data[(size_t) (2 * k)]
                                         + (double) data[(size_t) (2 * k + 1)] * data[(size_t) (2 * k + 1)];
        }
        ++frames;
        if (start + size >= n)
            break;
    }
    // Dividing by window power and rate gives a density per Hz, comparable between recordings of
    // different length and rate; max avoids a division by zero without channels.
    const double scale = 1.0 / (std::max (1, frames * r.audio.getNumChannels()) * windowPower * r.sampleRate);
    for (auto& p : psd.power)
        p *= scale;
    return psd;
}

double bandEdge (int band, double side) { return ReferenceMatch::bandHz (band) * std::pow (2.0, side / 6.0); }

std::vector<double> levelsOf (const Psd& psd, double sampleRate)
{
    std::vector<double> levels ((size_t) ReferenceMatch::numBands, -300.0);
    for (int b = 0; b < ReferenceMatch::numBands; ++b)
    {
        const double low = bandEdge (b, -1.0), high = bandEdge (b, 1.0);
        // Edges rise with the band, so the rest would not fit either and keep -300. At 48 kHz the
        // limit is 21.6 kHz.
        if (high > 0.45 * sampleRate)
            break;
        const int k0 = std::max (1, (int) std::ceil (low / psd.binHz));
        const int k1 = std::min ((int) psd.power.size() - 1, (int) std::floor (high / psd.binHz));
        double sum = 0;
        int count = 0;
        for (int k = k0; k <= k1; ++k, ++count)
            sum += psd.power[(size_t) k];
        if (count == 0)   // narrower than a bin: the nearest one
            sum = psd.power[(size_t) juce::jlimit (1, (int) psd.power.size() - 1, (int) std::lround (ReferenceMatch::bandHz (b) / psd.binHz))], count = 1;
        // The mean, not the sum, keeps wider bands from reading louder: white noise comes out
        // flat. The tiny addend turns silence into -300 dB instead of minus infinity.
        levels[(size_t) b] = 10.0 * std::log10 (sum / count + 1.0e-30);
    }
    return levels;
}

// A guitar recording has most of its power from 70 Hz to 6 kHz, spread over
// several octaves there.
bool guitarLike (const Psd& psd, const std::vector<double>& levels, double sampleRate)
{
    double inBand = 0, all = 0;
    for (size_t k = 1; k < psd.power.size(); ++k)
    {
        const double f = (double) k * psd.binHz;
        if (f < 20.0 || f > std::min (20000.0, 0.5 * sampleRate))
            continue;
        all += psd.power[k];
        inBand += f >= 70.0 && f <= 6000.0 ? psd.power[k] : 0.0;
    }
    double loudest = -300.0;
    int first = -1, last = -1;
    for (int b = 0; b < ReferenceMatch::numBands; ++b)
    {
        const double f = ReferenceMatch::bandHz (b);
        if (f >= 70.0 && f <= 6000.0)
        {
            loudest = std::max (loudest, levels[(size_t) b]);
            if (first < 0)
                first = b;
            last = b;
        }
    }
    int spread = 0;
    for (int b = first; b >= 0 && b <= last; ++b)
        spread += levels[(size_t) b] > loudest - 30.0 ? 1 : 0;
    // Silence has all its levels at -300, which passes the spread count, and 0 >= 0 passes the
    // power test, so all > 0 is what rejects it. The 48 bands need not be adjacent.
    return all > 0 && inBand >= 0.5 * all && spread >= 48;   // four octaves of twelfth-octave bands
}

// The bands around 1 kHz where both spectra have energy.
Range commonRange (const std::vector<double>& a, const std::vector<double>& b)
{
    const double topA = *std::max_element (a.begin(), a.end()), topB = *std::max_element (b.begin(), b.end());
    const auto usable = [&] (int band) {
        const double f = ReferenceMatch::bandHz (band);
        return f >= lowestHz && f <= highestHz && a[(size_t) band] > topA - rangeFloorDb && b[(size_t) band] > topB - rangeFloorDb;
    };
    Range r;
    // Without energy at 1 kHz the range stays empty (size 0). Otherwise it grows outwards and
    // stops at the first unusable band on each side, so it has no gaps.
    if (! usable (centreBand))
        return r;
    r.low = r.high = centreBand;
    while (r.low > 0 && usable (r.low - 1))
        --r.low;
    while (r.high < ReferenceMatch::numBands - 1 && usable (r.high + 1))
        ++r.high;
    return r;
}

// The difference a - b per band of the range, its mean taken out.
std::vector<double> aligned (const std::vector<double>& a, const std::vector<double>& b, Range range)
{
    std::vector<double> d;
    for (int band = range.low; band <= range.high; ++band)
        d.push_back (a[(size_t) band] - b[(size_t) band]);
    // Differences of 3, 5 and 7 dB become -2, 0 and 2. An empty range gives an empty list, for
    // which rms returns 0, just as for a perfect match.
    const double mean = std::accumulate (d.begin(), d.end(), 0.0) / (double) d.size();
    for (auto& v : d)
        v -= mean;
    return d;
}

double rms (const std::vector<double>& d)
{
    double sum = 0;
    for (double v : d)
        sum += v * v;
    return std::sqrt (sum / (double) std::max<size_t> (1, d.size()));
}

// The largest difference of third-octave band levels (each the power of the five
// twelfth-octave bands it spans, the outer two by half), their mean taken out,
// over the third-octave centres `isCentre` admits: how the result is judged.
double largestThirdOctave (const std::vector<double>& a, const std::vector<double>& b,
                           const std::function<bool (int)>& isCentre)
{
    std::vector<double> d;
    for (int k = 2; k + 2 < (int) std::min (a.size(), b.size()); ++k)
    {
        if (! isCentre (k))
            continue;
        double pa = 0, pb = 0;
        for (int j = -2; j <= 2; ++j)
        {
            // The weights add up to 0.5 + 1 + 1 + 1 + 0.5 = 4 twelfths, one third of an octave.
            // Levels become powers first, since decibels cannot be summed.
            const double w = (j == -2 || j == 2) ? 0.5 : 1.0;
            pa += w * std::pow (10.0, a[(size_t) (k + j)] / 10.0);
            pb += w * std::pow (10.0, b[(size_t) (k + j)] / 10.0);
        }
        d.push_back (10.0 * std::log10 (pa / pb));
    }
    double mean = 0;
    for (double v : d)
        mean += v / (double) d.size();
    double largest = 0;
    for (double v : d)
        largest = std::max (largest, std::abs (v - mean));
    return largest;
}

} // namespace corvantis::matching
