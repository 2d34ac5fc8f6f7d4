#include "processor/DryAlignment.h"
#include "dsp/Alignment.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace corvantis
{

namespace
{
    // The wet response analysed: the guitar body and the microphone ring out in it.
    constexpr double analysedSeconds = 0.25;
    // The dry waits no longer than the A/B alignment searches, and the lag
    // that combs least is sought within 2 ms of the correlation's peak.
    constexpr double longestLagSeconds = 0.02, refineSeconds = 0.002;
    // With its allpasses the dry may be read up to 2 ms earlier.
    constexpr double allpassLeadSeconds = 0.002;
    // The blend is judged in sixth-octave bands from 40 Hz to 16 kHz.
    constexpr double lowestHz = 40.0, highestHz = 16000.0, bandsPerOctave = 6.0;
    // Bands below this are tried for every lag, those above only for the promising ones.
    constexpr double splitHz = 2000.0;
    // A cancelling bass thins the blend more than a notch higher up: the bands
    // below this count their dip twice.
    constexpr double bassHz = 100.0, bassWeight = 2.0;

    // The dry's allpasses have their corner on a grid of 40 Hz x 1.26^i.
    constexpr double lowestCornerHz = 40.0, cornerStep = 1.26;

    using Spectrum = std::vector<std::complex<float>>;

    // Bins 0 ... size / 2 of n samples, zero-padded to the transform's size.
    Spectrum spectrumOf (const float* x, int n, juce::dsp::FFT& fft)
    {
        const int size = fft.getSize();
        std::vector<float> data ((size_t) (2 * size), 0.0f);
        std::copy (x, x + juce::jmin (n, size), data.begin());
        fft.performRealOnlyForwardTransform (data.data(), true);
        Spectrum s ((size_t) (size / 2 + 1));
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = { data[2 * k], data[2 * k + 1] };
        return s;
    }

    // The first n samples of a's channel convolved with b's; the transform
    // holds at least 2 n samples.
    void convolve (const juce::AudioBuffer<float>& a, int ca, const juce::AudioBuffer<float>& b, int cb, float* out, int n,
                   juce::dsp::FFT& fft)
    {
        const auto A = spectrumOf (a.getReadPointer (juce::jmin (ca, a.getNumChannels() - 1)), juce::jmin (n, a.getNumSamples()), fft);
        const auto B = spectrumOf (b.getReadPointer (juce::jmin (cb, b.getNumChannels() - 1)), juce::jmin (n, b.getNumSamples()), fft);

        const int size = fft.getSize();
        std::vector<float> data ((size_t) (2 * size), 0.0f);
        for (size_t k = 0; k < A.size(); ++k)
        {
            const auto p = A[k] * B[k];
            data[2 * k] = p.real();
            data[2 * k + 1] = p.imag();
        }
        fft.performRealOnlyInverseTransform (data.data());
        std::copy (data.begin(), data.begin() + n, out);
    }

    bool sameStudio (const BrakmoorStudio::Settings& a, const BrakmoorStudio::Settings& b) noexcept
    {
        return a.technique == b.technique && a.mic == b.mic && a.mic2 == b.mic2 && a.pos1 == b.pos1 && a.dist1 == b.dist1
               && a.level1 == b.level1 && a.pan1 == b.pan1 && a.pos2 == b.pos2 && a.dist2 == b.dist2
               && a.level2 == b.level2 && a.pan2 == b.pan2 && a.mic2On == b.mic2On && a.micAlign == b.micAlign
               && a.micFlip == b.micFlip && a.studioWidth == b.studioWidth && a.early == b.early && a.mic1On == b.mic1On;
    }

    // The lag and polarity of the dry (a unit impulse) that keep the 50 %
    // blend with the wet W furthest from cancelling in its worst band: per
    // band, the blend's power against the power sum is 1 + 2 s C (lag) / Q
    // with C the band's sum of Re (W e^(j w lag)) and Q its power sum; the
    // band's weight w scales that: 1 + 2 w s C / Q.
    struct Band
    {
        int from, to;
        double weight, powerSum;
    };

    // A band's cross term at a lag: the sum of Re (W e^(j w lag)) over its bins.
    double crossAt (const Spectrum& W, const Band& band, int lag, int size)
    {
        const double step = 2.0 * juce::MathConstants<double>::pi * lag / size;
        auto rotation = std::polar (1.0, step * band.from);
        const auto turn = std::polar (1.0, step);
        double cross = 0.0;
        for (int k = band.from; k < band.to; ++k)
        {
            cross += W[(size_t) k].real() * rotation.real() - W[(size_t) k].imag() * rotation.imag();
            rotation *= turn;
        }
        return cross;
    }

    std::pair<int, float> bestLag (const Spectrum& W, int size, double sampleRate, int fromLag, int toLag, double& worst)
    {
        // Below the split every lag is tried; above it only the lags whose low
        // bands promise better than the best found (a band can only lower the
        // worst), in order of their promise.
        std::vector<Band> low, high;
        for (double f = lowestHz; f < highestHz; f *= std::pow (2.0, 1.0 / bandsPerOctave))
        {
            const double edge = std::pow (2.0, 0.5 / bandsPerOctave);
            Band band { (int) std::ceil (f / edge * size / sampleRate), (int) std::ceil (f * edge * size / sampleRate),
                        f < bassHz ? bassWeight : 1.0, 0.0 };
            band.to = juce::jmin (band.to, (int) W.size());
            for (int k = band.from; k < band.to; ++k)
                band.powerSum += 1.0 + std::norm (W[(size_t) k]);
            if (band.to > band.from)
                (f * edge <= splitHz ? low : high).push_back (band);
        }
        worst = -1e9;
        if (low.empty())
            return { 0, 1.0f };

        // e^(j w_k lag) over the low bands' bins, advanced one lag at a time.
        const int last = low.back().to;
        std::vector<std::complex<double>> turn ((size_t) last), rotated ((size_t) last);
        for (int k = 0; k < last; ++k)
        {
            turn[(size_t) k] = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * k / size);
            rotated[(size_t) k] = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * k * fromLag / size);
        }

        struct Candidate
        {
            double promise;
            int lag;
            float sign;
        };
        std::vector<Candidate> candidates;
        const int longest = juce::jmin (toLag, (int) std::floor (longestLagSeconds * sampleRate));
        for (int lag = fromLag; lag <= longest; ++lag)
        {
            double lowest[2] = { 1e9, 1e9 };   // for sign +1 and -1
            for (const auto& band : low)
            {
                double cross = 0.0;
                for (int k = band.from; k < band.to; ++k)
                    cross += W[(size_t) k].real() * rotated[(size_t) k].real() - W[(size_t) k].imag() * rotated[(size_t) k].imag();
                lowest[0] = std::min (lowest[0], 2.0 * band.weight * cross / band.powerSum);
                lowest[1] = std::min (lowest[1], -2.0 * band.weight * cross / band.powerSum);
            }
            candidates.push_back ({ lowest[0], lag, 1.0f });
            candidates.push_back ({ lowest[1], lag, -1.0f });
            for (int k = 0; k < last; ++k)
                rotated[(size_t) k] *= turn[(size_t) k];
        }
        std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.promise > b.promise; });

        std::pair<int, float> best { fromLag, 1.0f };
        for (const auto& candidate : candidates)
        {
            if (candidate.promise <= worst)
                break;
            double value = candidate.promise;
            for (const auto& band : high)
            {
                value = std::min (value, 2.0 * band.weight * candidate.sign * crossAt (W, band, candidate.lag, size) / band.powerSum);
                if (value <= worst)
                    break;
            }
            if (value > worst)
            {
                worst = value;
                best = { candidate.lag, candidate.sign };
            }
        }
        return best;
    }
}

