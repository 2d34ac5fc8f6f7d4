#include "BodyCapture.h"
#include "dsp/MinimumPhase.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace corvantis
{

namespace
{
    // Where the largest of at (-range) ... at (range) lies (a parabola through
    // it and its neighbours), for a circular array read around index 0.
    template <typename At>
    double peakNearZero (const At& at, int range)
    {
        int best = 0;
        for (int i = -range; i <= range; ++i)
            if (at (i) > at (best))
                best = i;
        const double y0 = at (best - 1), y1 = at (best), y2 = at (best + 1);
        const double denom = y0 - 2.0 * y1 + y2;
        return best + (denom < 0 ? juce::jlimit (-0.5, 0.5, 0.5 * (y0 - y2) / denom) : 0.0);
    }

    using Complex = std::complex<double>;

    // Welch segments of 1.37 s: several times longer than any body, so the estimate is
    // not biased by responses leaking out of the window, and fine enough for low modes.
    constexpr int segmentOrder = 16;
    constexpr int segmentSize = 1 << segmentOrder;
    constexpr int bins = segmentSize / 2 + 1;
    constexpr int noiseFrameSize = 4096;
    constexpr int preRoll = 48;                  // kept before the response's onset
    constexpr double maxLagSeconds = 0.3;
    constexpr float clipLevel = 0.999f;
    constexpr int clipRun = 3;
    constexpr double silentRms = 3.0e-5;         // about -90 dBFS
    constexpr double minimumCoherence = 0.3;
    constexpr double floorMargin = 10.0;
    constexpr double peakLevel = 0.891250938;    // -1 dBFS

    std::vector<float> hann (int size)
    {
        std::vector<float> w ((size_t) size);
        for (int i = 0; i < size; ++i)
            w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
        return w;
    }

    std::vector<float> resampled (const float* in, int numSamples, double rate)
    {
        if (rate == BodyCapture::outputRate)
            return std::vector<float> (in, in + numSamples);
        const double ratio = rate / BodyCapture::outputRate;
        const int outSamples = (int) std::floor ((numSamples - 8) / ratio);
        std::vector<float> out ((size_t) std::max (0, outSamples));
        juce::WindowedSincInterpolator interpolator;
        if (ratio <= 1.0)
        {
            interpolator.process (ratio, in, out.data(), (int) out.size(), numSamples, 0);
            return out;
        }

        // Going down, filter first so that nothing folds back into the band. Both channels
        // pass the same filter, so the response between them is unchanged.
        std::vector<float> filtered (in, in + numSamples);
        for (int stage = 0; stage < 4; ++stage)
        {
            juce::IIRFilter lowPass;
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 0.44 * BodyCapture::outputRate));
            lowPass.processSamples (filtered.data(), numSamples);
        }
        interpolator.process (ratio, filtered.data(), out.data(), (int) out.size(), numSamples, 0);
        return out;
    }

    double rms (const std::vector<float>& x)
    {
        double sum = 0;
        for (auto v : x)
            sum += (double) v * v;
        return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
    }

    // First sample of a run of full-scale samples, or -1.
    int firstClip (const float* x, int n)
    {
        int run = 0;
        for (int i = 0; i < n; ++i)
        {
            run = std::abs (x[i]) >= clipLevel ? run + 1 : 0;
            if (run >= clipRun)
                return i - clipRun + 1;
        }
        return -1;
    }

    class Spectrum
    {
    public:
        Spectrum() : fft (segmentOrder), window (hann (segmentSize)), data ((size_t) segmentSize * 2) {}

        // Windowed transform of x[start ... start + segmentSize), mean removed.
        const juce::dsp::Complex<float>* transform (const std::vector<float>& x, int start, float mean)
        {
            for (int i = 0; i < segmentSize; ++i)
                data[(size_t) i] = (x[(size_t) (start + i)] - mean) * window[(size_t) i];
            fft.performRealOnlyForwardTransform (data.data(), true);
            return reinterpret_cast<const juce::dsp::Complex<float>*> (data.data());
        }

    private:
        juce::dsp::FFT fft;
        std::vector<float> window, data;
    };

    struct Welch
    {
        std::vector<double> pp, mm;
        std::vector<Complex> pm;
        int segments = 0;
    };

    // Averages the auto- and cross-spectra over half-overlapping segments, the microphone
    // read offset samples later than the pickup.
    bool average (const std::vector<float>& p, const std::vector<float>& m, int offset, Welch& w,
                  const BodyCapture::Progress& progress, double from, double to)
    {
        const int n = (int) std::min (p.size(), m.size());
        const float meanP = (float) (std::accumulate (p.begin(), p.end(), 0.0) / (double) p.size());
        const float meanM = (float) (std::accumulate (m.begin(), m.end(), 0.0) / (double) m.size());
        w.pp.assign (bins, 0.0);
        w.mm.assign (bins, 0.0);
        w.pm.assign (bins, {});
        w.segments = 0;

        Spectrum sp, sm;
        const int first = std::max (0, -offset);
        const int last = std::min (n, n - offset) - segmentSize;
        for (int start = first; start <= last; start += segmentSize / 2)
        {
            const auto* P = sp.transform (p, start, meanP);
            const auto* M = sm.transform (m, start + offset, meanM);
            for (int k = 0; k < bins; ++k)
            {
                const Complex a (P[k].real(), P[k].imag()), b (M[k].real(), M[k].imag());
                w.pp[(size_t) k] += std::norm (a);
                w.mm[(size_t) k] += std::norm (b);
                w.pm[(size_t) k] += std::conj (a) * b;
            }
            ++w.segments;
            if (progress && ! progress (from + (to - from) * (start - first + segmentSize) / std::max (1, last - first + segmentSize)))
                return false;
        }
        if (w.segments == 0)
            return true;
        for (int k = 0; k < bins; ++k)
        {
            w.pp[(size_t) k] /= w.segments;
            w.mm[(size_t) k] /= w.segments;
            w.pm[(size_t) k] /= (double) w.segments;
        }
        return true;
    }

    // The channel's noise floor per bin, on the segment's bin grid and scale: for each
    // bin, the 2nd percentile over the take of its short-time power (smoothed over about
    // 0.2 s). Every bin falls quiet now and then as the notes change, even in a take
    // played without a pause, while the noise is always there.
    std::vector<double> noiseFloor (const std::vector<float>& x)
    {
        // Long takes are sampled more sparsely, to keep the table of spectra small.
        constexpr int shortBins = noiseFrameSize / 2 + 1, smoothing = 4, maxFrames = 4000;
        const int hop = std::max (noiseFrameSize / 2, ((int) x.size() - noiseFrameSize) / maxFrames + 1);
        const int frames = ((int) x.size() - noiseFrameSize) / hop + 1;
        juce::dsp::FFT fft (12);
        const auto window = hann (noiseFrameSize);
        std::vector<float> data ((size_t) noiseFrameSize * 2);
        std::vector<float> power ((size_t) frames * shortBins);
        for (int f = 0; f < frames; ++f)
        {
            for (int i = 0; i < noiseFrameSize; ++i)
                data[(size_t) i] = x[(size_t) (f * hop + i)] * window[(size_t) i];
            fft.performRealOnlyForwardTransform (data.data(), true);
            for (int k = 0; k < shortBins; ++k)
                power[(size_t) (f * shortBins + k)] = data[(size_t) (2 * k)] * data[(size_t) (2 * k)]
                                                      + data[(size_t) (2 * k + 1)] * data[(size_t) (2 * k + 1)];
        }

        const int smoothed = std::max (1, frames - smoothing + 1);
        std::vector<double> shortFloor (shortBins), track ((size_t) smoothed);
        for (int k = 0; k < shortBins; ++k)
        {
            for (int f = 0; f < smoothed; ++f)
            {
                double sum = 0;
                for (int j = 0; j < smoothing && f + j < frames; ++j)
                    sum += power[(size_t) ((f + j) * shortBins + k)];
                track[(size_t) f] = sum / smoothing;
            }
            auto at = track.begin() + (long) (track.size() / 50);
            std::nth_element (track.begin(), at, track.end());
            shortFloor[(size_t) k] = *at;
        }

        // Same window shape, so the expected power per bin scales with the length.
        const double scale = (double) segmentSize / noiseFrameSize;
        std::vector<double> floor (bins);
        const double step = (double) noiseFrameSize / segmentSize;
        for (int k = 0; k < bins; ++k)
        {
            const double pos = k * step;
            const int j = std::min ((int) pos, shortBins - 2);
            const double t = pos - j;
            floor[(size_t) k] = scale * ((1.0 - t) * shortFloor[(size_t) j] + t * shortFloor[(size_t) j + 1]);
        }
        return floor;
    }

    // Regularised transfer from one channel to the other: bands the input never excites
    // stay near zero instead of dividing noise by noise. The regulariser sits 10 dB above
    // the input's noise floor: it pulls down bins the take barely reaches above the noise
    // and leaves those it plays well (20 dB and more above it) within a fraction of a dB.
    std::vector<Complex> transfer (const std::vector<Complex>& cross, const std::vector<double>& input,
                                   const std::vector<double>& floor)
    {
        double meanInput = 0;
        for (auto v : input)
            meanInput += v;
        meanInput /= (double) input.size();
        std::vector<Complex> h (bins);
        for (int k = 1; k < bins; ++k)
        {
            const double lambda = std::max (floorMargin * floor[(size_t) k], 1.0e-9 * meanInput);
            h[(size_t) k] = cross[(size_t) k] / (input[(size_t) k] + lambda + 1.0e-30);
        }
        return h;
    }

    std::vector<float> impulseOf (const std::vector<Complex>& h)
    {
        juce::dsp::FFT fft (segmentOrder);
        std::vector<float> data ((size_t) segmentSize * 2);
        for (int k = 0; k < bins; ++k)
        {
            data[(size_t) (2 * k)] = (float) h[(size_t) k].real();
            data[(size_t) (2 * k + 1)] = (float) h[(size_t) k].imag();
        }
        fft.performRealOnlyInverseTransform (data.data());
        data.resize ((size_t) segmentSize);
        return data;
    }

    // Minimum-phase response with the magnitude of h, and no DC.
    std::vector<Complex> minimumPhase (const std::vector<Complex>& h)
    {
        double peak = 0;
        for (const auto& v : h)
            peak = std::max (peak, std::abs (v));

        std::vector<double> magnitude ((size_t) segmentSize);
        for (int k = 0; k < segmentSize; ++k)
            magnitude[(size_t) k] = std::abs (h[(size_t) (k < bins ? k : segmentSize - k)]);
        const auto full = MinimumPhase::spectrum (magnitude, std::max (peak * 1.0e-5, 1.0e-30));

        std::vector<Complex> out (full.begin(), full.begin() + bins);
        out[0] = 0.0;
        return out;
    }

    // Share of the energy from 120 to 20 ms before the main peak: next to none for a
    // physical response from pickup to microphone, whose strongest arrival comes within
    // a few milliseconds of its onset; a large part for its inverse, which rings both ways.
    double precursor (const std::vector<float>& ir)
    {
        int peakAt = 0;
        for (int i = 0; i < segmentSize; ++i)
            if (std::abs (ir[(size_t) i]) > std::abs (ir[(size_t) peakAt]))
                peakAt = i;
        const int before = (int) (0.12 * BodyCapture::outputRate), guard = (int) (0.02 * BodyCapture::outputRate);
        const int after = (int) (0.5 * BodyCapture::outputRate);
        double pre = 0, post = 0;
        for (int i = -before; i < after; ++i)
        {
            const double v = ir[(size_t) ((peakAt + i + segmentSize) % segmentSize)];
            (i < -guard ? pre : post) += v * v;
        }
        return pre / std::max (pre + post, 1.0e-30);
    }

    // Mean power of ir over a centred window of 2 * half + 1 samples, for offsets
    // from .. to (inclusive) around sample 0 of the circular response.
    std::vector<double> smoothedPower (const std::vector<float>& ir, int from, int to, int half)
    {
        const auto at = [&ir] (int i) { return (double) ir[(size_t) (((i % segmentSize) + segmentSize) % segmentSize)]; };
        std::vector<double> power ((size_t) (to - from + 1));
        double sum = 0;
        for (int j = from - half; j <= from + half; ++j)
            sum += at (j) * at (j);
        for (int i = from; i <= to; ++i)
        {
            power[(size_t) (i - from)] = sum / (2 * half + 1);
            sum += at (i + half + 1) * at (i + half + 1) - at (i - half) * at (i - half);
        }
        return power;
    }

    // Where the response rises out of what precedes it, in samples from the main
    // arrival at 0 (negative: before it). The strongest arrival of a body is
    // rarely its first, and the estimate is never quiet before its onset: its
    // noise, and the ringing of bands the take barely reached, which grows with
    // the response itself, are there too. So the onset is found back from the
    // first point within 20 dB of the strongest arrival, as far as the response
    // stays 6 dB above what the 10 ms before it reach nine tenths of the time,
    // and within 30 dB of that first arrival. Give it a response rolled off at the
    // top: a sharp arrival between two samples rings far ahead of itself there.
    int onsetOffset (const std::vector<float>& ir)
    {
        constexpr int half = 3;
        constexpr int ms = (int) (0.001 * BodyCapture::outputRate);
        constexpr int search = 20 * ms, before = 12 * ms;
        constexpr int from = -search - before;
        const auto power = smoothedPower (ir, from, search, half);
        const auto at = [&power] (int i) { return power[(size_t) (i - from)]; };

        double loudest = 0;
        for (int i = -search; i <= search; ++i)
            loudest = std::max (loudest, at (i));
        int first = -search;
        while (first < search && at (first) < 0.01 * loudest)
            ++first;

        std::vector<double> floor;
        for (int i = first - before; i < first - 2 * ms; ++i)
            floor.push_back (at (i));
        std::nth_element (floor.begin(), floor.begin() + (long) (floor.size() * 9 / 10), floor.end());
        double arrival = 0;
        for (int i = first; i <= first + ms; ++i)
            arrival = std::max (arrival, at (i));
        const double level = std::max (4.0 * floor[floor.size() * 9 / 10], 1.0e-3 * arrival);

        int onset = first;
        while (onset > first - 10 * ms && at (onset - 1) > level)
            --onset;
        // The window reaches a few samples ahead of the onset: the first sample of it above the level is the onset.
        for (int j = onset - half; j <= onset + half; ++j)
            if (const double v = ir[(size_t) ((j + segmentSize) % segmentSize)]; v * v > level)
                return j;
        return onset;
    }

    // The strongest sample within 20 ms of the main arrival, to a fraction of a
    // sample (a parabola through it and its neighbours), in samples from 0.
    double strongestOffset (const std::vector<float>& ir)
    {
        const auto at = [&ir] (int i) { return std::abs ((double) ir[(size_t) ((i + segmentSize) % segmentSize)]); };
        return peakNearZero (at, (int) (0.02 * BodyCapture::outputRate));
    }

    // Level of consecutive 5 ms frames in dB.
    std::vector<double> envelope (const std::vector<float>& ir, int frame)
    {
        std::vector<double> levels;
        for (int start = 0; start + frame <= (int) ir.size(); start += frame)
        {
            double e = 0;
            for (int i = 0; i < frame; ++i)
                e += (double) ir[(size_t) (start + i)] * ir[(size_t) (start + i)];
            levels.push_back (10.0 * std::log10 (e / frame + 1.0e-30));
        }
        return levels;
    }

    // Where the response sinks into the estimate's own noise: the last 5 ms frame in the
    // first 600 ms more than 6 dB above the median level of the tail beyond 750 ms.
    double decayEndSeconds (const std::vector<float>& ir)
    {
        const int frame = (int) (0.005 * BodyCapture::outputRate);
        const auto levels = envelope (ir, frame);
        std::vector<double> tail;
        for (size_t f = 0; f < levels.size(); ++f)
        {
            const double t = (double) f * frame / BodyCapture::outputRate;
            if (t >= 0.75 && t < 1.3)
                tail.push_back (levels[f]);
        }
        std::nth_element (tail.begin(), tail.begin() + (long) tail.size() / 2, tail.end());
        const double noise = tail[tail.size() / 2];
        double end = 0;
        for (size_t f = 0; f < levels.size(); ++f)
        {
            const double t = (double) (f + 1) * frame / BodyCapture::outputRate;
            if (t <= 0.6 && levels[f] > noise + 6.0)
                end = t;
        }
        return end;
    }

    // The response with a smooth roll-off from fromHz to toHz, so that the cut adds
    // no long ringing of its own.
    std::vector<Complex> rolledOff (const std::vector<Complex>& h, double fromHz, double toHz)
    {
        auto out = h;
        for (int k = 0; k < bins; ++k)
        {
            const double f = k * BodyCapture::outputRate / segmentSize;
            const double g = f <= fromHz ? 1.0 : f >= toHz ? 0.0 : 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (f - fromHz) / (toHz - fromHz));
            out[(size_t) k] *= g;
        }
        return out;
    }

    std::vector<float> rotated (const std::vector<float>& ir, int by)
    {
        std::vector<float> out (ir.size());
        for (size_t i = 0; i < ir.size(); ++i)
            out[i] = ir[(i + ir.size() - (size_t) by) % ir.size()];
        return out;
    }
}

