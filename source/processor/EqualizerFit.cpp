#include "processor/EqualizerFit.h"

#include <algorithm>
#include <numeric>
#include <thread>
#include <tuple>

namespace corvantis::matching
{

namespace
{
    // Bands from 100 Hz to 10 kHz count fully, those beyond a quarter: a guitar's
    // tone is there, and below it two performances differ most.
    bool inside (const EqModel& model, int band)
    {
        return model.bandCentre (band) > 99.0 && model.bandCentre (band) < 10100.0;
    }

    // The best least-squares fit from several starting points for the two mid bands.
    Fit leastSquares (const EqModel& model, const EqFitter& fitter)
    {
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
        return best;
    }

    // The fit with the notch when it takes a tenth off what remains.
    Fit withNotchWhereItHelps (const EqModel& model, const EqFitter& fitter, const std::vector<double>& target, Fit best)
    {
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
        return best;
    }

    // Fits that bring down the largest third-octave difference left from 100 Hz to
    // 10 kHz, as long as they do.
    Fit largestDown (const EqModel& model, const EqFitter& fitter, const std::vector<double>& target, Fit best)
    {
        const auto inside = [&model] (int band) { return matching::inside (model, band); };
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
}

// The best least-squares fit, with the notch where it helps, then the largest
// difference left brought down.
Fit fitEqualizer (const EqModel& model, const std::vector<double>& target)
{
    std::vector<double> baseWeights;
    for (int b = 0; b < (int) target.size(); ++b)
        baseWeights.push_back (inside (model, b) ? 1.0 : outsideWeight);
    const EqFitter fitter (model, target, baseWeights);

    auto best = leastSquares (model, fitter);
    best = withNotchWhereItHelps (model, fitter, target, best);
    return largestDown (model, fitter, target, best);
}

} // namespace corvantis::matching
