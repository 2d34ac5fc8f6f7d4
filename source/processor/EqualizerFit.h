/*
 * Predicts the band levels a render would have after the equalizer and searches for the control
 * settings that bring their shape closest to a target. EqControls maps real values to positions
 * from 0 to 1, so the search can move hertz, Q and dB alike. EqModel sums the render's power into
 * slices once, then weights those sums by the filters' gains for each trial, without processing
 * audio. EqFitter turns the remaining differences into residuals and improves a Fit from a given
 * start. The model refers to the controls and the fitter to the model, so each must outlive the
 * one that uses it.
 */
#pragma once

#include "dsp/Biquad.h"
#include "processor/ReferenceSpectra.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace corvantis::matching
{

constexpr double outsideWeight = 0.25;        // of bands below 100 Hz and above 10 kHz in the equalizer's fit
constexpr double gainWeight = 0.05;           // against equalizer gain that buys nothing, per dB

// These values index ids, ranges and Fit::x, so a change of order must be made in ids too. The
// three notch controls stay last because refine leaves out everything from notchFreq on when the
// notch is off.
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
        // Only the ends and the interval are copied, so a skew in the parameter's own range has no
        // effect on positions. A control whose ID is not found keeps the default range of 0 to 1
        // without steps.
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
        // Logarithmic controls need a low end above zero. Between 100 and 1600, position 0.5 gives
        // 100 * 16^0.5 = 400, the same ratio from either end.
        const auto& r = ranges[control];
        x = juce::jlimit (0.0, 1.0, x);
        return logarithmic (control) ? r.low * std::pow (r.high / r.low, x) : r.low + (r.high - r.low) * x;
    }

    double position (int control, double v) const
    {
        const auto& r = ranges[control];
        // Clamping first makes a value outside the range land on position 0 or 1. Inside the range
        // this is the inverse of value(), provided high is above low.
        v = juce::jlimit (r.low, r.high, v);
        return logarithmic (control) ? std::log (v / r.low) / std::log (r.high / r.low) : (v - r.low) / (r.high - r.low);
    }

    // The value the parameter takes: on its step.
    float stepped (int control, double x) const
    {
        // Steps are counted from zero, not from the low end: with a step of 0.5, 3.3 becomes round
        // (6.6) * 0.5 = 3.5. A step of 0 leaves the value unrounded.
        const double step = ranges[control].step, v = value (control, x);
        return (float) (step > 0.0 ? std::round (v / step) * step : v);
    }