std::vector<BodyCapture::Band> BodyCapture::Result::bands (double fractionOfOctave, double lowHz, double highHz) const
{
    std::vector<Band> out;
    if (coherence.empty() || binHz <= 0)
        return out;
    const double half = std::pow (2.0, fractionOfOctave / 2.0);
    const int lowest = (int) std::ceil (std::log2 (lowHz / 1000.0) / fractionOfOctave - 1.0e-9);
    const int highest = (int) std::floor (std::log2 (highHz / 1000.0) / fractionOfOctave + 1.0e-9);
    for (int b = lowest; b <= highest; ++b)
    {
        Band band;
        band.centreHz = 1000.0 * std::pow (2.0, b * fractionOfOctave);
        band.lowHz = band.centreHz / half;
        band.highHz = band.centreHz * half;
        const int k0 = std::max (1, (int) std::ceil (band.lowHz / binHz));
        const int k1 = std::min ((int) coherence.size() - 1, (int) std::floor (band.highHz / binHz));
        double sum = 0;
        for (int k = k0; k <= k1; ++k)
            sum += coherence[(size_t) k];
        band.coherence = k1 >= k0 ? (float) (sum / (k1 - k0 + 1)) : coherence[(size_t) juce::jlimit (0, (int) coherence.size() - 1, (int) std::lround (band.centreHz / binHz))];
        out.push_back (band);
    }
    return out;
}