double DryAlignment::allpassCoefficient (int corner, double sampleRate) noexcept
{
    const double hz = juce::jmin (lowestCornerHz * std::pow (cornerStep, (double) corner), 0.45 * sampleRate);
    const double t = std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
    return (t - 1.0) / (t + 1.0);
}

bool DryAlignment::Setting::operator== (const Setting& other) const noexcept
{
    return sameStudio (studio, other.studio) && mixB == other.mixB && signB == other.signB && offsetMs == other.offsetMs
           && std::equal (std::begin (keys), std::end (keys), std::begin (other.keys))
           && std::equal (std::begin (versions), std::end (versions), std::begin (other.versions));
}

DryAlignment::Result DryAlignment::analyse (const DecodedImpulse (&impulses)[5], const Setting& setting,
                                            double sampleRate, int channels)
{
    channels = juce::jlimit (1, 2, channels);
    const int n = (int) std::ceil (analysedSeconds * sampleRate);

    // The guitar mix, B shifted by its relative timing (whole samples: the alignment is in whole samples).
    const int shift = (int) std::lround (std::abs (setting.offsetMs) * 0.001 * sampleRate);
    const int shiftA = setting.offsetMs < 0.0f ? shift : 0, shiftB = setting.offsetMs > 0.0f ? shift : 0;
    juce::AudioBuffer<float> guitar (channels, n);
    guitar.clear();
    for (int c = 0; c < channels; ++c)
        for (int g = 0; g < 2; ++g)
        {
            const auto& ir = impulses[g].buffer;
            const float weight = g == 0 ? 1.0f - setting.mixB : setting.signB * setting.mixB;
            const int at = g == 0 ? shiftA : shiftB;
            if (weight != 0.0f && ir.getNumChannels() > 0 && at < n)
                guitar.addFrom (c, at, ir, juce::jmin (c, ir.getNumChannels() - 1), 0,
                                juce::jmin (n - at, ir.getNumSamples()), weight);
        }

    // Each microphone's colour, then the studio (which overwrites the first with its mix).
    int order = 1;
    while ((1 << order) < n)
        ++order;
    juce::dsp::FFT fft (order), twice (order + 1);
    juce::AudioBuffer<float> mic1 (channels, n), mic2 (channels, n);
    for (int c = 0; c < channels; ++c)
    {
        convolve (guitar, c, impulses[2].buffer, c, mic1.getWritePointer (c), n, twice);
        convolve (guitar, c, impulses[3].buffer, c, mic2.getWritePointer (c), n, twice);
    }

    // The studio, and its room as the process chain mixes it back (the
    // room's energy takes part in every band's power sum).
    const auto& studioSetting = setting.studio;
    juce::AudioBuffer<float> wet;
    if (studioSetting.mic1On || studioSetting.mic2On)
    {
        BrakmoorStudio studio;
        studio.prepare (sampleRate, channels, n, studioSetting);
        juce::AudioBuffer<float> send (channels, n);
        send.clear();
        studio.process (mic1, mic2, n, true, &send);
        wet = std::move (mic1);

        if (studioSetting.early > 0.0f && studio.sendWritten())
        {
            juce::AudioBuffer<float> room (channels, n);
            for (int c = 0; c < channels; ++c)
                convolve (send, c, impulses[4].buffer, c, room.getWritePointer (c), n, twice);
            const float* levels = studio.roomLevels().data();
            const float* widths = studio.roomWidths().data();
            for (int h = 0; h < n; ++h)
            {
                const float a = levels[h] * room.getSample (0, h);
                if (channels == 1)
                {
                    wet.addSample (0, h, a);
                    continue;
                }
                const float b = levels[h] * room.getSample (1, h);
                const float mid = (a + b) * 0.5f, side = (a - b) * widths[h] * 0.005f;
                wet.addSample (0, h, mid + side);
                wet.addSample (1, h, mid - side);
            }
        }
    }
    else
    {
        wet = std::move (guitar);   // no microphone: the guitar mix passes straight on
    }

    // Per channel, the lag and polarity whose blend dips least anywhere.
    Result result;
    juce::AudioBuffer<float> unit (1, n);
    unit.clear();
    unit.setSample (0, 0, 1.0f);

    // Each corner's allpass response, conjugated: the dry through it, folded into the wet.
    std::vector<Spectrum> allpasses ((size_t) numAllpassCorners, Spectrum ((size_t) (fft.getSize() / 2 + 1)));
    for (int corner = 0; corner < numAllpassCorners; ++corner)
    {
        const double a = allpassCoefficient (corner, sampleRate);
        for (size_t k = 0; k < allpasses[(size_t) corner].size(); ++k)
        {
            const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * (double) k / fft.getSize());
            allpasses[(size_t) corner][k] = (std::complex<float>) std::conj ((a + z1) / (1.0 + a * z1));
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        // The lag of the correlation's peak, as the A/B alignment finds B's;
        // around it (the attack lined up) the lag and polarity that comb least.
        juce::AudioBuffer<float> channel (wet.getArrayOfWritePointers() + c, 1, n);
        const auto found = analyseIRAlignment (channel, unit, sampleRate);
        const int peak = found.similarity > 0.0f ? juce::jmax (0, (int) std::lround (found.shiftMs * 0.001 * sampleRate)) : 0;
        const int around = (int) std::ceil (refineSeconds * sampleRate);
        // Then the dry's phase below: through none or up to three first-order
        // allpasses at each corner of the grid (their own delay lets the lag
        // start earlier), whatever combs least in the worst band.
        const auto W = spectrumOf (wet.getReadPointer (c), n, fft);
        double bestWorst = -1e9;
        auto tryVariant = [&] (int stages, int corner)
        {
            auto shifted = W;
            if (stages > 0)
            {
                const auto& response = allpasses[(size_t) corner];
                for (size_t k = 0; k < shifted.size(); ++k)
                {
                    auto through = response[k];
                    for (int more = 1; more < stages; ++more)
                        through *= response[k];
                    shifted[k] *= through;
                }
            }
            double worst = 0.0;
            const int earlier = stages > 0 ? (int) std::ceil (allpassLeadSeconds * sampleRate) : 0;
            const auto [lag, sign] = bestLag (shifted, fft.getSize(), sampleRate,
                                              juce::jmax (0, peak - around - earlier), peak + around, worst);
            if (worst > bestWorst + 1e-9)
            {
                bestWorst = worst;
                result.delay[c] = lag;
                result.sign[c] = sign;
                result.allpassStages[c] = stages;
                result.allpassCorner[c] = corner;
            }
            return worst;
        };

        // No allpass; then per number of allpasses every other corner, and
        // the neighbours of the best of those.
        tryVariant (0, 0);
        for (int stages = 1; stages <= maxAllpassStages; ++stages)
        {
            int coarse = 0;
            double coarseWorst = -1e9;
            for (int corner = 0; corner < numAllpassCorners; corner += 2)
                if (const double w = tryVariant (stages, corner); w > coarseWorst)
                {
                    coarseWorst = w;
                    coarse = corner;
                }
            for (int corner : { coarse - 1, coarse + 1 })
                if (corner >= 0 && corner < numAllpassCorners)
                    tryVariant (stages, corner);
        }
    }

    if (channels == 1)
    {
        result.delay[1] = result.delay[0];
        result.sign[1] = result.sign[0];
        result.allpassStages[1] = result.allpassStages[0];
        result.allpassCorner[1] = result.allpassCorner[0];
    }
    return result;
}

} // namespace corvantis
