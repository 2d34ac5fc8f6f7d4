#include "processor/ReferenceMatch.h"

#include "dsp/Biquad.h"
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace corvantis
{

namespace
{
    constexpr int centreBand = 68;                // 1 kHz
    constexpr double rangeFloorDb = 40.0;         // bands compared lie within this of the loudest band of each
    constexpr double lowestHz = 40.0, highestHz = 16000.0;
    constexpr float clipLevel = 0.999f;
    constexpr int clipRun = 3;
    constexpr int renderBlock = 1024;
    constexpr double outsideWeight = 0.25;        // of bands below 100 Hz and above 10 kHz in the equalizer's fit
    constexpr double gainWeight = 0.05;           // against equalizer gain that buys nothing, per dB

    using Values = std::vector<std::pair<juce::String, float>>;

    struct Cancelled
    {
    };

    bool cancelled (const ReferenceMatch::Settings& s) { return s.cancel != nullptr && s.cancel->load(); }

    // --- The recordings' checks -------------------------------------------------

    // First sample of a run of full-scale samples on any channel, or -1.
    int firstClip (const juce::AudioBuffer<float>& audio)
    {
        int first = -1;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const float* x = audio.getReadPointer (c);
            for (int i = 0, run = 0; i < audio.getNumSamples(); ++i)
            {
                run = std::abs (x[i]) >= clipLevel ? run + 1 : 0;
                if (run >= clipRun && (first < 0 || i - clipRun + 1 < first))
                {
                    first = i - clipRun + 1;
                    break;
                }
            }
        }
        return first;
    }

    // Seconds of 100 ms frames that are sound: above -60 dBFS and within 40 dB of
    // the loudest frame. Negative when the whole recording is below -70 dBFS.
    double soundSeconds (const ReferenceMatch::Recording& r)
    {
        const int frame = std::max (1, (int) (0.1 * r.sampleRate));
        std::vector<double> levels;
        double total = 0;
        for (int start = 0; start < r.audio.getNumSamples(); start += frame)
        {
            const int n = std::min (frame, r.audio.getNumSamples() - start);
            double sum = 0;
            for (int c = 0; c < r.audio.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    sum += (double) r.audio.getSample (c, start + i) * r.audio.getSample (c, start + i);
            total += sum;
            levels.push_back (sum / (n * r.audio.getNumChannels()));
        }
        const double meanPower = total / std::max (1, r.audio.getNumSamples() * r.audio.getNumChannels());
        if (levels.empty() || meanPower < 1.0e-7)
            return -1.0;
        const double loudest = *std::max_element (levels.begin(), levels.end());
        int count = 0;
        for (double l : levels)
            count += l > 1.0e-6 && l > loudest * 1.0e-4 ? 1 : 0;
        return count * frame / r.sampleRate;
    }

    bool checkRecording (const ReferenceMatch::Recording& r, const juce::String& what, const juce::String& clipAdvice,
                         juce::String& error)
    {
        if (r.audio.getNumChannels() < 1 || r.audio.getNumSamples() < 1 || ! (r.sampleRate >= 8000.0 && r.sampleRate <= 384000.0))
        {
            error = "The " + what + " must be a recording of 8 to 384 kHz.";
            return false;
        }
        for (int c = 0; c < r.audio.getNumChannels(); ++c)
            for (int i = 0; i < r.audio.getNumSamples(); ++i)
                if (! std::isfinite (r.audio.getSample (c, i)))
                {
                    error = "The " + what + " holds invalid samples.";
                    return false;
                }
        if (const int clip = firstClip (r.audio); clip >= 0)
        {
            error = "The " + what + " clips at " + juce::String (clip / r.sampleRate, 2) + " s; " + clipAdvice;
            return false;
        }
        const double sound = soundSeconds (r);
        if (sound < 0.0)
        {
            error = "The " + what + " is silent.";
            return false;
        }
        if (sound < 1.0)
        {
            error = "The " + what + " holds only " + juce::String (sound, 1) + " s of sound; give at least 1 s.";
            return false;
        }
        return true;
    }

    // --- Long-term spectra ------------------------------------------------------

    struct Psd
    {
        std::vector<double> power;   // per Hz, channels averaged
        double binHz = 1.0;
    };

    // Welch's average of Hann-windowed, half-overlapping frames of a few hertz' resolution.
    Psd welch (const ReferenceMatch::Recording& r)
    {
        int order = 10;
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
        return all > 0 && inBand >= 0.5 * all && spread >= 48;   // four octaves of twelfth-octave bands
    }

    // --- Distances --------------------------------------------------------------

    struct Range
    {
        int low = 0, high = -1;   // bands, inclusive
        int size() const { return high - low + 1; }
    };

    // The bands around 1 kHz where both spectra have energy.
    Range commonRange (const std::vector<double>& a, const std::vector<double>& b)
    {
        const double topA = *std::max_element (a.begin(), a.end()), topB = *std::max_element (b.begin(), b.end());
        const auto usable = [&] (int band) {
            const double f = ReferenceMatch::bandHz (band);
            return f >= lowestHz && f <= highestHz && a[(size_t) band] > topA - rangeFloorDb && b[(size_t) band] > topB - rangeFloorDb;
        };
        Range r;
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

    // --- The equalizer as the effect block runs it ------------------------------

    enum EqControl
    {
        lowCut, lowGain, bassFreq, midGain, midFreq, midQ, highGain, airFreq, presenceGain, presenceFreq, presenceQ,
        notchFreq, notchDepth, notchQ, numControls
    };

    // The equalizer's controls, their ranges and steps as the parameters give them,
    // and the positions (0 ... 1, logarithmic for frequencies and Qs) the fit moves.
    class EqControls
    {
    public:
        explicit EqControls (const juce::AudioProcessor& processor)
        {
            for (int c = 0; c < numControls; ++c)
                for (auto* parameter : processor.getParameters())
                    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter); p != nullptr && p->getParameterID() == ids[c])
                    {
                        const auto& r = p->getNormalisableRange();
                        ranges[c] = { r.start, r.end, r.interval > 0.0f ? r.interval : 0.0 };
                    }
        }

        static constexpr const char* ids[numControls] = {
            "lowCut", "lowGain", "bassFreq", "midGain", "midFreq", "midQ", "highGain", "airFreq",
            "presenceGain", "presenceFreq", "presenceQ", "notchFreq", "notchDepth", "notchQ",
        };

        double value (int control, double x) const
        {
            const auto& r = ranges[control];
            x = juce::jlimit (0.0, 1.0, x);
            return logarithmic (control) ? r.low * std::pow (r.high / r.low, x) : r.low + (r.high - r.low) * x;
        }

        double position (int control, double v) const
        {
            const auto& r = ranges[control];
            v = juce::jlimit (r.low, r.high, v);
            return logarithmic (control) ? std::log (v / r.low) / std::log (r.high / r.low) : (v - r.low) / (r.high - r.low);
        }

        // The value the parameter takes: on its step.
        float stepped (int control, double x) const
        {
            const double step = ranges[control].step, v = value (control, x);
            return (float) (step > 0.0 ? std::round (v / step) * step : v);
        }

    private:
        static bool logarithmic (int control)
        {
            return control != lowGain && control != midGain && control != highGain && control != presenceGain && control != notchDepth;
        }

        struct ControlRange
        {
            double low = 0.0, high = 1.0, step = 0.0;
        };
        ControlRange ranges[numControls];
    };

    // The levels the equalizer gives a render over each band of the range, in dB:
    // the render's power in narrow (96th-octave) slices of the band, each through
    // the equalizer's gain at its centre. Exact where the slices are narrow next
    // to the filters: a notch between the harmonics of the notes played takes
    // little from the band, one on them much.
    class EqModel
    {
    public:
        static constexpr double slicesPerOctave = 96.0;

        EqModel (const EqControls& c, const Psd& render, double rate, Range range) : controls (c), sampleRate (rate), bands (range)
        {
            const double low = bandEdge (range.low, -1.0), high = bandEdge (range.high, 1.0);
            const int slices = (int) std::ceil (slicesPerOctave * std::log2 (high / low));
            std::vector<double> edges;
            for (int s = 0; s <= slices; ++s)
                edges.push_back (low * std::pow (2.0, s / slicesPerOctave));
            for (int s = 0; s < slices; ++s)
            {
                double sum = 0;
                int count = 0;
                for (int k = (int) std::ceil (edges[(size_t) s] / render.binHz); k * render.binHz < edges[(size_t) s + 1]; ++k)
                    if (k > 0 && k < (int) render.power.size())
                    {
                        sum += render.power[(size_t) k];
                        ++count;
                    }
                const double centre = std::sqrt (edges[(size_t) s] * edges[(size_t) s + 1]);
                const double w = juce::MathConstants<double>::twoPi * std::min (centre, 0.49 * rate) / rate;
                slicePower.push_back (sum);
                sliceBins.push_back (count);
                cos1.push_back (std::cos (w));
                cos2.push_back (std::cos (2.0 * w));
            }
            for (int b = range.low; b <= range.high; ++b)
            {
                const int first = (int) std::lround (slicesPerOctave * std::log2 (bandEdge (b, -1.0) / low));
                members.emplace_back (juce::jlimit (0, slices - 1, first), juce::jlimit (1, slices, first + (int) slicesPerOctave / 3));
            }
        }

        double bandCentre (int index) const { return ReferenceMatch::bandHz (bands.low + index); }
        double value (int control, double x) const { return controls.value (control, x); }
        double position (int control, double v) const { return controls.position (control, v); }

        // x holds the controls' positions (0 ... 1), or is null for the render as it
        // is; the notch counts when notch is true.
        std::vector<double> levelsDb (const double* x, bool notch) const
        {
            BrakmoorBiquad sections[6];
            if (x == nullptr)
                return levelsThrough (sections, 0);
            sections[0].design (BrakmoorBiquad::highPass, sampleRate, value (lowCut, x[lowCut]), 0.70710678, 0.0);
            sections[1].design (BrakmoorBiquad::lowShelf, sampleRate, value (bassFreq, x[bassFreq]), 0.70710678, value (lowGain, x[lowGain]));
            sections[2].design (BrakmoorBiquad::peaking, sampleRate, value (midFreq, x[midFreq]), value (midQ, x[midQ]), value (midGain, x[midGain]));
            sections[3].design (BrakmoorBiquad::highShelf, sampleRate, value (airFreq, x[airFreq]), 0.70710678, value (highGain, x[highGain]));
            sections[4].design (BrakmoorBiquad::peaking, sampleRate, value (presenceFreq, x[presenceFreq]), value (presenceQ, x[presenceQ]),
                                value (presenceGain, x[presenceGain]));
            if (notch)
                sections[5].design (BrakmoorBiquad::peaking, sampleRate, value (notchFreq, x[notchFreq]), value (notchQ, x[notchQ]),
                                    -value (notchDepth, x[notchDepth]));
            return levelsThrough (sections, notch ? 6 : 5);
        }

    private:
        std::vector<double> levelsThrough (const BrakmoorBiquad* sections, int count) const
        {
            std::vector<double> through (slicePower.size());
            for (size_t s = 0; s < through.size(); ++s)
            {
                double g = 1.0;
                for (int k = 0; k < count; ++k)
                    g *= power (sections[k], cos1[s], cos2[s]);
                through[s] = slicePower[s] * g;
            }
            std::vector<double> out;
            out.reserve (members.size());
            for (const auto& [from, to] : members)
            {
                double sum = 0;
                int bins = 0;
                for (int s = from; s < to; ++s)
                {
                    sum += through[(size_t) s];
                    bins += sliceBins[(size_t) s];
                }
                out.push_back (10.0 * std::log10 (sum / std::max (1, bins) + 1.0e-30));
            }
            return out;
        }

        static double power (const BrakmoorBiquad& q, double c1, double c2)
        {
            const double num = q.b0 * q.b0 + q.b1 * q.b1 + q.b2 * q.b2 + 2.0 * (q.b0 * q.b1 + q.b1 * q.b2) * c1 + 2.0 * q.b0 * q.b2 * c2;
            const double den = 1.0 + q.a1 * q.a1 + q.a2 * q.a2 + 2.0 * (q.a1 + q.a1 * q.a2) * c1 + 2.0 * q.a2 * c2;
            return num / std::max (den, 1.0e-30);
        }

        const EqControls& controls;
        double sampleRate;
        Range bands;
        std::vector<double> slicePower, cos1, cos2;
        std::vector<int> sliceBins;
        std::vector<std::pair<int, int>> members;   // each band's slices
    };

    struct Fit
    {
        double x[numControls] {};
        bool notch = false;
        double cost = 1.0e30;
    };

    // Least squares of (reference - render through the equalizer - its mean) over the bands, by
    // Levenberg-Marquardt on the controls' positions within their ranges, with
    // a little weight against gain that buys nothing.
    class EqFitter
    {
    public:
        EqFitter (const EqModel& m, std::vector<double> t, std::vector<double> w = {})
            : model (m), target (std::move (t)), weights (std::move (w))
        {
            if (weights.empty())
                weights.assign (target.size(), 1.0);
        }

        // What is left per band, its (weighted) mean taken out, unweighted.
        std::vector<double> left (const double* x, bool notch) const
        {
            const auto levels = model.levelsDb (x, notch);
            std::vector<double> r (target.size());
            double mean = 0, total = 0;
            for (size_t b = 0; b < r.size(); ++b)
            {
                r[b] = target[b] - levels[b];
                mean += weights[b] * r[b];
                total += weights[b];
            }
            for (auto& v : r)
                v -= mean / total;
            return r;
        }

        std::vector<double> residuals (const double* x, bool notch) const
        {
            auto r = left (x, notch);
            for (size_t b = 0; b < r.size(); ++b)
                r[b] *= std::sqrt (weights[b]);
            for (int g : { lowGain, midGain, highGain, presenceGain })
                r.push_back (gainWeight * model.value (g, x[g]));
            if (notch)
                r.push_back (gainWeight * model.value (notchDepth, x[notchDepth]));
            return r;
        }

        double cost (const double* x, bool notch) const
        {
            double sum = 0;
            for (double v : residuals (x, notch))
                sum += v * v;
            return sum;
        }

        Fit refine (Fit fit) const
        {
            std::vector<int> free;
            for (int i = 0; i < numControls; ++i)
                if (fit.notch || i < notchFreq)
                    free.push_back (i);
            const int n = (int) free.size();
            double lambda = 1.0e-2;
            fit.cost = cost (fit.x, fit.notch);
            for (int iteration = 0; iteration < 80; ++iteration)
            {
                const auto r = residuals (fit.x, fit.notch);
                const int m = (int) r.size();
                std::vector<double> jacobian ((size_t) (m * n));
                for (int j = 0; j < n; ++j)
                {
                    double x[numControls];
                    std::copy (fit.x, fit.x + numControls, x);
                    const double h = x[free[(size_t) j]] > 0.5 ? -1.0e-4 : 1.0e-4;
                    x[free[(size_t) j]] += h;
                    const auto shifted = residuals (x, fit.notch);
                    for (int i = 0; i < m; ++i)
                        jacobian[(size_t) (i * n + j)] = (shifted[(size_t) i] - r[(size_t) i]) / h;
                }

                std::vector<double> a ((size_t) (n * n)), g ((size_t) n);
                for (int p = 0; p < n; ++p)
                {
                    for (int q = 0; q < n; ++q)
                    {
                        double sum = 0;
                        for (int i = 0; i < m; ++i)
                            sum += jacobian[(size_t) (i * n + p)] * jacobian[(size_t) (i * n + q)];
                        a[(size_t) (p * n + q)] = sum;
                    }
                    double sum = 0;
                    for (int i = 0; i < m; ++i)
                        sum += jacobian[(size_t) (i * n + p)] * r[(size_t) i];
                    g[(size_t) p] = -sum;
                }

                bool improved = false;
                for (int attempt = 0; attempt < 8 && ! improved; ++attempt)
                {
                    auto system = a;
                    for (int p = 0; p < n; ++p)
                        system[(size_t) (p * n + p)] += lambda * (a[(size_t) (p * n + p)] + 1.0e-9);
                    const auto step = solve (system, g, n);
                    Fit trial = fit;
                    for (int j = 0; j < n; ++j)
                        trial.x[free[(size_t) j]] = juce::jlimit (0.0, 1.0, fit.x[free[(size_t) j]] + step[(size_t) j]);
                    trial.cost = cost (trial.x, trial.notch);
                    if (trial.cost < fit.cost)
                    {
                        improved = fit.cost - trial.cost > 1.0e-9 * fit.cost;
                        fit = trial;
                        lambda = std::max (1.0e-7, lambda / 3.0);
                        if (! improved)
                            return fit;
                    }
                    else
                        lambda *= 4.0;
                }
                if (! improved)
                    break;
            }
            return fit;
        }

    private:
        // Gaussian elimination with partial pivoting of a small dense system.
        static std::vector<double> solve (std::vector<double> a, std::vector<double> b, int n)
        {
            for (int col = 0; col < n; ++col)
            {
                int pivot = col;
                for (int row = col + 1; row < n; ++row)
                    if (std::abs (a[(size_t) (row * n + col)]) > std::abs (a[(size_t) (pivot * n + col)]))
                        pivot = row;
                if (std::abs (a[(size_t) (pivot * n + col)]) < 1.0e-15)
                    continue;
                for (int k = 0; k < n; ++k)
                    std::swap (a[(size_t) (col * n + k)], a[(size_t) (pivot * n + k)]);
                std::swap (b[(size_t) col], b[(size_t) pivot]);
                for (int row = col + 1; row < n; ++row)
                {
                    const double f = a[(size_t) (row * n + col)] / a[(size_t) (col * n + col)];
                    for (int k = col; k < n; ++k)
                        a[(size_t) (row * n + k)] -= f * a[(size_t) (col * n + k)];
                    b[(size_t) row] -= f * b[(size_t) col];
                }
            }
            std::vector<double> x ((size_t) n, 0.0);
            for (int row = n - 1; row >= 0; --row)
            {
                if (std::abs (a[(size_t) (row * n + row)]) < 1.0e-15)
                    continue;
                double sum = b[(size_t) row];
                for (int k = row + 1; k < n; ++k)
                    sum -= a[(size_t) (row * n + k)] * x[(size_t) k];
                x[(size_t) row] = sum / a[(size_t) (row * n + row)];
            }
            return x;
        }

        const EqModel& model;
        std::vector<double> target, weights;
    };

    // The best least-squares fit from several starting points for the two mid
    // bands, with the notch (started at the deepest dips left) only when it takes
    // a tenth off what remains; then fits that bring down the largest difference
    // left from 100 Hz to 10 kHz, as long as they do.
    Fit fitEqualizer (const EqModel& model, const std::vector<double>& target)
    {
        // Bands from 100 Hz to 10 kHz count fully, those beyond a quarter: a
        // guitar's tone is there, and below it two performances differ most.
        const auto inside = [&model] (int band) { return model.bandCentre (band) > 99.0 && model.bandCentre (band) < 10100.0; };
        std::vector<double> baseWeights;
        for (int b = 0; b < (int) target.size(); ++b)
            baseWeights.push_back (inside (b) ? 1.0 : outsideWeight);
        const EqFitter fitter (model, target, baseWeights);
        Fit start;
        start.x[lowCut] = 0.0;
        start.x[lowGain] = start.x[midGain] = start.x[highGain] = start.x[presenceGain] = 0.5;
        start.x[bassFreq] = model.position (bassFreq, 120.0);
        start.x[airFreq] = model.position (airFreq, 6000.0);
        start.x[midQ] = model.position (midQ, 1.0);
        start.x[presenceQ] = model.position (presenceQ, 1.0);
        start.x[notchFreq] = model.position (notchFreq, 180.0);
        start.x[notchDepth] = 0.0;
        start.x[notchQ] = model.position (notchQ, 10.0);

        Fit best;
        for (double mid : { 300.0, 800.0, 2000.0 })
            for (double presence : { 1500.0, 5000.0 })
            {
                Fit trial = start;
                trial.x[midFreq] = model.position (midFreq, mid);
                trial.x[presenceFreq] = model.position (presenceFreq, presence);
                trial = fitter.refine (trial);
                if (trial.cost < best.cost)
                    best = trial;
            }

        // The notch starts at the deepest dips the equalizer left.
        const auto left = fitter.left (best.x, false);
        std::vector<int> order ((size_t) target.size());
        std::iota (order.begin(), order.end(), 0);
        std::sort (order.begin(), order.end(), [&left] (int a, int b) { return left[(size_t) a] < left[(size_t) b]; });
        Fit withNotch;
        for (size_t k = 0; k < 3 && k < order.size(); ++k)
        {
            if (left[(size_t) order[k]] > -0.5)
                break;
            Fit trial = best;
            trial.notch = true;
            trial.x[notchFreq] = model.position (notchFreq, model.bandCentre (order[k]));
            trial.x[notchDepth] = model.position (notchDepth, -2.0 * left[(size_t) order[k]]);
            trial.x[notchQ] = model.position (notchQ, 6.0);
            trial = fitter.refine (trial);
            if (trial.cost < withNotch.cost)
                withNotch = trial;
        }
        if (withNotch.cost < 0.9 * best.cost)
            best = withNotch;

        // Then the band from 100 Hz to 10 kHz left furthest off: each of the mid
        // bands and the notch in turn is tried there, the bands left off weighing
        // the more the further they are; the one that leaves the smallest largest
        // difference there is kept, as long as that helps.
        // Judged as the result is, by third-octave band levels, not by the finer
        // bands, whose single peaks would make the search chase what a third-octave
        // band averages out.
        const auto largestThere = [&model, &target, &inside] (const Fit& fit) {
            return largestThirdOctave (target, model.levelsDb (fit.x, fit.notch), [&model, &inside] (int b) {
                return inside (b) && std::lround (12.0 * std::log2 (model.bandCentre (b) / 1000.0)) % 4 == 0;
            });
        };
        const auto worstThere = [&inside] (const std::vector<double>& d) {
            int w = -1;
            for (size_t b = 0; b < d.size(); ++b)
                if (inside ((int) b) && (w < 0 || std::abs (d[b]) > std::abs (d[(size_t) w])))
                    w = (int) b;
            return std::max (0, w);
        };
        auto remaining = fitter.left (best.x, best.notch);
        for (int round = 0; round < 8; ++round)
        {
            std::vector<double> there;
            for (size_t b = 0; b < remaining.size(); ++b)
                if (inside ((int) b))
                    there.push_back (remaining[b]);
            const double spread = std::max (1.0e-3, rms (there));
            std::vector<double> weights;
            for (size_t b = 0; b < remaining.size(); ++b)
                weights.push_back (inside ((int) b) ? std::max (0.2, (remaining[b] / spread) * (remaining[b] / spread)) : outsideWeight);
            const EqFitter weighted (model, target, weights);

            // Each band that can move there, started there at two widths.
            const int worst = worstThere (remaining);
            const double hzThere = model.bandCentre (worst), offThere = remaining[(size_t) worst];
            std::vector<Fit> candidates { best };
            for (const double q : { 1.2, 3.0 })
            {
                for (const auto& [freq, gain, width] : { std::tuple (midFreq, midGain, midQ), std::tuple (presenceFreq, presenceGain, presenceQ) })
                {
                    Fit moved = best;
                    moved.x[freq] = model.position (freq, hzThere);
                    moved.x[gain] = model.position (gain, offThere);
                    moved.x[width] = model.position (width, q);
                    candidates.push_back (moved);
                }
                if (offThere < 0)
                {
                    Fit notched = best;
                    notched.notch = true;
                    notched.x[notchFreq] = model.position (notchFreq, hzThere);
                    notched.x[notchDepth] = model.position (notchDepth, -offThere);
                    notched.x[notchQ] = model.position (notchQ, 2.0 * q);
                    candidates.push_back (notched);
                }
            }
            std::vector<std::thread> fits;
            for (auto& candidate : candidates)
                fits.emplace_back ([&weighted, &candidate] { candidate = weighted.refine (candidate); });
            for (auto& f : fits)
                f.join();

            Fit chosen = best;
            double chosenLargest = largestThere (best);
            const double largestBefore = chosenLargest;
            for (const auto& candidate : candidates)
                if (const double largest = largestThere (candidate); largest < chosenLargest)
                {
                    chosen = candidate;
                    chosenLargest = largest;
                }
            if (chosenLargest > largestBefore - 0.02)
                break;
            chosen.cost = fitter.cost (chosen.x, chosen.notch);
            best = chosen;
            remaining = fitter.left (best.x, best.notch);
        }
        return best;
    }

    // --- Rendering --------------------------------------------------------------

    // Every parameter's value in program p: its default unless the program sets it.
    Values programValues (const juce::AudioProcessor& processor, int program)
    {
        const auto targets = FactoryPrograms::targets (program);
        Values all;
        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                float value = p->convertFrom0to1 (p->getDefaultValue());
                for (const auto& t : targets)
                    if (p->getParameterID() == t.id)
                        value = t.value;
                all.emplace_back (p->getParameterID(), value);
            }
        return all;
    }

    void applyValues (const Values& values, juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                for (const auto& [id, value] : values)
                    if (id == p->getParameterID())
                        if (const float normalised = p->convertTo0to1 (value); p->getValue() != normalised)
                            p->setValueNotifyingHost (normalised);
    }

    // The DI through the processor with these values, as an offline render does,
    // the reported latency removed.
    ReferenceMatch::Recording render (BrakmoorProcessor& processor, const Values& values, const ReferenceMatch::Recording& di,
                                      int length, const ReferenceMatch::Settings& settings)
    {
        const int inChannels = std::min (2, di.audio.getNumChannels());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);

        applyValues (values, processor);

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (di.sampleRate, renderBlock);
        processor.prepareToPlay (di.sampleRate, renderBlock);
        const int latency = processor.getLatencySamples();

        ReferenceMatch::Recording out;
        out.sampleRate = di.sampleRate;
        out.audio.setSize (2, length);
        out.audio.clear();
        juce::AudioBuffer<float> block (2, renderBlock);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < length + latency; pos += renderBlock)
        {
            if (cancelled (settings))
                throw Cancelled {};
            const int n = std::min (renderBlock, length + latency - pos);
            block.setSize (2, n, false, false, true);
            block.clear();
            for (int c = 0; c < inChannels; ++c)
                if (pos < length)
                    block.copyFrom (c, 0, di.audio, c, pos, std::min (n, length - pos));
            processor.processBlock (block, midi);
            for (int i = 0; i < n; ++i)
                if (const int at = pos + i - latency; at >= 0 && at < length)
                    for (int c = 0; c < 2; ++c)
                        out.audio.setSample (c, at, block.getSample (c, i));
        }
        processor.releaseResources();
        return out;
    }

    Values matchedValues (Values program, const EqControls& controls, const Fit& fit, double outputDb)
    {
        const auto set = [&program] (const juce::String& id, float value) {
            for (auto& [name, v] : program)
                if (name == id)
                    v = value;
        };
        set ("eqOn", 1.0f);
        set ("notchOn", fit.notch ? 1.0f : 0.0f);
        for (int c = 0; c < numControls; ++c)
            if (fit.notch || c < notchFreq)
                set (EqControls::ids[c], controls.stepped (c, fit.x[c]));
        // On top of the program's own output, which levels it to the dry signal.
        double programOutput = 0.0;
        for (const auto& [name, v] : program)
            if (name == "output")
                programOutput = v;
        set ("output", (float) juce::jlimit (-24.0, 24.0, std::round ((programOutput + outputDb) * 10.0) / 10.0));
        return program;
    }
}