namespace
{
    constexpr double outputRate = BodyCapture::outputRate;

    // The checks a take must pass before anything is measured.
    bool acceptable (const float* pickupIn, const float* micIn, int numSamples, double sampleRate,
                     const BodyCapture::Settings& settings, juce::String& error)
    {
        if (pickupIn == nullptr || micIn == nullptr || numSamples <= 0 || ! (sampleRate >= 8000.0 && sampleRate <= 384000.0))
        {
            error = "The take must be a recording of 8 to 384 kHz.";
            return false;
        }
        const double seconds = numSamples / sampleRate;
        if (seconds < BodyCapture::minimumTakeSeconds)
        {
            error = "The take is " + juce::String (seconds, 1) + " s long; record at least 10 s (30 to 60 s of varied playing is best).";
            return false;
        }
        if (settings.lengthMs != 0.0
            && ! (settings.lengthMs >= BodyCapture::minimumLengthMs && settings.lengthMs <= BodyCapture::maximumLengthMs))
        {
            error = "The impulse length must be from 5 to 500 ms.";
            return false;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            const juce::String name (channel == 0 ? "pickup" : "microphone");
            const int clip = firstClip (channel == 0 ? pickupIn : micIn, numSamples);
            if (clip >= 0)
            {
                error = "The " + name + " channel clips at " + juce::String (clip / sampleRate, 2)
                        + " s; record again with less gain.";
                return false;
            }
        }
        return true;
    }

