#include "GuitarBodies.h"

#include "processor/ImpulseLibrary.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace DspKit;

namespace GuitarBodies
{
    namespace
    {
        // ---- polarity plan --------------------------------------------------

        struct Table
        {
            int n;
            std::vector<std::vector<int>> s; // +1 same polarity, -1 inverted
        };

        Table readTable (const std::uint32_t* inverted, int n)
        {
            Table t { n, std::vector<std::vector<int>> ((size_t) n, std::vector<int> ((size_t) n, 1)) };
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    if (a != b && ((inverted[a] >> b) & 1u) != 0)
                        t.s[(size_t) a][(size_t) b] = -1;
            return t;
        }

        // Signs of a balanced group (first member +1), or empty when the group
        // cannot be given consistent signs.
        std::vector<int> labels (const Table& t, std::uint32_t mask)
        {
            std::vector<int> label ((size_t) t.n, 0);
            int first = -1;
            for (int a = 0; a < t.n; ++a)
                if ((mask >> a) & 1u)
                {
                    if (first < 0)
                        first = a;
                    label[(size_t) a] = first == a ? 1 : t.s[(size_t) first][(size_t) a];
                }
            for (int a = 0; a < t.n; ++a)
                for (int b = a + 1; b < t.n; ++b)
                    if (label[(size_t) a] != 0 && label[(size_t) b] != 0
                        && label[(size_t) a] * label[(size_t) b] != t.s[(size_t) a][(size_t) b])
                        return {};
            return label;
        }

        // Worst shared fraction over all pairs: shared groups / sqrt(groups of a * groups of b);
        // 0 when some pair shares no group.
        double quality (int n, const std::vector<std::uint32_t>& groups)
        {
            double worst = 1.0;
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                {
                    int shared = 0, na = 0, nb = 0;
                    for (auto m : groups)
                    {
                        const bool ia = (m >> a) & 1u, ib = (m >> b) & 1u;
                        na += ia;
                        nb += ib;
                        shared += ia && ib;
                    }
                    if (shared == 0)
                        return 0.0;
                    worst = std::min (worst, shared / std::sqrt ((double) na * nb));
                }
            return worst;
        }
    }

    PolarityPlan solvePolarity (const std::uint32_t* inverted, int n)
    {
        jassert (n > 0 && n <= 20);
        const auto table = readTable (inverted, n);

        // Maximal balanced groups, in increasing mask order.
        std::vector<std::uint32_t> balanced;
        const std::uint32_t full = (1u << n) - 1u;
        std::vector<char> isBalanced (full + 1u, 0);
        for (std::uint32_t m = 1; m <= full; ++m)
            isBalanced[m] = ! labels (table, m).empty();
        std::vector<std::uint32_t> maximal;
        for (std::uint32_t m = 1; m <= full; ++m)
        {
            if (! isBalanced[m])
                continue;
            bool extendable = false;
            for (int a = 0; a < n && ! extendable; ++a)
                extendable = ((m >> a) & 1u) == 0 && isBalanced[m | (1u << a)];
            if (! extendable)
                maximal.push_back (m);
        }

        // The smallest cover of all pairs; among those the best worst pair, then
        // the first in enumeration order.
        std::vector<std::uint32_t> best;
        double bestQuality = 0.0;
        const auto count = (int) maximal.size();
        for (int k = 1; k <= count && best.empty(); ++k)
        {
            std::vector<int> pick ((size_t) k);
            std::iota (pick.begin(), pick.end(), 0);
            for (long long tries = 0; tries < 2000000; ++tries)
            {
                std::vector<std::uint32_t> groups;
                for (auto i : pick)
                    groups.push_back (maximal[(size_t) i]);
                const auto q = quality (n, groups);
                if (q > bestQuality + 1.0e-12)
                {
                    bestQuality = q;
                    best = groups;
                }

                int i = k - 1;
                while (i >= 0 && pick[(size_t) i] == count - k + i)
                    --i;
                if (i < 0)
                    break;
                ++pick[(size_t) i];
                for (int j = i + 1; j < k; ++j)
                    pick[(size_t) j] = pick[(size_t) (j - 1)] + 1;
            }
        }
        if (best.empty()) // not reachable for a symmetric table: pairs are always balanced
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    best.push_back ((1u << a) | (1u << b));

        PolarityPlan plan;
        plan.numSets = (int) best.size();
        plan.sign.assign ((size_t) n, std::vector<int> ((size_t) plan.numSets, 0));
        for (int s = 0; s < plan.numSets; ++s)
        {
            const auto l = labels (table, best[(size_t) s]);
            for (int g = 0; g < n; ++g)
                plan.sign[(size_t) g][(size_t) s] = l[(size_t) g];
        }
        return plan;
    }

