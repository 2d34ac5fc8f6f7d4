#include "dsp/PartitionedConvolver.h"

#include <cmath>
#include <cstring>

namespace
{
    // Cost model, in nanoseconds per sample and channel, fitted to this
    // engine's own timings (bench/ConvolutionEngineBench.cpp): a direct tap;
    // a level's two transforms of 2B points per B samples (per log2 of the
    // size) and its copies; one partition's multiply-accumulate.
    constexpr double directTapCost = 0.08;
    constexpr double transformCostPerOrder = 0.55;
    constexpr double levelOverhead = 3.0;
    constexpr double partitionCost = 0.45;

    constexpr int directChoices[] = { 16, 32, 64, 128 };
    constexpr int largestBlock = 16384;

    int ceilDiv (int a, int b) noexcept { return (a + b - 1) / b; }

    int log2Of (int powerOfTwo) noexcept
    {
        int order = 0;
        while ((1 << order) < powerOfTwo)
            ++order;
        return order;
    }

    // y[i] += sum over taps j of reversedTaps[j] * window[i + j], for i < count.
    // Tap by tap, so the inner loop is a plain scaled add the compiler vectorises.
    void directConvolve (const float* reversedTaps, int taps, const float* window, float* y, int count) noexcept
    {
        for (int j = 0; j < taps; ++j)
        {
            const float h = reversedTaps[j];
            const float* x = window + j;
            for (int i = 0; i < count; ++i)
                y[i] += h * x[i];
        }
    }
}

double PartitionedConvolver::Layout::cost() const noexcept
{
    double c = directTaps * directTapCost;
    for (const auto& level : levels)
        c += levelOverhead + transformCostPerOrder * (log2Of (level.blockSize) + 1)
             + partitionCost * level.partitions * (level.blockSize + 1) / (double) level.blockSize;
    return c;
}

PartitionedConvolver::Layout PartitionedConvolver::Layout::forLength (int length)
{
    length = juce::jmax (1, length);

    Layout best;
    best.directTaps = length;
    double bestCost = best.cost();

    // Every level but the last holds ratio - 1 partitions, so the next one
    // (ratio times larger) starts exactly at its own block size.
    struct Search
    {
        int length;
        Layout& best;
        double& bestCost;

        void extend (Layout& layout, int start, int blockSize)
        {
            // Finish here: this block size takes the rest.
            layout.levels.push_back ({ blockSize, ceilDiv (length - start, blockSize) });
            const double c = layout.cost();
            if (c < bestCost)
            {
                bestCost = c;
                best = layout;
            }
            layout.levels.pop_back();

            for (int ratio : { 2, 4, 8 })
            {
                const int next = blockSize * ratio;
                const int nextStart = start + (ratio - 1) * blockSize;
                if (next > largestBlock || nextStart >= length)
                    continue;
                layout.levels.push_back ({ blockSize, ratio - 1 });
                extend (layout, nextStart, next);
                layout.levels.pop_back();
            }
        }
    };

    Search search { length, best, bestCost };
    for (int direct : directChoices)
    {
        if (direct >= length)
            break;
        Layout layout;
        layout.directTaps = direct;
        search.extend (layout, direct, direct);
    }
    return best;
}

PartitionedConvolver::PartitionedConvolver() = default;
PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::load (const juce::AudioBuffer<float>& impulse, int numChannels)
{
    load (impulse, numChannels, Layout::forLength (impulse.getNumSamples()));
}