double ReferenceMatch::bandHz (int band)
{
    return 1000.0 * std::pow (2.0, (band - centreBand) / 12.0);
}

std::vector<double> ReferenceMatch::bandLevels (const Recording& recording)
{
    return levelsOf (welch (recording), recording.sampleRate);
}

void ReferenceMatch::apply (const Result& result, juce::AudioProcessor& processor)
{
    applyValues (result.values, processor);
}

bool ReferenceMatch::run (const Recording& di, const Recording& reference, const Settings& settings, Result& result,
                          juce::String& error)
{
    if (! checkRecording (di, "DI", "record it again with less gain.", error)
        || ! checkRecording (reference, "reference", "use a recording that does not clip.", error))
        return false;

    const auto referencePsd = welch (reference);
    const auto referenceLevels = levelsOf (referencePsd, reference.sampleRate);
    if (! guitarLike (referencePsd, referenceLevels, reference.sampleRate))
    {
        error = "The reference has too little guitar-like energy: a guitar recording has most of its power "
                "from 70 Hz to 6 kHz, spread over several octaves.";
        return false;
    }

    const int length = std::min (di.audio.getNumSamples(), (int) (settings.maxSeconds * di.sampleRate));
    Recording analysed;
    analysed.sampleRate = di.sampleRate;
    analysed.audio.setSize (di.audio.getNumChannels(), length);
    for (int c = 0; c < di.audio.getNumChannels(); ++c)
        analysed.audio.copyFrom (c, 0, di.audio, c, 0, length);
    const auto range = commonRange (levelsOf (welch (analysed), di.sampleRate), referenceLevels);
    if (range.size() < 48)
    {
        error = "The DI and the reference have energy in common over less than four octaves around 1 kHz; "
                "they cannot be compared.";
        return false;
    }

    const auto report = [&settings] (double fraction) {
        if (settings.progress)
            settings.progress (fraction);
    };

    // Every program's render of the DI, on worker threads with a processor each.
    const int programs = FactoryPrograms::numPrograms;
    const int threads = juce::jlimit (1, 8, settings.threads > 0 ? settings.threads : (int) std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<BrakmoorProcessor>> processors;
    for (int t = 0; t < threads; ++t)
        processors.push_back (std::make_unique<BrakmoorProcessor>());

    std::vector<Psd> spectra ((size_t) programs);
    std::atomic<int> next { 0 }, done { 0 };
    std::atomic<bool> stopped { false };
    juce::WaitableEvent finished;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            try
            {
                for (int p = next++; p < programs && ! stopped; p = next++)
                {
                    spectra[(size_t) p] = welch (render (*processors[(size_t) t], programValues (*processors[(size_t) t], p),
                                                         analysed, length, settings));
                    ++done;
                    finished.signal();
                }
            }
            catch (const Cancelled&)
            {
                stopped = true;
            }
            finished.signal();
        });
    while (done.load() < programs && ! stopped.load())
    {
        finished.wait (50);
        report (0.9 * done.load() / programs);
    }
    for (auto& w : workers)
        w.join();
    if (stopped || cancelled (settings))
    {
        error = "Cancelled.";
        return false;
    }

    Result r;
    for (int p = 0; p < programs; ++p)
        r.programs.push_back ({ p, FactoryPrograms::name (p), rms (aligned (levelsOf (spectra[(size_t) p], di.sampleRate), referenceLevels, range)) });
    std::stable_sort (r.programs.begin(), r.programs.end(), [] (const Ranked& a, const Ranked& b) { return a.distanceDb < b.distanceDb; });
    r.program = r.programs.front().program;

    // The equalizer that brings the program's render closest to the reference.
    std::vector<double> target (referenceLevels.begin() + range.low, referenceLevels.begin() + range.high + 1);
    const EqControls controls (*processors[0]);
    const EqModel model (controls, spectra[(size_t) r.program], di.sampleRate, range);
    const auto fit = fitEqualizer (model, target);
    report (0.95);

    // The output keeps the program's loudness over the range compared.
    const auto before = model.levelsDb (nullptr, false), after = model.levelsDb (fit.x, fit.notch);
    double meanGain = 0;
    for (size_t b = 0; b < before.size(); ++b)
        meanGain += (after[b] - before[b]) / (double) before.size();
    r.values = matchedValues (programValues (*processors[0], r.program), controls, fit, -meanGain);
    r.notchUsed = fit.notch;

    // What the matched settings really render.
    std::vector<double> matched;
    try
    {
        matched = bandLevels (render (*processors[0], r.values, analysed, length, settings));
    }
    catch (const Cancelled&)
    {
        error = "Cancelled.";
        return false;
    }
    const auto left = aligned (matched, referenceLevels, range);
    r.residualDb = rms (left);
    r.lowHz = bandEdge (range.low, -1.0);
    r.highHz = bandEdge (range.high, 1.0);

    // Third-octave bands from 100 Hz to 10 kHz: centred on every fourth band.
    r.largestBandDb = largestThirdOctave (matched, referenceLevels, [&range] (int band) {
        return band >= std::max (range.low, centreBand - 40) && band <= std::min (range.high, centreBand + 40)
               && (band - centreBand) % 4 == 0;
    });

    report (1.0);
    result = std::move (r);
    return true;
}

} // namespace corvantis