    // How far the microphone lags the pickup, in samples at the output rate: the peak
    // of the cross-correlation with each bin weighted by its reliability, coherence /
    // (1 - coherence), found on a 4x finer grid and refined with a parabola.
    double lagOf (const Welch& coarse)
    {
        constexpr int upOrder = segmentOrder + 2, upSize = 1 << upOrder;
        std::vector<float> data ((size_t) upSize * 2, 0.0f);
        const int k0 = (int) std::ceil (60.0 * segmentSize / outputRate);
        const int k1 = (int) std::floor (16000.0 * segmentSize / outputRate);
        for (int k = k0; k <= k1; ++k)
        {
            const double cross = std::abs (coarse.pm[(size_t) k]);
            const double d = coarse.pp[(size_t) k] * coarse.mm[(size_t) k];
            if (d <= 0 || cross <= 0)
                continue;
            const double c = std::min (0.999, cross * cross / d);
            const auto g = coarse.pm[(size_t) k] / cross * (c / (1.0 - c));
            data[(size_t) (2 * k)] = (float) g.real();
            data[(size_t) (2 * k + 1)] = (float) g.imag();
        }
        juce::dsp::FFT fft (upOrder);
        fft.performRealOnlyInverseTransform (data.data());
        const int maxLag = (int) (maxLagSeconds * outputRate) * 4;
        const auto at = [&data] (int i) { return (double) std::abs (data[(size_t) ((i + upSize) % upSize)]); };
        return peakNearZero (at, maxLag) / 4.0;
    }