    namespace
    {
        // ---- body model -----------------------------------------------------

        struct Envelope
        {
            std::vector<std::pair<double, double>> points; // (Hz, dB), rising frequencies

            double db (double f) const
            {
                if (points.empty())
                    return 0.0;
                if (f <= points.front().first)
                    return points.front().second;
                if (f >= points.back().first)
                    return points.back().second;
                for (size_t i = 1; i < points.size(); ++i)
                    if (f <= points[i].first)
                    {
                        const auto& [f0, d0] = points[i - 1];
                        const auto& [f1, d1] = points[i];
                        const double t = std::log (f / f0) / std::log (f1 / f0);
                        return d0 + (d1 - d0) * t;
                    }
                return points.back().second;
            }
        };

        bool readEnvelope (const Recipe& r, const juce::String& section, const char* key, Envelope& env,
                           juce::String& error)
        {
            const auto v = r.numbers (section, key, 2, error);
            if (error.isNotEmpty())
                return false;
            if (v.size() % 2 != 0)
            {
                error = "[" + section + "] " + key + " needs frequency / dB pairs";
                return false;
            }
            for (size_t i = 0; i < v.size(); i += 2)
            {
                if (v[i] <= 0.0 || (! env.points.empty() && v[i] <= env.points.back().first))
                {
                    error = "[" + section + "] " + key + ": frequencies must rise";
                    return false;
                }
                env.points.emplace_back (v[i], v[i + 1]);
            }
            return true;
        }

        // Adds A e^(-a t) sin(w t) from sample `start` on, with a from the Q.
        void addMode (Signal& x, int start, double f, double q, double amplitude)
        {
            if (f <= 0.0 || f >= 0.5 * sampleRate || q <= 0.0)
                return;
            const double alpha = pi * f / q;
            const Complex step = std::exp (Complex (-alpha, 2.0 * pi * f) / sampleRate);
            Complex p (1.0, 0.0);
            for (size_t i = (size_t) std::max (0, start); i < x.size(); ++i)
            {
                x[i] += amplitude * p.imag();
                p *= step;
                if (std::abs (p) < 1.0e-9)
                    break;
            }
        }

        // Peak level (re the onset's flat level) to the amplitude of one mode.
        double amplitudeForPeak (double f, double q, double peakDb)
        {
            return 2.0 * (pi * f / q) * dbToGain (peakDb) / sampleRate;
        }

        struct OnsetLayout
        {
            std::vector<double> lowU, highU; // band edges on the warped scale
            double warp = 2000.0, taper = 0.5;
            int delay = 96; // samples from t = 0 to the centre of the pulses
            int groups = 0; // polarity sets, plus one group of bands without onset
            int fftSize = 16384;

            double frequencyOf (double u) const { return warp * std::sinh (u); }
        };