private:
    static bool logarithmic (int control)
    {
        // The gains and the notch depth are already in dB and may be zero or negative, where a
        // logarithm has no value, so they move linearly.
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
        // Rounding up makes the slices reach at least the upper edge of the last band.
        const int slices = (int) std::ceil (slicesPerOctave * std::log2 (high / low));
        std::vector<double> edges;
        for (int s = 0; s <= slices; ++s)
            edges.push_back (low * std::pow (2.0, s / slicesPerOctave));
        for (int s = 0; s < slices; ++s)
        {
            double sum = 0;
            int count = 0;
            // A bin on an edge belongs to the slice above it, so none is counted twice. Bin 0 (DC)
            // and bins past the spectrum's end are left out. Low slices can be narrower than a bin
            // and stay empty, which is why the bins are counted as well.
            for (int k = (int) std::ceil (edges[(size_t) s] / render.binHz); k * render.binHz < edges[(size_t) s + 1]; ++k)
                if (k > 0 && k < (int) render.power.size())
                {
                    sum += render.power[(size_t) k];
                    ++count;
                }
            const double centre = std::sqrt (edges[(size_t) s] * edges[(size_t) s + 1]);
            // The geometric mean is the centre on a logarithmic scale. The cap keeps the angle
            // below Nyquist: at 48 kHz no slice is evaluated above 23520 Hz.
            const double w = juce::MathConstants<double>::twoPi * std::min (centre, 0.49 * rate) / rate;
            slicePower.push_back (sum);
            sliceBins.push_back (count);
            cos1.push_back (std::cos (w));
            cos2.push_back (std::cos (2.0 * w));
        }
        for (int b = range.low; b <= range.high; ++b)
        {
            const int first = (int) std::lround (slicesPerOctave * std::log2 (bandEdge (b, -1.0) / low));
            // Each band takes 96 / 3 = 32 slices, a third of an octave, as a half-open range from
            // first. The limits keep both ends within the slices that exist.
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
        // Sections are stored by band index but multiplied as the first 5 or 6, so the notch must
        // have the last index for a count of 5 to leave it out.
        BrakmoorBiquad sections[6];
        if (x == nullptr)
            return levelsThrough (sections, 0);
        using Band = EqualizerBand;
        const auto band = [&] (Band::Index b, int frequency, int q, int gain)
        {
            // An index of -1 marks a control the band does not have: it then gets a Q of 1/sqrt(2)
            // or a gain of 0 dB. The test is >= 0 because lowCut is itself index 0.
            Band::design (sections[b], b, sampleRate, value (frequency, x[frequency]), q >= 0 ? value (q, x[q]) : 0.70710678,
                          gain >= 0 ? value (gain, x[gain]) : 0.0);
        };
        band (Band::lowCut, lowCut, -1, -1);
        band (Band::lowShelf, bassFreq, -1, lowGain);
        band (Band::mid, midFreq, midQ, midGain);
        band (Band::highShelf, airFreq, -1, highGain);
        band (Band::mid2, presenceFreq, presenceQ, presenceGain);
        if (notch)
            band (Band::notch, notchFreq, notchQ, notchDepth);
        return levelsThrough (sections, notch ? 6 : 5);
    }

private:
    std::vector<double> levelsThrough (const BrakmoorBiquad* sections, int count) const
    {
        std::vector<double> through (slicePower.size());
        for (size_t s = 0; s < through.size(); ++s)
        {
            // Filters in series multiply their power gains, so the order of the sections does not
            // matter here.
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
            // Dividing by the bins rather than the slices gives the mean power per bin, which
            // empty slices cannot pull down. A band without any power ends at the floor of -300 dB
            // instead of minus infinity.
            out.push_back (10.0 * std::log10 (sum / std::max (1, bins) + 1.0e-30));
        }
        return out;
    }

    static double power (const BrakmoorBiquad& q, double c1, double c2)
    {
        // This is the squared magnitude of the biquad on the unit circle with a0 taken as 1,
        // written in cos w and cos 2w so that the cosines can be computed once per slice. At w = 0
        // the numerator becomes (b0 + b1 + b2)^2.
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

// A point of the search. Without the notch its three positions in x are kept but have no effect,
// and the huge starting cost lets any ordinary computed cost win a comparison.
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
        // No weights means equal weights. Otherwise there must be one per target band, with a sum
        // above zero, because left() divides by it.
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
            // Removing the mean makes the fit follow the shape and ignore overall level.
            // Differences of 3 and 1 dB with weights 1 and 0.25 have a mean of 3.25 / 1.25 = 2.6,
            // which leaves 0.4 and -1.6.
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
        // The square root is undone when cost() squares the residual: a weight of 0.25 scales it
        // by 0.5 and its square by 0.25.
        for (size_t b = 0; b < r.size(); ++b)
            r[b] *= std::sqrt (weights[b]);
        // Each gain adds a residual of its own, pulling it towards 0 dB: 6 dB gives 0.3 and adds
        // 0.09 to the cost. Cuts and boosts count alike.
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

    // Each iteration linearises the residuals around the current point, solves for a damped step
    // and keeps it only if the true cost falls. The result is therefore never worse than the
    // start, but it is a local minimum at best, so the starting positions matter.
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
                // The probe steps towards the middle of the range. At position 1 a step upwards
                // would be clamped by value(), and the control would wrongly seem to have no
                // effect.
                const double h = x[free[(size_t) j]] > 0.5 ? -1.0e-4 : 1.0e-4;
                x[free[(size_t) j]] += h;
                const auto shifted = residuals (x, fit.notch);
                for (int i = 0; i < m; ++i)
                    jacobian[(size_t) (i * n + j)] = (shifted[(size_t) i] - r[(size_t) i]) / h;
            }

            // These are the normal equations: a is the Jacobian's transpose times itself, and g
            // the negative gradient (up to a factor of 2), so that a step along g lowers the cost.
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
                // Damping in proportion to the diagonal suits controls of very different
                // sensitivity. A large lambda gives short, cautious steps, a small one nearly the
                // full Gauss-Newton step; the added constant damps even a control without effect.
                for (int p = 0; p < n; ++p)
                    system[(size_t) (p * n + p)] += lambda * (a[(size_t) (p * n + p)] + 1.0e-9);
                const auto step = solve (system, g, n);
                Fit trial = fit;
                for (int j = 0; j < n; ++j)
                    trial.x[free[(size_t) j]] = juce::jlimit (0.0, 1.0, fit.x[free[(size_t) j]] + step[(size_t) j]);
                // The cost is taken after clamping, so a step cut short by a range's end is judged
                // by what it really achieves.
                trial.cost = cost (trial.x, trial.notch);
                if (trial.cost < fit.cost)
                {
                    // A gain of less than a billionth of the cost is still kept, but ends the
                    // search. Success relaxes the damping threefold and failure raises it
                    // fourfold; eight failures in a row also end it.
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
            // A column without a usable pivot is skipped. Back substitution leaves its unknown at
            // 0 by the same threshold, so that control stays where it is for this step.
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


// The equalizer (and the notch, where it helps) fitted to a target over the model's bands.
Fit fitEqualizer (const EqModel& model, const std::vector<double>& target);

} // namespace corvantis::matching