    std::vector<float> coherenceOf (const Welch& w)
    {
        std::vector<float> coherence (bins, 0.0f);
        for (int k = 1; k < bins; ++k)
        {
            const double d = w.pp[(size_t) k] * w.mm[(size_t) k];
            coherence[(size_t) k] = d > 0 ? (float) std::min (1.0, std::norm (w.pm[(size_t) k]) / d) : 0.0f;
        }
        return coherence;
    }

    double meanCoherence (const std::vector<float>& coherence, double lowHz, double highHz)
    {
        double sum = 0;
        int count = 0;
        for (int k = (int) (lowHz * segmentSize / outputRate); k <= (int) (highHz * segmentSize / outputRate); ++k, ++count)
            sum += coherence[(size_t) k];
        return sum / count;
    }

    // Whether the response from the microphone back to the pickup is the physical
    // one: then the channels were swapped.
    bool looksSwapped (const std::vector<Complex>& forward, const Welch& w, const std::vector<float>& mic)
    {
        std::vector<Complex> crossBack (bins);
        for (int k = 0; k < bins; ++k)
            crossBack[(size_t) k] = std::conj (w.pm[(size_t) k]);
        const auto backward = transfer (crossBack, w.mm, noiseFloor (mic));
        const double ahead = precursor (impulseOf (forward)), behind = precursor (impulseOf (backward));
        return ahead > 0.005 && ahead > 4.0 * behind;
    }