        bool readOnsetLayout (const Recipe& r, int numSets, OnsetLayout& layout, juce::String& error)
        {
            const auto low = r.number ("onset", "band_low", 300.0, error);
            const auto high = r.number ("onset", "band_high", 16000.0, error);
            layout.warp = r.number ("onset", "band_warp", 2000.0, error);
            layout.taper = juce::jlimit (0.0, 1.0, r.number ("onset", "band_taper", 0.5, error));
            const auto perSet = (int) r.number ("onset", "bands_per_set", 3.0, error);
            layout.delay = (int) std::lround (r.number ("onset", "delay_ms", 2.0, error) * sampleRate / 1000.0);
            if (error.isNotEmpty())
                return false;
            if (! (low > 0.0 && high > low && high < 0.5 * sampleRate && layout.warp > 0.0 && perSet >= 1))
            {
                error = "[onset] needs 0 < band_low < band_high < 24000, band_warp > 0 and bands_per_set >= 1";
                return false;
            }
            // One extra group per round holds no onset at all: the bands where the
            // plate modes and the dense region live, so that they never meet an
            // onset of another guitar in the cross-correlation.
            layout.groups = numSets + ((int) r.number ("onset", "tail_group", 1.0, error) != 0 ? 1 : 0);
            const auto total = layout.groups * perSet;
            const double u0 = std::asinh (low / layout.warp), u1 = std::asinh (high / layout.warp);
            const double du = (u1 - u0) / total;
            for (int b = 0; b < total; ++b)
            {
                layout.lowU.push_back (u0 + b * du);
                layout.highU.push_back (u0 + (b + 1) * du);
            }
            return true;
        }

        // Magnitude of band b on the bins of the layout's transform: flat inside
        // the band, raised-cosine edges on the warped scale.
        std::vector<double> bandMagnitude (const OnsetLayout& layout, int band)
        {
            const int n = layout.fftSize;
            const double lo = layout.lowU[(size_t) band], hi = layout.highU[(size_t) band];
            const double edge = 0.5 * layout.taper * (hi - lo);
            std::vector<double> m ((size_t) n, 0.0);
            for (int k = 0; k < n; ++k)
            {
                const double u = std::asinh (binFrequency (k, n) / layout.warp);
                if (u <= lo || u >= hi)
                    continue;
                double v = 1.0;
                if (edge > 0.0 && u < lo + edge)
                    v = 0.5 - 0.5 * std::cos (pi * (u - lo) / edge);
                else if (edge > 0.0 && u > hi - edge)
                    v = 0.5 - 0.5 * std::cos (pi * (hi - u) / edge);
                m[(size_t) k] = v;
            }
            return m;
        }

