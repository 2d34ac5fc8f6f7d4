#include "GuitarBodies.h"

#include "Microphones.h"

#include "processor/FactoryPrograms.h"
#include "processor/ImpulseLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>

namespace corvantis
{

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
                for (size_t i = 1; i < points.size(); ++i)
                    if (f <= points[i].first)
                    {
                        const auto& [f0, d0] = points[i - 1];
                        const auto& [f1, d1] = points[i];
                        return d0 + (d1 - d0) * std::log (f / f0) / std::log (f1 / f0);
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

        // Peak level (against the onset's flat level) to the amplitude of one mode.
        double amplitudeForPeak (double f, double q, double peakDb)
        {
            return 2.0 * (pi * f / q) * dbToGain (peakDb) / sampleRate;
        }

        // ---- onset bands ----------------------------------------------------

        constexpr int transformSize = 16384;        // covers a body (<= 250 ms) plus the 20 ms lag range
        constexpr int maxLag = 960;                 // the +-20 ms the alignment searches, at 48 kHz

        struct Layout
        {
            std::vector<double> lowU, highU; // band edges on the warped scale u = asinh (f / warp)
            std::vector<int> group;          // the polarity set of each band; numSets = no onset
            double warp = 2000.0, taper = 0.5;
            double delayMs = 1.0, delayCycles = 1.5, maxDelayMs = 8.0;
            int numSets = 0, groups = 0;

            int numBands() const { return (int) lowU.size(); }
            double centre (int b) const { return warp * std::sinh (0.5 * (lowU[(size_t) b] + highU[(size_t) b])); }
            double width (int b) const { return warp * (std::sinh (highU[(size_t) b]) - std::sinh (lowU[(size_t) b])); }
            bool carriesOnset (int b) const { return group[(size_t) b] < numSets; }

            // Each band's pulse is centred late enough that its symmetric rise fits
            // after t = 0; narrow (low) bands build up a little later, as a body does.
            int delay (int b) const
            {
                const double ms = juce::jlimit (delayMs, maxDelayMs, 1000.0 * delayCycles / width (b));
                return (int) std::lround (ms * sampleRate / 1000.0);
            }

            // Whether f lies well inside a band where the guitar with these onset
            // signs per set (0: not a member) has no onset of its own.
            bool isTailFrequency (double f, const std::vector<int>& signs) const
            {
                const double u = std::asinh (f / warp);
                for (int b = 0; b < numBands(); ++b)
                    if (! carriesOnset (b) || signs[(size_t) group[(size_t) b]] == 0)
                    {
                        const double lo = lowU[(size_t) b], hi = highU[(size_t) b], margin = 0.2 * (hi - lo);
                        if (u > lo + margin && u < hi - margin)
                            return true;
                    }
                return u < lowU.front() || u > highU.back();
            }
        };

        std::vector<double> bandMagnitude (const Layout& layout, int band)
        {
            const double lo = layout.lowU[(size_t) band], hi = layout.highU[(size_t) band];
            const double edge = 0.5 * layout.taper * (hi - lo);
            std::vector<double> m ((size_t) transformSize, 0.0);
            for (int k = 0; k < transformSize; ++k)
            {
                const double u = std::asinh (binFrequency (k, transformSize) / layout.warp);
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

        // The onset pulse of one band: flat in the band with raised-cosine edges
        // on the warped scale, zero phase around the band's delay. Every guitar
        // uses the same pulses (only their gains differ), so the cross-spectrum of
        // two guitars is real in every band and their onsets correlate around lag
        // 0; bands do not overlap, so apart from a little leakage into their
        // neighbours different bands do not correlate.
        Signal bandPulse (const Layout& layout, int band, int length)
        {
            const auto m = bandMagnitude (layout, band);
            std::vector<Complex> design (m.begin(), m.end());
            fft (design, true);
            const int delay = layout.delay (band);
            Signal pulse ((size_t) length, 0.0);
            for (int i = 0; i < length; ++i)
            {
                const int t = i - delay;
                if (std::abs (t) < transformSize / 2)
                    pulse[(size_t) i] = design[(size_t) ((t + transformSize) % transformSize)].real();
                // What rises before the centre fades in from t = 0: a hard cut would
                // spread a click over every band.
                if (i < delay)
                    pulse[(size_t) i] *= 0.5 - 0.5 * std::cos (pi * i / delay);
            }
            return pulse;
        }

        bool readLayout (const Recipe& r, int numSets, Layout& layout, juce::String& error)
        {
            const auto low = r.number ("onset", "band_low", 300.0, error);
            const auto high = r.number ("onset", "band_high", 16000.0, error);
            const auto perSet = (int) r.number ("onset", "bands_per_set", 4.0, error);
            layout.warp = r.number ("onset", "band_warp", 2000.0, error);
            layout.taper = juce::jlimit (0.0, 1.0, r.number ("onset", "band_taper", 0.5, error));
            layout.delayMs = r.number ("onset", "delay_ms", 1.0, error);
            layout.delayCycles = r.number ("onset", "delay_cycles", 1.5, error);
            layout.maxDelayMs = r.number ("onset", "max_delay_ms", 8.0, error);
            layout.numSets = numSets;
            // One extra group of bands carries no onset at all: room for the plate
            // modes and the dense region (which also use the guitar's own empty bands).
            layout.groups = numSets + ((int) r.number ("onset", "tail_group", 1.0, error) != 0 ? 1 : 0);
            if (error.isNotEmpty())
                return false;
            if (! (low > 0.0 && high > low && high < 0.5 * sampleRate && layout.warp > 0.0 && perSet >= 1 && perSet <= 16
                   && layout.delayMs >= 0.0 && layout.maxDelayMs >= layout.delayMs && layout.maxDelayMs <= 20.0))
            {
                error = "[onset] needs 0 < band_low < band_high < 24000, band_warp > 0, 1 <= bands_per_set <= 16 "
                        "and 0 <= delay_ms <= max_delay_ms <= 20";
                return false;
            }
            const auto total = layout.groups * perSet;
            const double u0 = std::asinh (low / layout.warp), u1 = std::asinh (high / layout.warp);
            for (int b = 0; b < total; ++b)
            {
                layout.lowU.push_back (u0 + (u1 - u0) * b / total);
                layout.highU.push_back (u0 + (u1 - u0) * (b + 1) / total);
            }
            return true;
        }

        // The bands go to the groups round by round (each round of neighbouring
        // bands gives every group one, so the groups get about equal energy), each
        // round in its own shuffled order, from a fixed seed.
        void assignBands (Layout& layout)
        {
            layout.group.assign ((size_t) layout.numBands(), 0);
            Random rng (seedFor ("onset bands", 1));
            for (int start = 0; start < layout.numBands(); start += layout.groups)
            {
                std::vector<int> order ((size_t) layout.groups);
                std::iota (order.begin(), order.end(), 0);
                for (int i = layout.groups - 1; i > 0; --i)
                    std::swap (order[(size_t) i], order[(size_t) (rng.next() % (std::uint64_t) (i + 1))]);
                for (int i = 0; i < layout.groups && start + i < layout.numBands(); ++i)
                    layout.group[(size_t) (start + i)] = order[(size_t) i];
            }
        }

        // ---- one guitar without its onset ---------------------------------------

        struct Body
        {
            juce::String section;
            int length = 0, fade = 0;
            Envelope onset;     // level of the onset bands
            Signal modes;       // plate modes and dense region, faded like the whole impulse
            // The low modes (air, top, back, dipoles) as rendered; the tail is the
            // modes with the low modes turned in phase.
            Signal low, tail;
        };

        bool renderBody (int guitar, const Recipe& r, const Layout& layout, const std::vector<int>& signs, Body& body,
                         juce::String& error)
        {
            const auto section = "extra_" + juce::String (guitar + 1) + ".wav";
            if (! r.hasSection (section))
            {
                error = "guitars.txt has no [" + section + "]";
                return false;
            }
            body.section = section;

            const auto lengthMs = r.number (section, "length_ms", 200.0, error);
            const auto fadeMs = r.number (section, "fade_ms", 40.0, error);
            const auto lowCut = r.number (section, "low_cut", 60.0, error);
            const auto seed = (std::uint64_t) r.number (section, "seed", guitar + 1, error);
            Envelope plateLevel, denseLevel;
            if (error.isNotEmpty() || ! readEnvelope (r, section, "onset", body.onset, error)
                || ! readEnvelope (r, section, "plate_level", plateLevel, error)
                || ! readEnvelope (r, section, "dense_level", denseLevel, error))
                return false;
            if (! (lengthMs >= 60.0 && lengthMs <= 250.0 && fadeMs >= 0.0 && fadeMs <= lengthMs - 40.0))
            {
                error = "[" + section + "] needs 60 <= length_ms <= 250 and 0 <= fade_ms <= length_ms - 40";
                return false;
            }
            body.length = (int) std::lround (lengthMs * sampleRate / 1000.0);
            body.fade = (int) std::lround (fadeMs * sampleRate / 1000.0);

            // Every mode starts with the first onset pulse.
            const int start = layout.delay (layout.numBands() - 1);
            Random rng (seedFor (section, seed));
            Signal& x = body.modes;
            x.assign ((size_t) body.length, 0.0);

            body.low.assign ((size_t) body.length, 0.0);
            for (const auto* name : { "air", "top", "back", "cross_dipole", "long_dipole", "body_floor" })
            {
                if (! r.has (section, name))
                    continue;
                const auto m = r.numbers (section, name, 3, error);
                if (error.isNotEmpty())
                    return false;
                if (m[0] > 0.0 && m[1] > 0.0) // "0 0 0": the body has no such mode
                    addMode (body.low, start, m[0], m[1], amplitudeForPeak (m[0], m[1], m[2]));
            }

            if (r.has (section, "plate_modes"))
            {
                // count, lowest Hz, highest Hz, lowest Q, highest Q, level range in dB against plate_level
                const auto p = r.numbers (section, "plate_modes", 7, error);
                if (error.isNotEmpty())
                    return false;
                const auto count = juce::jlimit (0, 200, (int) p[0]);
                for (int i = 0; i < count; ++i)
                {
                    double f = 0.0;
                    for (int attempt = 0; attempt < 1000 && (f == 0.0 || ! layout.isTailFrequency (f, signs)); ++attempt)
                        f = p[1] * std::pow (p[2] / p[1], rng.uniform());
                    const double q = rng.uniform (p[3], p[4]);
                    const double db = plateLevel.db (f) + rng.uniform (p[5], p[6]);
                    const double sign = rng.sign();
                    if (layout.isTailFrequency (f, signs))
                        addMode (x, start, f, q, sign * amplitudeForPeak (f, q, db));
                }
            }

            if (r.has (section, "dense"))
            {
                // from Hz, to Hz, mean spacing Hz, T60 ms at from, T60 ms at to; level from dense_level
                const auto d = r.numbers (section, "dense", 5, error);
                if (error.isNotEmpty())
                    return false;
                const double spacing = std::max (2.0, d[2]);
                for (double f0 = d[0]; f0 < d[1]; f0 += spacing)
                {
                    const double f = f0 + spacing * rng.uniform();
                    const double gain = rng.sign() * rng.uniform (0.5, 1.5);
                    if (! layout.isTailFrequency (f, signs))
                        continue;
                    const double t = juce::jlimit (0.0, 1.0, std::log (f / d[0]) / std::log (d[1] / d[0]));
                    const double alpha = std::log (1000.0) / (0.001 * d[3] * std::pow (d[4] / d[3], t));
                    // Overlapping modes: the level sets their mean spectral level, not their peaks.
                    const double amplitude = dbToGain (denseLevel.db (f)) * std::sqrt (8.0 * alpha * spacing) / sampleRate;
                    addMode (x, start, f, pi * f / alpha, gain * amplitude);
                }
            }

            for (auto* signal : { &x, &body.low })
            {
                if (lowCut > 0.0)
                    highPassInPlace (*signal, lowCut);
                fadeOut (*signal, body.fade);
            }
            return true;
        }

        // ---- the phase of the low modes -----------------------------------------

        // Below the air mode every body answers with all its low modes at once, so
        // two blended guitars sum or cancel there as a whole, and so do the wet
        // and the dry signal. The pair table is not one polarity per guitar (it
        // has odd cycles: no choice of signs meets it), so each guitar's low modes
        // are turned in phase instead: a first-order all-pass (which leaves every
        // magnitude as it is) and a sign, together a turn of 0 ... 360 degrees at
        // the middle of the pair band. A seeded search sets the turns so that every
        // dual factory program, at its own A / B mix, keeps the bass of its louder
        // guitar in the pair band, every other pair nearly so, and the low end
        // keeps the polarity of the dry signal.
        struct LowTurn
        {
            double c = 1.0, sign = 1.0; // all-pass coefficient (1: none) and sign

            // Turn in radians (positive: phase lag) at the reference frequency.
            static LowTurn forAngle (double turn, double referenceHz)
            {
                LowTurn t;
                turn = std::remainder (turn, 2.0 * pi);
                if (turn < 0.0)
                {
                    t.sign = -1.0; // an inversion, turned back by the all-pass
                    turn += pi;
                }
                if (turn > 1.0e-9)
                {
                    const double k = std::tan (pi * referenceHz / sampleRate) / std::tan (0.5 * std::min (turn, pi - 1.0e-6));
                    t.c = (k - 1.0) / (k + 1.0);
                }
                return t;
            }

            Complex response (double f) const
            {
                const Complex z1 = std::exp (Complex (0.0, -2.0 * pi * f / sampleRate));
                return sign * (c + z1) / (1.0 + c * z1);
            }

            void apply (Signal& x) const
            {
                double x1 = 0.0, y1 = 0.0;
                for (auto& v : x)
                {
                    const double y = c * v + x1 - c * y1;
                    x1 = v;
                    y1 = y;
                    v = sign * y;
                }
            }
        };

        std::vector<double> bandFrequencies (double lo, double hi)
        {
            std::vector<double> f;
            for (double v = lo; v <= hi + 1.0e-9; v += 1.0)
                f.push_back (v);
            return f;
        }

        std::vector<Complex> bandResponse (const Signal& x, const std::vector<double>& frequencies)
        {
            std::vector<Complex> out;
            for (const double f : frequencies)
            {
                const Complex step = std::exp (Complex (0.0, -2.0 * pi * f / sampleRate));
                Complex w (1.0, 0.0), sum;
                for (auto v : x)
                {
                    sum += v * w;
                    w *= step;
                }
                out.push_back (sum);
            }
            return out;
        }

        // One dual factory program: guitars A and B and the share of B in the mix.
        struct ProgramBlend
        {
            int a = 0, b = 0;
            double mix = 0.5;
        };

        std::vector<ProgramBlend> programBlends()
        {
            std::vector<ProgramBlend> out;
            for (const auto& row : FactoryPrograms::banks)
                for (int c = 4; c < 8; ++c)
                    out.push_back ({ row[c], row[4 + c], 0.01 * FactoryPrograms::abMix[c - 4] });
            return out;
        }

        double tabledSign (int a, int b) { return ((FactoryPairs::inverted[a] >> b) & 1u) != 0 ? -1.0 : 1.0; }

        double power (const std::vector<Complex>& x)
        {
            double sum = 0.0;
            for (auto v : x)
                sum += std::norm (v);
            return sum;
        }

        // The band level of (1 - mix) x + sign mix y against the louder of x and y
        // alone at full level, in dB: what a listener hears when blending in the
        // quieter guitar thins the bass instead of adding to it.
        double blendLoss (const std::vector<Complex>& x, const std::vector<Complex>& y, double mix, double sign,
                          double px, double py)
        {
            double both = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
                both += std::norm ((1.0 - mix) * x[i] + sign * mix * y[i]);
            return 10.0 * std::log10 (std::max (both, 1.0e-30) / std::max (px, py));
        }

        // onsetEnergy: the energy each guitar's onset will add (the decoder
        // normalises the whole impulse, so that sets how loud its bass plays).
        bool chooseLowTurns (const Recipe& r, const std::vector<Signal>& colours, const std::vector<double>& onsetEnergy,
                             std::vector<Body>& bodies, juce::String& error)
        {
            const auto pairBand = r.numbers ("low modes", "pair_band", 2, error);
            const auto dryBand = r.numbers ("low modes", "dry_band", 2, error);
            const auto allPairs = r.number ("low modes", "all_pairs", 1.0, error);
            const auto dryAllowance = r.number ("low modes", "dry", 0.0, error);
            const auto colourAllowance = r.number ("low modes", "colours", 0.0, error);
            const auto starts = (int) r.number ("low modes", "starts", 16, error);
            if (error.isNotEmpty())
                return false;
            if (! (pairBand.size() == 2 && dryBand.size() == 2 && pairBand[0] > 0.0 && pairBand[1] > pairBand[0]
                   && dryBand[0] > 0.0 && dryBand[1] > dryBand[0] && starts >= 1))
            {
                error = "[low modes] needs pair_band and dry_band as rising Hz pairs and starts >= 1";
                return false;
            }
            const double reference = std::sqrt (pairBand[0] * pairBand[1]);

            // The band responses of every guitar at every whole-degree turn.
            constexpr int turns = 360;
            const auto n = (int) bodies.size();
            const auto pairF = bandFrequencies (pairBand[0], pairBand[1]);
            const auto dryF = bandFrequencies (dryBand[0], dryBand[1]);
            // The wet sound reaches the mix through the body alone (the first path)
            // and through the microphone colours the factory programs play the
            // guitar with, where a colour keeps its bass (one more than 6 dB down
            // there is meant to be thin, and adds little to a blend).
            std::vector<std::vector<Complex>> colourBand (colours.size());
            for (size_t key = 0; key < colours.size(); ++key)
                if (! colours[key].empty())
                {
                    auto m = bandResponse (colours[key], dryF);
                    if (power (m) >= std::pow (dbToGain (-6.0), 2.0) * (double) m.size())
                        colourBand[key] = std::move (m);
                }
            std::vector<std::vector<std::vector<Complex>>> paths ((size_t) n);
            {
                std::vector<std::vector<bool>> heard ((size_t) n, std::vector<bool> (colours.size(), false));
                for (int program = 0; program < FactoryPrograms::numPrograms; ++program)
                {
                    std::map<juce::String, float> v;
                    for (const auto& t : FactoryPrograms::targets (program))
                        v[t.id] = t.value;
                    std::vector<int> guitars { (int) v["extraIR"] };
                    if (v["dual"] > 0.5f)
                        guitars.push_back ((int) v["extraIRB"]);
                    std::vector<int> keys { (int) v["mic"] };
                    if (v["mic2On"] > 0.5f)
                        keys.push_back ((int) v["mic2"]);
                    for (auto key : keys)
                    {
                        if (key == 2 && (int) v["technique"] == 2) // the spaced pair's omni capsule
                            key = 9;
                        for (const auto g : guitars)
                            if (g >= 0 && g < n && key > 0 && key < (int) colours.size())
                                heard[(size_t) g][(size_t) key] = true;
                    }
                }
                for (int g = 0; g < n; ++g)
                {
                    paths[(size_t) g].emplace_back (dryF.size(), Complex (1.0, 0.0));
                    for (size_t key = 0; key < colours.size(); ++key)
                        if (heard[(size_t) g][key] && ! colourBand[key].empty())
                            paths[(size_t) g].push_back (colourBand[key]);
                }
            }

            // pair[g][k]: guitar g in the pair band with its low modes turned by k
            // degrees, at the level the decoder gives it; level[g][k] its power.
            // dry[g][k][path]: its correlation with the dry signal in the dry band.
            std::vector<std::vector<std::vector<Complex>>> pair ((size_t) n);
            std::vector<std::vector<double>> level ((size_t) n);
            std::vector<std::vector<std::vector<double>>> dry ((size_t) n);
            for (int g = 0; g < n; ++g)
            {
                const auto& body = bodies[(size_t) g];
                double energy = onsetEnergy[(size_t) g];
                for (size_t i = 0; i < body.modes.size(); ++i)
                    energy += (body.modes[i] + body.low[i]) * (body.modes[i] + body.low[i]);
                const double scale = 1.0 / std::sqrt (energy);
                const auto p = bandResponse (body.low, pairF), pr = bandResponse (body.modes, pairF);
                const auto d = bandResponse (body.low, dryF), dr = bandResponse (body.modes, dryF);
                for (int k = 0; k < turns; ++k)
                {
                    const auto t = LowTurn::forAngle (2.0 * pi * k / turns, reference);
                    std::vector<Complex> pk;
                    for (size_t i = 0; i < pairF.size(); ++i)
                        pk.push_back (scale * (t.response (pairF[i]) * p[i] + pr[i]));
                    level[(size_t) g].push_back (power (pk));
                    pair[(size_t) g].push_back (std::move (pk));
                    std::vector<double> dk;
                    for (const auto& path : paths[(size_t) g])
                    {
                        double sum = 0.0, pw = 0.0;
                        for (size_t i = 0; i < dryF.size(); ++i)
                        {
                            const auto v = path[i] * (t.response (dryF[i]) * d[i] + dr[i]);
                            sum += v.real();
                            pw += std::norm (v);
                        }
                        dk.push_back (sum / std::sqrt (pw * (double) dryF.size()));
                    }
                    dry[(size_t) g].push_back (std::move (dk));
                }
            }

            // A soft minimum, in dB, of every program's blend at its own mix, of
            // every other pair at equal shares (allowed allPairs lower) and of every
            // guitar against the dry signal (alone allowed dryAllowance lower,
            // through a colour colourAllowance), so that the search also sees what
            // lies just above the worst. The dry correlation counts as the loss of
            // an equal dry / wet blend, in dB like the pairs: 0 in phase, -3 in
            // quadrature.
            constexpr double sharpness = 6.0;
            struct Term
            {
                int a, b;
                double mix, allowance;
            };
            std::vector<Term> terms;
            const auto programs = programBlends();
            for (const auto& p : programs)
                terms.push_back ({ p.a, p.b, p.mix, 0.0 });
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    if (std::none_of (programs.begin(), programs.end(), [&] (const ProgramBlend& p)
                                      { return (p.a == a && p.b == b) || (p.a == b && p.b == a); }))
                        terms.push_back ({ a, b, 0.5, allPairs });
            std::vector<std::vector<size_t>> termsOf ((size_t) n);
            for (size_t i = 0; i < terms.size(); ++i)
            {
                termsOf[(size_t) terms[i].a].push_back (i);
                termsOf[(size_t) terms[i].b].push_back (i);
            }
            const auto termWeight = [&] (const Term& t, int ka, int kb)
            {
                const double l = blendLoss (pair[(size_t) t.a][(size_t) ka], pair[(size_t) t.b][(size_t) kb], t.mix,
                                            tabledSign (t.a, t.b), level[(size_t) t.a][(size_t) ka], level[(size_t) t.b][(size_t) kb]);
                return std::exp (-sharpness * (l + t.allowance));
            };
            std::vector<std::vector<double>> dryWeight ((size_t) n, std::vector<double> ((size_t) turns, 0.0));
            for (int g = 0; g < n; ++g)
                for (int k = 0; k < turns; ++k)
                    for (size_t path = 0; path < paths[(size_t) g].size(); ++path)
                    {
                        const double v = dry[(size_t) g][(size_t) k][path];
                        dryWeight[(size_t) g][(size_t) k]
                            += std::exp (-sharpness * (10.0 * std::log10 (std::max (1.0e-6, 0.5 * (1.0 + v)))
                                                       + (path == 0 ? dryAllowance : colourAllowance)));
                    }

            // The weights of everything that does not involve guitar g, and of
            // what does with g at turn k: a move of one guitar only recomputes the latter.
            const auto without = [&] (const std::vector<int>& turn, int g)
            {
                double sum = 0.0;
                for (const auto& t : terms)
                    if (t.a != g && t.b != g)
                        sum += termWeight (t, turn[(size_t) t.a], turn[(size_t) t.b]);
                for (int h = 0; h < n; ++h)
                    if (h != g)
                        sum += dryWeight[(size_t) h][(size_t) turn[(size_t) h]];
                return sum;
            };
            const auto with = [&] (std::vector<int>& turn, int g, int k)
            {
                turn[(size_t) g] = k;
                double sum = dryWeight[(size_t) g][(size_t) k];
                for (const auto i : termsOf[(size_t) g])
                    sum += termWeight (terms[i], turn[(size_t) terms[i].a], turn[(size_t) terms[i].b]);
                return sum;
            };
            const auto score = [&] (double sum) { return -std::log (sum) / sharpness; };

            // Coordinate search over each guitar's turn, coarse then in whole
            // degrees, from no turn and from seeded starts; the first best wins.
            Random rng (seedFor ("low turns", 1));
            std::vector<int> best ((size_t) n, 0);
            double bestScore = -1.0e9;
            for (int run = 0; run < starts; ++run)
            {
                std::vector<int> turn ((size_t) n, 0);
                if (run > 0)
                    for (auto& t : turn)
                        t = (int) (rng.next() % (std::uint64_t) turns);
                double current = 0.0;
                for (const int step : { 10, 1 })
                    for (int sweep = 0; sweep < 40; ++sweep)
                    {
                        bool moved = false;
                        for (int g = 0; g < n; ++g)
                        {
                            const int kept = turn[(size_t) g];
                            const double rest = without (turn, g);
                            current = score (rest + with (turn, g, kept));
                            int chosen = kept;
                            for (int d = step; d < turns; d += step)
                            {
                                const double v = score (rest + with (turn, g, (kept + d) % turns));
                                if (v > current + 1.0e-12)
                                {
                                    current = v;
                                    chosen = (kept + d) % turns;
                                }
                            }
                            turn[(size_t) g] = chosen;
                            moved = moved || chosen != kept;
                        }
                        if (! moved)
                            break;
                    }
                if (current > bestScore + 1.0e-12)
                {
                    bestScore = current;
                    best = turn;
                }
            }

            for (int g = 0; g < n; ++g)
            {
                auto& b = bodies[(size_t) g];
                Signal turned = b.low;
                LowTurn::forAngle (2.0 * pi * best[(size_t) g] / turns, reference).apply (turned);
                fadeOut (turned, b.fade);
                b.tail = b.modes;
                for (size_t i = 0; i < b.tail.size(); ++i)
                    b.tail[i] += turned[i];
            }
            return true;
        }

        // ---- the onset gains of all twelve guitars ---------------------------

        // The gains start from the polarity plan (each guitar plays the bands of
        // its sets with the set's sign, at its onset level) and are then improved
        // by a seeded hill climb on the true worst pair: for every pair of the
        // table the correlation of the complete impulses (onsets and tails) at
        // lag 0, with the tabled sign, against the largest magnitude at any other
        // lag within +-20 ms, relative to the pair's energies.
        struct Design
        {
            Layout layout;
            std::vector<Body> bodies;
            std::vector<std::vector<double>> gain; // [guitar][band]
            std::vector<Signal> pulse;             // [band], as long as the longest body; empty without onset
            double margin = 0.0;
        };

        // Cross-correlation of a and b at lags -maxLag ... maxLag (index lag + maxLag).
        std::vector<double> correlate (const std::vector<Complex>& fa, const std::vector<Complex>& fb)
        {
            std::vector<Complex> x (fa.size());
            for (size_t k = 0; k < fa.size(); ++k)
                x[k] = fa[k] * std::conj (fb[k]);
            fft (x, true);
            std::vector<double> out (2 * maxLag + 1);
            const auto n = (int) x.size();
            for (int l = -maxLag; l <= maxLag; ++l)
                out[(size_t) (l + maxLag)] = x[(size_t) ((l + n) % n)].real();
            return out;
        }

        // One guitar's impulse as written (before the level is set).
        Signal assemble (const Design& d, int guitar)
        {
            const auto& body = d.bodies[(size_t) guitar];
            Signal out = body.tail;
            for (int b = 0; b < d.layout.numBands(); ++b)
            {
                const double gain = d.gain[(size_t) guitar][(size_t) b];
                if (gain == 0.0)
                    continue;
                const auto& pulse = d.pulse[(size_t) b];
                for (int i = 0; i < body.length; ++i)
                    out[(size_t) i] += gain * pulse[(size_t) i];
            }
            return out;
        }

        bool buildDesign (const Recipe& r, const Recipe& microphones, Design& d, juce::String& error)
        {
            constexpr int numGuitars = BrakmoorLibrary::numGuitars;
            const auto plan = solvePolarity (FactoryPairs::inverted, numGuitars);
            if (! readLayout (r, plan.numSets, d.layout, error))
                return false;
            assignBands (d.layout);
            const auto& layout = d.layout;

            d.bodies.resize (numGuitars);
            for (int g = 0; g < numGuitars; ++g)
                if (! renderBody (g, r, layout, plan.sign[(size_t) g], d.bodies[(size_t) g], error))
                    return false;
            // The microphone colours by their key (mic_<key>.wav); empty where there is none.
            std::vector<Signal> colours (10);
            for (int m = 1; m < (int) colours.size(); ++m)
            {
                const auto name = "mic_" + juce::String (m) + ".wav";
                if (microphones.hasSection (name) && ! Microphones::render (name, microphones, colours[(size_t) m], error))
                    return false;
            }

            // The band pulses, and the energy each guitar's onset starts with
            // (the plan's signs at its onset level; bands barely overlap).
            const int numBands = layout.numBands();
            int longest = 0;
            for (const auto& b : d.bodies)
                longest = std::max (longest, b.length);
            d.pulse.assign ((size_t) numBands, {});
            std::vector<double> onsetEnergy (numGuitars, 0.0);
            for (int b = 0; b < numBands; ++b)
                if (layout.carriesOnset (b))
                {
                    d.pulse[(size_t) b] = bandPulse (layout, b, longest);
                    for (int g = 0; g < numGuitars; ++g)
                    {
                        const auto& body = d.bodies[(size_t) g];
                        const double gain = plan.sign[(size_t) g][(size_t) layout.group[(size_t) b]]
                                            * dbToGain (body.onset.db (layout.centre (b)));
                        for (int i = 0; i < body.length; ++i)
                            onsetEnergy[(size_t) g] += gain * gain * d.pulse[(size_t) b][(size_t) i] * d.pulse[(size_t) b][(size_t) i];
                    }
                }

            const auto required = r.number ("onset", "min_margin", 0.02, error);
            if (error.isNotEmpty())
                return false;

            // The decoder normalises the whole impulse, so how loud a guitar's bass
            // plays depends on the onset gains, which are searched for only once
            // the low modes are turned. The first pass turns them for the onset's
            // starting energy, the second again for the energy it ended with.
            for (int pass = 0; pass < 2; ++pass)
            {
                if (pass > 0)
                    for (int g = 0; g < numGuitars; ++g)
                    {
                        double whole = 0.0, tail = 0.0;
                        for (auto v : assemble (d, g))
                            whole += v * v;
                        for (auto v : d.bodies[(size_t) g].tail)
                            tail += v * v;
                        onsetEnergy[(size_t) g] = std::max (0.0, whole - tail);
                    }

                if (! chooseLowTurns (r, colours, onsetEnergy, d.bodies, error))
                    return false;

                const auto steps = (int) r.number ("onset", "optimise_steps", 40000, error);
                const auto stepSize = r.number ("onset", "optimise_step", 0.15, error);
                const auto limit = r.number ("onset", "gain_limit", 1.5, error);
                if (error.isNotEmpty())
                    return false;

                // The spectra of the band pulses and of the tails.
                std::vector<std::vector<Complex>> pulseSpectrum ((size_t) numBands), tailSpectrum (numGuitars);
                for (int b = 0; b < numBands; ++b)
                    if (layout.carriesOnset (b))
                        pulseSpectrum[(size_t) b] = spectrum (d.pulse[(size_t) b], transformSize);
                for (int g = 0; g < numGuitars; ++g)
                    tailSpectrum[(size_t) g] = spectrum (d.bodies[(size_t) g].tail, transformSize);

                // Pieces of every correlation: a band with itself and its neighbours
                // (cut pulses leak a little into the next bands), a band with a tail
                // (q[g][b]: band b against the tail of guitar g), a tail with a tail.
                const auto lagCount = (size_t) (2 * maxLag + 1);
                constexpr int reach = 2;
                struct Neighbour
                {
                    int band;
                    std::vector<double> r; // correlate (band k, band)
                };
                std::vector<std::vector<Neighbour>> near ((size_t) numBands);
                std::vector<std::vector<std::vector<double>>> q (numGuitars, std::vector<std::vector<double>> ((size_t) numBands));
                for (int k = 0; k < numBands; ++k)
                {
                    if (! layout.carriesOnset (k))
                        continue;
                    for (int j = std::max (0, k - reach); j <= std::min (numBands - 1, k + reach); ++j)
                        if (layout.carriesOnset (j))
                            near[(size_t) k].push_back ({ j, correlate (pulseSpectrum[(size_t) k], pulseSpectrum[(size_t) j]) });
                    for (int g = 0; g < numGuitars; ++g)
                        q[(size_t) g][(size_t) k] = correlate (pulseSpectrum[(size_t) k], tailSpectrum[(size_t) g]);
                }

                // Start: the plan's signs at each guitar's onset level.
                d.gain.assign (numGuitars, std::vector<double> ((size_t) numBands, 0.0));
                std::vector<std::vector<double>> level (numGuitars, std::vector<double> ((size_t) numBands, 0.0));
                for (int g = 0; g < numGuitars; ++g)
                    for (int b = 0; b < numBands; ++b)
                        if (layout.carriesOnset (b))
                        {
                            level[(size_t) g][(size_t) b] = dbToGain (d.bodies[(size_t) g].onset.db (layout.centre (b)));
                            d.gain[(size_t) g][(size_t) b] = plan.sign[(size_t) g][(size_t) layout.group[(size_t) b]]
                                                             * level[(size_t) g][(size_t) b];
                        }

                // x[a][b] for a < b: the correlation of the complete impulses, kept up to
                // date as single gains change; energy[g] likewise.
                const auto& c = d.gain;
                std::vector<std::vector<std::vector<double>>> x (numGuitars, std::vector<std::vector<double>> (numGuitars));
                std::vector<double> energy (numGuitars, 0.0);
                for (int g = 0; g < numGuitars; ++g)
                {
                    for (auto v : d.bodies[(size_t) g].tail)
                        energy[(size_t) g] += v * v;
                    for (int k = 0; k < numBands; ++k)
                    {
                        const double ck = c[(size_t) g][(size_t) k];
                        if (ck == 0.0)
                            continue;
                        energy[(size_t) g] += 2.0 * ck * q[(size_t) g][(size_t) k][maxLag];
                        for (const auto& n : near[(size_t) k])
                            energy[(size_t) g] += ck * c[(size_t) g][(size_t) n.band] * n.r[maxLag];
                    }
                }
                for (int a = 0; a < numGuitars; ++a)
                    for (int b = a + 1; b < numGuitars; ++b)
                    {
                        auto xa = correlate (tailSpectrum[(size_t) a], tailSpectrum[(size_t) b]);
                        for (int k = 0; k < numBands; ++k)
                        {
                            if (! layout.carriesOnset (k))
                                continue;
                            const double cak = c[(size_t) a][(size_t) k], cbk = c[(size_t) b][(size_t) k];
                            const auto& qa = q[(size_t) a][(size_t) k];
                            const auto& qb = q[(size_t) b][(size_t) k];
                            for (size_t l = 0; l < lagCount; ++l)
                                xa[l] += cak * qb[l] + cbk * qa[lagCount - 1 - l];
                            for (const auto& n : near[(size_t) k])
                            {
                                const double w = cak * c[(size_t) b][(size_t) n.band];
                                if (w != 0.0)
                                    for (size_t l = 0; l < lagCount; ++l)
                                        xa[l] += w * n.r[l];
                            }
                        }
                        x[(size_t) a][(size_t) b] = std::move (xa);
                    }

                const auto marginOf = [&] (int a, int b)
                {
                    const auto& v = x[(size_t) a][(size_t) b];
                    const double sign = ((FactoryPairs::inverted[a] >> b) & 1u) != 0 ? -1.0 : 1.0;
                    double worst = 0.0;
                    for (size_t l = 0; l < lagCount; ++l)
                        if ((int) l != maxLag)
                            worst = std::max (worst, std::abs (v[l]));
                    return (sign * v[maxLag] - worst) / std::sqrt (energy[(size_t) a] * energy[(size_t) b]);
                };

                std::vector<std::vector<double>> margins (numGuitars, std::vector<double> (numGuitars, 0.0));
                double best = 1.0e9;
                for (int a = 0; a < numGuitars; ++a)
                    for (int b = a + 1; b < numGuitars; ++b)
                        best = std::min (best, margins[(size_t) a][(size_t) b] = marginOf (a, b));

                // Moves gain (g, k) by delta (reading it before the move) and updates
                // the energy of g and every x that involves g.
                std::vector<double> change (lagCount);
                const auto shift = [&] (int g, int k, double delta)
                {
                    const double ck = c[(size_t) g][(size_t) k];
                    energy[(size_t) g] += 2.0 * delta * q[(size_t) g][(size_t) k][maxLag];
                    for (const auto& n : near[(size_t) k])
                        energy[(size_t) g] += n.band == k ? (2.0 * ck + delta) * delta * n.r[maxLag]
                                                          : 2.0 * delta * c[(size_t) g][(size_t) n.band] * n.r[maxLag];
                    for (int o = 0; o < numGuitars; ++o)
                    {
                        if (o == g)
                            continue;
                        const auto& qo = q[(size_t) o][(size_t) k];
                        std::copy (qo.begin(), qo.end(), change.begin());
                        for (const auto& n : near[(size_t) k])
                            if (const double w = c[(size_t) o][(size_t) n.band]; w != 0.0)
                                for (size_t l = 0; l < lagCount; ++l)
                                    change[l] += w * n.r[l];
                        if (g < o)
                        {
                            auto& v = x[(size_t) g][(size_t) o];
                            for (size_t l = 0; l < lagCount; ++l)
                                v[l] += delta * change[l];
                        }
                        else
                        {
                            auto& v = x[(size_t) o][(size_t) g];
                            for (size_t l = 0; l < lagCount; ++l)
                                v[l] += delta * change[lagCount - 1 - l];
                        }
                    }
                };

                std::vector<int> onsetBands;
                for (int b = 0; b < numBands; ++b)
                    if (layout.carriesOnset (b))
                        onsetBands.push_back (b);

                Random rng (seedFor ("onset gains", 1));
                for (int step = 0; step < steps && ! onsetBands.empty(); ++step)
                {
                    const auto g = (int) (rng.next() % (std::uint64_t) numGuitars);
                    const auto k = onsetBands[(size_t) (rng.next() % (std::uint64_t) onsetBands.size())];
                    const double lim = limit * level[(size_t) g][(size_t) k];
                    const double old = c[(size_t) g][(size_t) k];
                    const double proposed = juce::jlimit (-lim, lim, old + stepSize * level[(size_t) g][(size_t) k] * rng.gauss());
                    const double delta = proposed - old;
                    if (delta == 0.0)
                        continue;

                    shift (g, k, delta);
                    d.gain[(size_t) g][(size_t) k] = proposed;
                    double worst = 1.0e9;
                    std::vector<double> updated (numGuitars, 0.0);
                    for (int a = 0; a < numGuitars; ++a)
                        for (int b = a + 1; b < numGuitars; ++b)
                        {
                            const double m = (a == g || b == g) ? marginOf (a, b) : margins[(size_t) a][(size_t) b];
                            if (a == g)
                                updated[(size_t) b] = m;
                            else if (b == g)
                                updated[(size_t) a] = m;
                            worst = std::min (worst, m);
                        }

                    if (worst >= best)
                    {
                        best = worst;
                        for (int o = 0; o < numGuitars; ++o)
                            if (o != g)
                                margins[(size_t) std::min (g, o)][(size_t) std::max (g, o)] = updated[(size_t) o];
                    }
                    else
                    {
                        shift (g, k, -delta); // reads the gain as it is now, the proposed one
                        d.gain[(size_t) g][(size_t) k] = old;
                    }
                }
            }
            const auto lagCount = (size_t) (2 * maxLag + 1);

            // The margin as written: the complete impulses, correlated directly.
            std::vector<std::vector<Complex>> finalSpectrum (numGuitars);
            std::vector<double> finalEnergy (numGuitars, 0.0);
            std::vector<Signal> impulses;
            for (int g = 0; g < numGuitars; ++g)
            {
                impulses.push_back (assemble (d, g));
                for (auto v : impulses.back())
                    finalEnergy[(size_t) g] += v * v;
                finalSpectrum[(size_t) g] = spectrum (impulses.back(), transformSize);
            }
            double exact = 1.0e9;
            for (int a = 0; a < numGuitars; ++a)
                for (int b = a + 1; b < numGuitars; ++b)
                {
                    const auto v = correlate (finalSpectrum[(size_t) a], finalSpectrum[(size_t) b]);
                    const double sign = ((FactoryPairs::inverted[a] >> b) & 1u) != 0 ? -1.0 : 1.0;
                    double worst = 0.0;
                    for (size_t l = 0; l < lagCount; ++l)
                        if ((int) l != maxLag)
                            worst = std::max (worst, std::abs (v[l]));
                    exact = std::min (exact, (sign * v[maxLag] - worst) / std::sqrt (finalEnergy[(size_t) a] * finalEnergy[(size_t) b]));
                }
            d.margin = exact;
            if (exact < required)
            {
                error = "guitars.txt: the guitar pairs reach a polarity margin of only " + juce::String (exact, 4)
                        + " (min_margin " + juce::String (required, 4) + ")";
                return false;
            }

            // The programs' bass blend as written: the complete impulses at the
            // level the decoder gives them.
            const auto pairBand = r.numbers ("low modes", "pair_band", 2, error);
            const auto minBlend = r.number ("low modes", "min_blend", -3.0, error);
            if (error.isNotEmpty())
                return false;
            const auto pairF = bandFrequencies (pairBand[0], pairBand[1]);
            std::vector<std::vector<Complex>> bass;
            std::vector<double> bassLevel;
            for (int g = 0; g < numGuitars; ++g)
            {
                auto h = bandResponse (impulses[(size_t) g], pairF);
                for (auto& v : h)
                    v /= std::sqrt (finalEnergy[(size_t) g]);
                bassLevel.push_back (power (h));
                bass.push_back (std::move (h));
            }
            double worstBlend = 1.0e9;
            for (const auto& p : programBlends())
            {
                const double l = blendLoss (bass[(size_t) p.a], bass[(size_t) p.b], p.mix, tabledSign (p.a, p.b),
                                            bassLevel[(size_t) p.a], bassLevel[(size_t) p.b]);
                worstBlend = std::min (worstBlend, l);
            }
            if (worstBlend < minBlend)
            {
                error = "guitars.txt: a dual program's bass blend reaches only " + juce::String (worstBlend, 2)
                        + " dB against its louder guitar (min_blend " + juce::String (minBlend, 2) + ")";
                return false;
            }
            return true;
        }

        // The design depends on all twelve guitars at once but every resource is
        // generated on its own (and in parallel), so it is computed once per
        // recipe text and kept: a pure function of the recipe, not state.
        std::shared_ptr<const Design> design (const Recipe& r, const Recipe& microphones, juce::String& error)
        {
            static std::mutex lock;
            static std::map<juce::String, std::shared_ptr<const Design>> cache;
            static std::map<juce::String, juce::String> failures;
            const auto key = r.fingerprint() + microphones.fingerprint();

            const std::lock_guard<std::mutex> guard (lock);
            if (auto it = cache.find (key); it != cache.end())
                return it->second;
            if (auto it = failures.find (key); it != failures.end())
            {
                error = it->second;
                return {};
            }
            auto d = std::make_shared<Design>();
            if (! buildDesign (r, microphones, *d, error))
            {
                failures[key] = error;
                return {};
            }
            cache[key] = d;
            return d;
        }
    }

    bool render (int guitar, const Recipe& recipe, const Recipe& microphones, Signal& out, juce::String& error)
    {
        if (guitar < 0 || guitar >= BrakmoorLibrary::numGuitars)
        {
            error = "no guitar " + juce::String (guitar + 1);
            return false;
        }
        const auto d = design (recipe, microphones, error);
        if (d == nullptr)
            return false;

        const auto& body = d->bodies[(size_t) guitar];
        out = assemble (*d, guitar);

        double peak = 0.0;
        for (auto v : out)
            peak = std::max (peak, std::abs (v));
        if (! (peak > 0.0))
        {
            error = "[" + body.section + "] renders silence";
            return false;
        }
        for (auto& v : out)
            v *= 0.5 / peak;
        return true;
    }
}

} // namespace corvantis