    // The fractional part of the alignment undone, so the main arrival sits on a
    // sample. A take at a lower rate has nothing above its own Nyquist frequency:
    // roll off smoothly below it rather than leave an edge that rings.
    std::vector<Complex> alignedOnASample (std::vector<Complex> response, double fraction, double sampleRate)
    {
        const double topHz = std::min (sampleRate, outputRate) / 2.0;
        for (int k = 0; k < bins; ++k)
        {
            const double f = k * outputRate / segmentSize, edge = 0.9 * topHz;
            const double g = sampleRate >= outputRate || f <= edge ? 1.0
                             : f >= topHz ? 0.0
                                          : 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (f - edge) / (topHz - edge));
            response[(size_t) k] *= std::polar (g, juce::MathConstants<double>::twoPi * k * fraction / segmentSize);
        }
        return response;
    }

    // The written impulse: `length` samples of ir, faded in over the pre-roll (when it
    // has one) and out over its last fifth, peaking at the output level.
    juce::AudioBuffer<float> shaped (const std::vector<float>& ir, int length, bool fadeIn)
    {
        const int fade = std::max (1, length / 5);
        juce::AudioBuffer<float> impulse (1, length);
        float peak = 0;
        for (int i = 0; i < length; ++i)
        {
            double g = 1.0;
            if (i < preRoll && fadeIn)
                g = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 0.5) / preRoll);
            if (i >= length - fade)
                g *= 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (i - (length - fade) + 1) / fade);
            const float v = (float) (ir[(size_t) i] * g);
            impulse.setSample (0, i, v);
            peak = std::max (peak, std::abs (v));
        }
        if (! (peak > 0) || ! std::isfinite (peak))
            return {};
        impulse.applyGain ((float) (peakLevel / peak));
        return impulse;
    }
}