        // Which polarity set each band serves. Two guitars that share one set
        // correlate like that set's bands with themselves: a sparse comb whose
        // autocorrelation has side lobes. The bands go to the sets round by round
        // (each round of numSets neighbouring bands gives every set one, so the
        // sets get about equal energy); among a fixed series of shuffles of the
        // rounds, take the one whose sets, alone and two together, have the lowest
        // side lobes within the +-20 ms the alignment searches. `weight` is the
        // typical level of each band.
        std::vector<int> assignBands (const OnsetLayout& layout, const std::vector<double>& weight, int numSets,
                                      int candidates)
        {
            const auto numBands = (int) layout.lowU.size();
            const int n = layout.fftSize, maxLag = (int) (0.02 * sampleRate), mainLobe = 4;

            // Autocorrelation of each band alone, lags 0 ... maxLag.
            std::vector<std::vector<double>> r ((size_t) numBands);
            for (int b = 0; b < numBands; ++b)
            {
                const auto m = bandMagnitude (layout, b);
                std::vector<Complex> p ((size_t) n);
                for (int k = 0; k < n; ++k)
                    p[(size_t) k] = weight[(size_t) b] * weight[(size_t) b] * m[(size_t) k] * m[(size_t) k];
                fft (p, true);
                r[(size_t) b].resize ((size_t) maxLag + 1);
                for (int t = 0; t <= maxLag; ++t)
                    r[(size_t) b][(size_t) t] = p[(size_t) t].real();
            }

            std::vector<int> best;
            double bestScore = 1.0e9;
            for (int c = 0; c < candidates; ++c)
            {
                std::vector<int> setOf ((size_t) numBands);
                Random rng (seedFor ("onset bands", (std::uint64_t) c));
                if (juce::SystemStats::getEnvironmentVariable ("GB_RANDOM", {}).isNotEmpty()) // DEBUG-TEMP
                {
                    for (int b = 0; b < numBands; ++b)
                        setOf[(size_t) b] = b % layout.groups;
                    for (int i = numBands - 1; i > 0; --i)
                        std::swap (setOf[(size_t) i], setOf[(size_t) (rng.next() % (std::uint64_t) (i + 1))]);
                }
                else
                for (int start = 0; start < numBands; start += layout.groups)
                {
                    std::vector<int> order ((size_t) layout.groups);
                    std::iota (order.begin(), order.end(), 0);
                    for (int i = layout.groups - 1; i > 0; --i)
                        std::swap (order[(size_t) i], order[(size_t) (rng.next() % (std::uint64_t) (i + 1))]);
                    for (int i = 0; i < layout.groups && start + i < numBands; ++i)
                        setOf[(size_t) (start + i)] = order[(size_t) i];
                }

                std::vector<std::vector<double>> sum ((size_t) layout.groups, std::vector<double> ((size_t) maxLag + 1, 0.0));
                for (int b = 0; b < numBands; ++b)
                    for (int t = 0; t <= maxLag; ++t)
                        sum[(size_t) setOf[(size_t) b]][(size_t) t] += r[(size_t) b][(size_t) t];

                double score = 0.0, mean = 0.0;
                for (int i = 0; i < numSets; ++i)
                    mean += sum[(size_t) i][0] / numSets;
                for (int i = 0; i < numSets; ++i)
                    score = std::max (score, 1.0 - sum[(size_t) i][0] / mean); // a weak set weakens its pairs
                for (int i = 0; i < numSets; ++i)
                    for (int j = i; j < numSets; ++j)
                    {
                        const double peak = sum[(size_t) i][0] + (i == j ? 0.0 : sum[(size_t) j][0]);
                        for (int t = mainLobe; t <= maxLag; ++t)
                        {
                            const double v = sum[(size_t) i][(size_t) t] + (i == j ? 0.0 : sum[(size_t) j][(size_t) t]);
                            score = std::max (score, std::abs (v) / peak);
                        }
                    }
                if (score < bestScore)
                {
                    bestScore = score;
                    best = setOf;
                }
            }
            fprintf (stderr, "DEBUG sidelobe %.3f\n", bestScore); // DEBUG-TEMP
            return best;
        }

        // The onset pulse of one band: flat inside the band with raised-cosine
        // edges on the warped scale, zero phase around a common delay, so that
        // every guitar shares it and a cross-spectrum of two guitars is real in
        // every band (its correlation peaks exactly at lag 0).
        Signal bandPulse (const OnsetLayout& layout, int band, int length)
        {
            const int n = layout.fftSize;
            const auto magnitude = bandMagnitude (layout, band);
            std::vector<Complex> spec (magnitude.begin(), magnitude.end());
            { // DEBUG-TEMP min-phase option
                auto fl = juce::SystemStats::getEnvironmentVariable ("GB_MINFLOOR", {});
                if (fl.isNotEmpty())
                {
                    std::vector<double> mag ((size_t) n);
                    mag = magnitude;
                    auto mp = minimumPhase (mag, fl.getDoubleValue());
                    Signal pulse ((size_t) length, 0.0);
                    for (int i = 0; i < length && i < n; ++i) pulse[(size_t) i] = mp[(size_t) i];
                    return pulse;
                }
            }
            fft (spec, true);
            // Centre the symmetric pulse on the common delay; what lies before
            // t = 0 (far out in its skirts) is dropped.
            Signal pulse ((size_t) length, 0.0);
            for (int i = 0; i < length; ++i)
            {
                const int t = i - layout.delay;
                if (std::abs (t) < n / 2)
                    pulse[(size_t) i] = spec[(size_t) ((t + n) % n)].real();
            }
            return pulse;
        }
    }