void PartitionedConvolver::load (const juce::AudioBuffer<float>& impulse, int numChannels, const Layout& newLayout)
{
    const int impulseChannels = juce::jmax (1, impulse.getNumChannels());
    impulseLength = juce::jmax (1, impulse.getNumSamples());
    layout = newLayout;
    layout.directTaps = juce::jlimit (1, impulseLength, layout.directTaps);

    auto tap = [&impulse] (int channel, int index)
    {
        if (impulse.getNumChannels() == 0 || impulse.getNumSamples() == 0)
            return index == 0 ? 1.0f : 0.0f;
        return index < impulse.getNumSamples() ? impulse.getSample (channel, index) : 0.0f;
    };

    direct.assign ((size_t) impulseChannels, std::vector<float> ((size_t) layout.directTaps));
    for (int c = 0; c < impulseChannels; ++c)
        for (int j = 0; j < layout.directTaps; ++j)
            direct[(size_t) c][(size_t) (layout.directTaps - 1 - j)] = tap (c, j);

    levels.clear();
    granule = layout.directTaps;
    int start = layout.directTaps, largest = 1, latestStart = 0;
    for (const auto& spec : layout.levels)
    {
        if (start >= impulseLength)
            break;

        // A level computes its block when the block's input is complete, so it
        // may not start before tap B.
        jassert (spec.blockSize <= start && juce::isPowerOfTwo (spec.blockSize));
        LevelKernel level;
        level.blockSize = spec.blockSize;
        level.partitions = juce::jmin (spec.partitions, ceilDiv (impulseLength - start, spec.blockSize));
        level.start = start;
        level.fft = std::make_unique<juce::dsp::FFT> (log2Of (2 * spec.blockSize));

        const int bins = level.blockSize + 1;
        std::vector<float> frame ((size_t) (4 * level.blockSize));
        level.impulse.resize ((size_t) impulseChannels);
        for (int c = 0; c < impulseChannels; ++c)
        {
            auto& spectra = level.impulse[(size_t) c];
            spectra.re.assign ((size_t) (level.partitions * bins), 0.0f);
            spectra.im.assign ((size_t) (level.partitions * bins), 0.0f);
            for (int p = 0; p < level.partitions; ++p)
            {
                std::fill (frame.begin(), frame.end(), 0.0f);
                for (int j = 0; j < level.blockSize; ++j)
                    frame[(size_t) j] = tap (c, start + p * level.blockSize + j);
                level.fft->performRealOnlyForwardTransform (frame.data(), true);
                for (int k = 0; k < bins; ++k)
                {
                    spectra.re[(size_t) (p * bins + k)] = frame[(size_t) (2 * k)];
                    spectra.im[(size_t) (p * bins + k)] = frame[(size_t) (2 * k + 1)];
                }
            }
        }

        granule = juce::jmin (granule, level.blockSize);
        largest = juce::jmax (largest, level.blockSize);
        latestStart = start;
        start += level.partitions * level.blockSize;
        levels.push_back (std::move (level));
    }

    // Direct taps alone run in chunks of any length.
    if (levels.empty())
        granule = 256;

    // The input ring holds the direct taps' window and a level's 2B-sample
    // frame; the output ring what the levels compute ahead (up to the last
    // level's start).
    ringSize = juce::nextPowerOfTwo (juce::jmax (2 * largest, layout.directTaps, latestStart) + granule);
    fftBuffer.assign ((size_t) (4 * largest), 0.0f);
    accumulateRe.assign ((size_t) (largest + 1), 0.0f);
    accumulateIm.assign ((size_t) (largest + 1), 0.0f);

    states.clear();
    states.resize ((size_t) juce::jmax (1, numChannels));
    for (size_t c = 0; c < states.size(); ++c)
    {
        auto& state = states[c];
        state.impulseChannel = juce::jmin ((int) c, impulseChannels - 1);
        state.input.assign ((size_t) (2 * ringSize), 0.0f);
        state.pending.assign ((size_t) ringSize, 0.0f);
        state.history.resize (levels.size());
        state.newest.assign (levels.size(), 0);
        for (size_t l = 0; l < levels.size(); ++l)
        {
            const auto size = (size_t) (levels[l].partitions * (levels[l].blockSize + 1));
            state.history[l].re.assign (size, 0.0f);
            state.history[l].im.assign (size, 0.0f);
        }
    }
    position = 0;
}