bool BodyCapture::estimate (const float* pickupIn, const float* micIn, int numSamples, double sampleRate,
                            const Settings& settings, Result& result, juce::String& error, const Progress& progress)
{
    if (! acceptable (pickupIn, micIn, numSamples, sampleRate, settings, error))
        return false;

    const auto pickup = resampled (pickupIn, numSamples, sampleRate);
    const auto mic = resampled (micIn, numSamples, sampleRate);
    if (rms (pickup) < silentRms || rms (mic) < silentRms)
    {
        error = juce::String ("The ") + (rms (pickup) < silentRms ? "pickup" : "microphone") + " channel is silent.";
        return false;
    }
    if (progress && ! progress (0.02))
    {
        error = "Cancelled.";
        return false;
    }

    Welch coarse;
    if (! average (pickup, mic, 0, coarse, progress, 0.02, 0.45))
    {
        error = "Cancelled.";
        return false;
    }
    const double lag = lagOf (coarse);
    const int offset = (int) std::lround (lag);
    Welch w;
    if (! average (pickup, mic, offset, w, progress, 0.45, 0.9) || (progress && ! progress (0.9)))
    {
        error = "Cancelled.";
        return false;
    }

    auto coherence = coherenceOf (w);
    if (w.segments == 0 || meanCoherence (coherence, 100.0, 5000.0) < minimumCoherence)
    {
        error = "The microphone does not correlate with the pickup: are both from the same take?";
        return false;
    }

    const auto forward = transfer (w.pm, w.pp, noiseFloor (pickup));
    if (looksSwapped (forward, w, mic))
    {
        error = "The channels look swapped: the pickup must be the left channel (or the first file), "
                "the microphone the right channel (or the second file).";
        return false;
    }
    const auto aligned = alignedOnASample (forward, lag - offset, sampleRate);

    // The length comes from the measured response in both modes: a minimum-phase
    // version has the same decay but no noise left in its tail to measure it against.
    const bool minPhase = settings.minimumPhase;
    const auto measured = impulseOf (aligned);
    const int onset = -onsetOffset (impulseOf (rolledOff (aligned, 12000.0, 20000.0)));   // samples before the main arrival
    double lengthMs = settings.lengthMs;
    if (lengthMs == 0.0)
    {
        const int measuredLead = preRoll + onset;
        const double end = std::max (decayEndSeconds (rotated (measured, measuredLead)),
                                     decayEndSeconds (rotated (impulseOf (rolledOff (aligned, 150.0, 350.0)), measuredLead)));
        lengthMs = juce::jlimit (50.0, maximumLengthMs, 1000.0 * end * 1.25);
    }
    const int lead = minPhase ? 0 : preRoll + onset;
    const auto ir = rotated (minPhase ? impulseOf (minimumPhase (aligned)) : measured, lead);
    const int length = std::min ((int) std::lround (lengthMs * outputRate / 1000.0), (int) (maximumLengthMs * outputRate / 1000.0));

    auto impulse = shaped (ir, length, lead > 0);
    if (impulse.getNumSamples() == 0)
    {
        error = "The microphone does not correlate with the pickup: are both from the same take?";
        return false;
    }

    result.impulse = std::move (impulse);
    result.lagMs = 1000.0 * lag / outputRate;
    result.lagSamples = lag * sampleRate / outputRate;
    result.onsetMs = 1000.0 * (lag - onset) / outputRate;
    result.onsetSamples = (lag - onset) * sampleRate / outputRate;
    result.strongestMs = 1000.0 * (lag + strongestOffset (measured)) / outputRate;
    result.impulseOnsetMs = 1000.0 * (minPhase ? 0 : preRoll) / outputRate;
    result.lengthMs = 1000.0 * length / outputRate;
    result.lengthFromDecay = settings.lengthMs == 0.0;
    result.minimumPhase = minPhase;
    result.segments = w.segments;
    result.binHz = outputRate / segmentSize;
    result.coherence = std::move (coherence);
    if (progress)
        progress (1.0);
    return true;
}

juce::MemoryBlock BodyCapture::toWav (const juce::AudioBuffer<float>& impulse)
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, outputRate, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        if (! writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples()))
            return {};
    }
    return bytes;
}

} // namespace corvantis