    bool render (int guitar, const Recipe& r, Signal& out, juce::String& error)
    {
        const auto section = "extra_" + juce::String (guitar + 1) + ".wav";
        if (guitar < 0 || guitar >= BrakmoorLibrary::numGuitars || ! r.hasSection (section))
        {
            error = "guitars.txt has no [" + section + "]";
            return false;
        }

        const auto plan = solvePolarity (FactoryPairs::inverted, BrakmoorLibrary::numGuitars);

        const auto lengthMs = r.number (section, "length_ms", 200.0, error);
        const auto fadeMs = r.number (section, "fade_ms", 40.0, error);
        const auto lowCut = r.number (section, "low_cut", 60.0, error);
        const auto seed = (std::uint64_t) r.number (section, "seed", guitar + 1, error);
        Envelope onsetEnv, plateEnv, denseEnv;
        OnsetLayout layout;
        if (error.isNotEmpty() || ! readEnvelope (r, section, "onset", onsetEnv, error)
            || ! readEnvelope (r, section, "plate_level", plateEnv, error)
            || ! readEnvelope (r, section, "dense_level", denseEnv, error)
            || ! readOnsetLayout (r, plan.numSets, layout, error))
            return false;
        if (! (lengthMs >= 5.0 && lengthMs <= 500.0))
        {
            error = "[" + section + "] length_ms must lie in 5 ... 500";
            return false;
        }

        const auto length = (int) std::lround (lengthMs * sampleRate / 1000.0);
        out.assign ((size_t) length, 0.0);

        // Onset: this guitar's bands, each at its envelope level and group sign.
        Envelope reference;
        if (! readEnvelope (r, "onset", "level", reference, error))
            return false;
        std::vector<double> bandWeight;
        for (int b = 0; b < (int) layout.lowU.size(); ++b)
            bandWeight.push_back (dbToGain (reference.db (layout.frequencyOf (0.5 * (layout.lowU[(size_t) b] + layout.highU[(size_t) b])))));
        const auto setOf = assignBands (layout, bandWeight, plan.numSets,
                                        (int) r.number ("onset", "band_candidates", 64, error));
        for (int b = 0; b < (int) layout.lowU.size(); ++b)
        {
            const auto set = setOf[(size_t) b];
            const auto sign = set < plan.numSets ? plan.sign[(size_t) guitar][(size_t) set] : 0;
            if (sign == 0)
                continue;
            const double centre = layout.frequencyOf (0.5 * (layout.lowU[(size_t) b] + layout.highU[(size_t) b]));
            const double gain = sign * dbToGain (onsetEnv.db (centre));
            const auto pulse = bandPulse (layout, b, length);
            for (int i = 0; i < length; ++i)
                out[(size_t) i] += gain * pulse[(size_t) i];
        }

        // Whether f lies well inside one of the bands kept free of onsets.
        const auto inTailBand = [&] (double f)
        {
            if (layout.groups == plan.numSets)
                return true;
            const double u = std::asinh (f / layout.warp);
            for (int b = 0; b < (int) layout.lowU.size(); ++b)
                if (setOf[(size_t) b] == plan.numSets)
                {
                    const double lo = layout.lowU[(size_t) b], hi = layout.highU[(size_t) b], margin = 0.2 * (hi - lo);
                    if (u > lo + margin && u < hi - margin)
                        return true;
                }
            return u < layout.lowU.front() || u > layout.highU.back();
        };

        // Modes: the named low modes, then the higher plate modes and the dense
        // statistical region with this guitar's own frequencies and signs.
        Random rng (seedFor (section, seed));
        Signal modes ((size_t) length, 0.0);
        for (const auto* name : { "air", "top", "back", "cross_dipole", "long_dipole" })
        {
            if (! r.has (section, name))
                continue;
            const auto m = r.numbers (section, name, 3, error);
            if (error.isNotEmpty())
                return false;
            if (juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "plate" && juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "dense") // DEBUG-TEMP
            addMode (modes, layout.delay, m[0], m[1], amplitudeForPeak (m[0], m[1], m[2]));
        }

        if (r.has (section, "plate_modes"))
        {
            // count, lowest Hz, highest Hz, lowest Q, highest Q, level range dB re the envelope
            const auto p = r.numbers (section, "plate_modes", 7, error);
            if (error.isNotEmpty())
                return false;
            const auto count = juce::jlimit (0, 200, (int) p[0]);
            for (int i = 0; i < count; ++i)
            {
                double f = 0.0;
                for (int attempt = 0; attempt < 1000 && (f == 0.0 || ! inTailBand (f)); ++attempt)
                    f = p[1] * std::pow (p[2] / p[1], rng.uniform());
                if (! inTailBand (f))
                    continue;
                const double q = rng.uniform (p[3], p[4]);
                const double db = plateEnv.db (f) + rng.uniform (p[5], p[6]);
                const auto amp = rng.sign() * amplitudeForPeak (f, q, db);
                if (juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "low" && juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "dense") // DEBUG-TEMP
                addMode (modes, layout.delay, f, q, amp);
            }
        }

        if (r.has (section, "dense"))
        {
            // from Hz, to Hz, mean spacing Hz, T60 ms at from, T60 ms at to, level dB re the envelope
            const auto d = r.numbers (section, "dense", 5, error);
            if (error.isNotEmpty())
                return false;
            const double spacing = std::max (2.0, d[2]);
            for (double f0 = d[0]; f0 < d[1]; f0 += spacing)
            {
                const double f = f0 + spacing * rng.uniform();
                if (! inTailBand (f))
                    continue;
                const double t = std::log (f / d[0]) / std::log (d[1] / d[0]);
                const double t60 = 0.001 * d[3] * std::pow (d[4] / d[3], juce::jlimit (0.0, 1.0, t));
                const double alpha = std::log (1000.0) / t60;
                const double q = pi * f / alpha;
                // Overlapping modes: set the mean spectral level, not the peak.
                const double amplitude = dbToGain (denseEnv.db (f)) * std::sqrt (8.0 * alpha * spacing) / sampleRate;
                const auto amp = rng.sign() * amplitude * rng.uniform (0.5, 1.5);
                if (juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "low" && juce::SystemStats::getEnvironmentVariable ("GB_PART", {}) != "plate") // DEBUG-TEMP
                addMode (modes, layout.delay, f, q, amp);
            }
        }

        if (lowCut > 0.0)
            highPassInPlace (modes, lowCut);
        { // DEBUG-TEMP
            double eo = 0, em = 0; for (int i = 0; i < length; ++i) { eo += out[(size_t) i] * out[(size_t) i]; em += modes[(size_t) i] * modes[(size_t) i]; }
            fprintf (stderr, "DEBUG %s onset %.4g modes %.4g frac %.3f\n", section.toRawUTF8(), eo, em, eo / (eo + em));
        }
        { // DEBUG-TEMP
            auto part = juce::SystemStats::getEnvironmentVariable ("GB_PART", {});
            if (part == "onset") std::fill (modes.begin(), modes.end(), 0.0);
            if (part.isNotEmpty() && part != "onset") std::fill (out.begin(), out.end(), 0.0);
        }
        for (int i = 0; i < length; ++i)
            out[(size_t) i] += modes[(size_t) i];

        fadeOut (out, (int) std::lround (fadeMs * sampleRate / 1000.0));

        double peak = 0.0;
        for (auto v : out)
            peak = std::max (peak, std::abs (v));
        if (peak <= 0.0)
        {
            error = "[" + section + "] renders silence";
            return false;
        }
        if (juce::SystemStats::getEnvironmentVariable ("GB_PART", {}).isEmpty()) // DEBUG-TEMP
        for (auto& v : out)
            v *= 0.5 / peak;
        return true;
    }
}