void PartitionedConvolver::reset() noexcept
{
    for (auto& state : states)
    {
        std::fill (state.input.begin(), state.input.end(), 0.0f);
        std::fill (state.pending.begin(), state.pending.end(), 0.0f);
        for (auto& h : state.history)
        {
            std::fill (h.re.begin(), h.re.end(), 0.0f);
            std::fill (h.im.begin(), h.im.end(), 0.0f);
        }
        std::fill (state.newest.begin(), state.newest.end(), 0);
    }
    position = 0;
}

void PartitionedConvolver::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, (int) states.size());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const int mask = ringSize - 1;
    const int taps = layout.directTaps;
    int done = 0;
    while (done < numSamples)
    {
        // Up to the next block boundary of the smallest level.
        const int offset = (int) (position % granule);
        const int count = juce::jmin (numSamples - done, granule - offset);
        const int at = (int) (position & mask);

        for (int c = 0; c < numChannels; ++c)
        {
            auto& state = states[(size_t) c];
            float* io = channels[c] + done;
            float* ring = state.input.data();

            for (int i = 0; i < count; ++i)
            {
                const int w = (at + i) & mask;
                ring[w] = ring[w + ringSize] = io[i];
            }

            // Output starts from what the levels computed for these samples.
            float* ahead = state.pending.data();
            for (int i = 0; i < count; ++i)
            {
                float& p = ahead[(at + i) & mask];
                io[i] = p;
                p = 0.0f;
            }

            const int windowStart = (at - (taps - 1)) & mask;
            directConvolve (direct[(size_t) state.impulseChannel].data(), taps, ring + windowStart, io, count);
        }

        position += count;
        done += count;

        if (position % granule == 0)
            for (size_t l = 0; l < levels.size(); ++l)
                if (position % levels[l].blockSize == 0)
                    for (int c = 0; c < numChannels; ++c)
                        runLevel (levels[l], states[(size_t) c], l);
    }
}

void PartitionedConvolver::runLevel (LevelKernel& level, ChannelState& state, size_t levelIndex) noexcept
{
    const int B = level.blockSize, bins = B + 1, mask = ringSize - 1;
    float* frame = fftBuffer.data();

    // Overlap-save: the last 2B input samples; the second half of the result is valid.
    const int from = (int) ((position - 2 * B) & mask);
    std::memcpy (frame, state.input.data() + from, sizeof (float) * (size_t) (2 * B));
    level.fft->performRealOnlyForwardTransform (frame, true);

    auto& history = state.history[levelIndex];
    int& newest = state.newest[levelIndex];
    newest = (newest + 1) % level.partitions;
    float* xr = history.re.data() + newest * bins;
    float* xi = history.im.data() + newest * bins;
    for (int k = 0; k < bins; ++k)
    {
        xr[k] = frame[2 * k];
        xi[k] = frame[2 * k + 1];
    }

    float* yr = accumulateRe.data();
    float* yi = accumulateIm.data();
    std::fill (yr, yr + bins, 0.0f);
    std::fill (yi, yi + bins, 0.0f);

    const auto& kernel = level.impulse[(size_t) state.impulseChannel];
    for (int p = 0; p < level.partitions; ++p)
    {
        // Partition p of the impulse meets the input of p blocks ago.
        const int slot = (newest - p + level.partitions) % level.partitions;
        const float* ar = history.re.data() + slot * bins;
        const float* ai = history.im.data() + slot * bins;
        const float* hr = kernel.re.data() + p * bins;
        const float* hi = kernel.im.data() + p * bins;
        for (int k = 0; k < bins; ++k)
        {
            yr[k] += ar[k] * hr[k] - ai[k] * hi[k];
            yi[k] += ar[k] * hi[k] + ai[k] * hr[k];
        }
    }

    for (int k = 0; k < bins; ++k)
    {
        frame[2 * k] = yr[k];
        frame[2 * k + 1] = yi[k];
    }
    level.fft->performRealOnlyInverseTransform (frame);

    // These B samples answer the block that just ended; the level's taps start
    // at `start`, so they sound from start - B samples after now.
    float* ahead = state.pending.data();
    const juce::int64 due = position + (level.start - B);
    for (int i = 0; i < B; ++i)
        ahead[(due + i) & mask] += frame[B + i];
}
