#include "dsp/PartitionedConvolver.h"

#include <atomic>

#include <cmath>
#include <cstring>

namespace corvantis
{

namespace
{
    // Cost model, in nanoseconds per sample and channel, fitted to this
    // engine's own timings on an AVX machine: a direct tap is cheap (vector
    // multiply-adds over a contiguous window); a level costs a fixed part (two
    // transforms of 2B points and the copies around them, once per B samples:
    // dear for small B) and a part per partition (its multiply-accumulate),
    // dearer once a level's spectra outgrow the core's cache.
    constexpr double directBase = 1.2, directTapCost = 0.065;
    constexpr double levelBase = 3.0, levelPerOrder = 0.3, levelSmallBlock = 128.0;
    constexpr double partitionBase = 0.22, partitionSmallBlock = 6.0, partitionOutOfCache = 0.3;
    constexpr double cacheBytes = 512.0 * 1024.0;

    // Vectors of this many floats: direct taps are padded to it, rows of bins
    // to it, and every array handed to the FFT starts on it.
    constexpr int vector = 16;

    constexpr int directChoices[] = { 16, 32, 64, 128, 256, 512 };
    constexpr int largestBlock = 8192;

    // A level of at least this many granules starts at least spreadSlots
    // granules later than it must (the level before holds that many more
    // taps): its transforms, the dearest single pieces of work, then spread
    // over the granules in between (two apart for up to four of them) instead
    // of all landing in the block that completes its input.
    constexpr int spreadGranules = 16, spreadSlots = 8;

    int ceilDiv (int a, int b) noexcept { return (a + b - 1) / b; }

    int log2Of (int powerOfTwo) noexcept
    {
        int order = 0;
        while ((1 << order) < powerOfTwo)
            ++order;
        return order;
    }

    int roundUp (int n, int multiple) noexcept { return ceilDiv (n, multiple) * multiple; }

    // Vectors of eight floats for AVX, of four for SSE. The helpers below are
    // always inlined, so no eight-float value ever crosses a call (which GCC
    // warns would differ between code built with AVX and without).
   #if defined (__GNUC__)
    #pragma GCC diagnostic ignored "-Wpsabi"
   #endif
    typedef float Vec8 __attribute__ ((vector_size (32)));
    typedef float Vec4 __attribute__ ((vector_size (16)));

    template <typename V>
    __attribute__ ((always_inline)) inline V load (const float* p) noexcept
    {
        V v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename V>
    __attribute__ ((always_inline)) inline void store (float* p, V v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    // y[i] += sum over j < taps of reversed[j] * x[i + j], for i < count; taps
    // is a multiple of 16. Sixteen outputs at a time stay in registers.
    template <typename V>
    __attribute__ ((always_inline)) inline void directKernel (const float* __restrict reversed, int taps,
                                                              const float* __restrict x, float* __restrict y,
                                                              int count) noexcept
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        constexpr int parts = 16 / lanes;
        int i = 0;
        for (; i + 16 <= count; i += 16)
        {
            V sum[(std::size_t) parts] = {};
            for (int j = 0; j < taps; ++j)
            {
                const float h = reversed[j];
                for (int u = 0; u < parts; ++u)
                    sum[u] += h * load<V> (x + i + j + u * lanes);
            }
            for (int u = 0; u < parts; ++u)
                store<V> (y + i + u * lanes, load<V> (y + i + u * lanes) + sum[u]);
        }
        for (; i < count; ++i)
        {
            V sum[(std::size_t) parts] = {};
            for (int j = 0; j < taps; j += 16)
                for (int u = 0; u < parts; ++u)
                    sum[u] += load<V> (reversed + j + u * lanes) * load<V> (x + i + j + u * lanes);
            for (int u = 1; u < parts; ++u)
                sum[0] += sum[u];
            float total = 0.0f;
            for (int k = 0; k < lanes; ++k)
                total += sum[0][k];
            y[i] += total;
        }
    }

    // Up to four spectrum products summed in one pass, so the running sum is
    // read and written once for all of them.
    struct Products
    {
        static constexpr int most = 4;
        const float* xr[most];
        const float* xi[most];
        const float* hr[most];
        const float* hi[most];
        int count = 0;
        bool fresh = false;   // the sum starts here: what (yr, yi) held is not read
    };

    // One product per input a channel hears: that input's spectrum (from
    // spectrumOf (owner, imaginary)) with the kernel's first partition for the path.
    template <typename States, typename State, typename Kernel, typename Spectrum>
    Products newestProducts (const States& states, const State& state, const Kernel& kernel, Spectrum&& spectrumOf) noexcept
    {
        Products products;
        products.count = state.numSources;
        for (int k = 0; k < state.numSources; ++k)
        {
            const auto& owner = states[(size_t) state.sources[k].input];
            products.xr[k] = spectrumOf (owner, false);
            products.xi[k] = spectrumOf (owner, true);
            products.hr[k] = kernel.re[(size_t) state.sources[k].impulseChannel].get();
            products.hi[k] = kernel.im[(size_t) state.sources[k].impulseChannel].get();
        }
        return products;
    }

    // (yr, yi) += sum over q of (xr, xi)[q] * (hr, hi)[q], for bins from … to
    // (multiples of 8); a fresh sum starts from zero instead, which gives the
    // same bits as clearing it first.
    template <int N, bool Fresh, typename V>
    __attribute__ ((always_inline)) inline void multiplyKernel (float* __restrict yr, float* __restrict yi,
                                                                const Products& products, int from, int to) noexcept
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        for (int k = from; k < to; k += lanes)
        {
            V re {}, im {};
            if (! Fresh)
            {
                re = load<V> (yr + k);
                im = load<V> (yi + k);
            }
            for (int q = 0; q < N; ++q)
            {
                const V ar = load<V> (products.xr[q] + k), ai = load<V> (products.xi[q] + k);
                const V br = load<V> (products.hr[q] + k), bi = load<V> (products.hi[q] + k);
                re += ar * br;
                re -= ai * bi;
                im += ar * bi;
                im += ai * br;
            }
            store<V> (yr + k, re);
            store<V> (yi + k, im);
        }
    }

    template <typename V>
    __attribute__ ((always_inline)) inline void multiplyAny (float* yr, float* yi, const Products& products, int from,
                                                             int to) noexcept
    {
        switch (products.count * 2 + (products.fresh ? 1 : 0))
        {
            case 2: multiplyKernel<1, false, V> (yr, yi, products, from, to); break;
            case 3: multiplyKernel<1, true, V> (yr, yi, products, from, to); break;
            case 4: multiplyKernel<2, false, V> (yr, yi, products, from, to); break;
            case 5: multiplyKernel<2, true, V> (yr, yi, products, from, to); break;
            case 6: multiplyKernel<3, false, V> (yr, yi, products, from, to); break;
            case 7: multiplyKernel<3, true, V> (yr, yi, products, from, to); break;
            case 8: multiplyKernel<4, false, V> (yr, yi, products, from, to); break;
            case 9: multiplyKernel<4, true, V> (yr, yi, products, from, to); break;
            default: break;
        }
    }

    // The same loops built for processors with AVX and FMA (eight lanes and a
    // fused multiply-add), chosen once at start-up: each machine always runs
    // the same code, so its renders stay repeatable.
   #if defined (__x86_64__) || defined (__i386__)
    __attribute__ ((target ("avx,fma"))) void directWide (const float* r, int taps, const float* x, float* y, int count) noexcept
    {
        directKernel<Vec8> (r, taps, x, y, count);
    }
    __attribute__ ((target ("avx,fma"))) void multiplyWide (float* yr, float* yi, const Products& products, int from,
                                                            int to) noexcept
    {
        multiplyAny<Vec8> (yr, yi, products, from, to);
    }
    const bool wideAvailable = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("fma");
    }();
   #else
    constexpr bool wideAvailable = false;
    void directWide (const float*, int, const float*, float*, int) noexcept {}
    void multiplyWide (float*, float*, const Products&, int, int) noexcept {}
   #endif

    void directPlain (const float* r, int taps, const float* x, float* y, int count) noexcept
    {
        directKernel<Vec4> (r, taps, x, y, count);
    }
    void multiplyPlain (float* yr, float* yi, const Products& products, int from, int to) noexcept
    {
        multiplyAny<Vec4> (yr, yi, products, from, to);
    }

    std::atomic<bool> wideWanted { true };
    bool wide() noexcept { return wideAvailable && wideWanted.load (std::memory_order_relaxed); }

    void directConvolve (const float* r, int taps, const float* x, float* y, int count) noexcept
    {
        (wide() ? directWide : directPlain) (r, taps, x, y, count);
    }
    void multiplyAccumulate (float* yr, float* yi, const Products& products, int from, int to) noexcept
    {
        (wide() ? multiplyWide : multiplyPlain) (yr, yi, products, from, to);
    }
}

namespace
{
    double levelCost (int blockSize, int partitions) noexcept
    {
        const double B = blockSize;
        const bool inCache = 16.0 * partitions * (B + vector) <= cacheBytes;
        return levelBase + levelPerOrder * log2Of (blockSize) + levelSmallBlock / B
               + partitions * (partitionBase + partitionSmallBlock / B + (inCache ? 0.0 : partitionOutOfCache));
    }

    // Moving a sample and channel through the rings (and the caller's copies
    // around a call), in the same units.
    constexpr double passWork = 1.5;

    // The model's share of one transform (a level's fixed part pays two per
    // block) and of one partition's products over all of a level's bins.
    double transformWork (int blockSize) noexcept
    {
        const double B = blockSize;
        return 0.5 * B * (levelBase + levelPerOrder * log2Of (blockSize) + levelSmallBlock / B);
    }

    // Per product and bin.
    double productWork (int blockSize, int stride) noexcept
    {
        const double B = blockSize;
        return B * (partitionBase + partitionSmallBlock / B) / stride;
    }

    // A live head costs about a one-partition level of its size, for calls of
    // whole blocks; the direct taps take calls below this many samples.
    int liveMinimumFor (int headTaps) noexcept
    {
        const double chunk = levelCost (headTaps, 1) * headTaps;
        return juce::jlimit (1, headTaps, (int) std::ceil (chunk / (directTapCost * headTaps)));
    }

    // Heads grow with the host's block. A host that prepares a large block but
    // calls with shorter ones (some vary their blocks) would pay a large
    // head's transforms for every short call: calls shorter than half such a
    // head go through a small engine of their own over the head's taps
    // instead (a live head of shortHead and a level of that size).
    constexpr int liveChoices[] = { 64, 128, 256, 512, 1024, 2048 };
    constexpr int shortHead = 256;
}

double PartitionedConvolver::Layout::cost() const noexcept
{
    double c = liveHead ? levelCost (directTaps, 1) : directBase + directTapCost * directTaps;
    for (const auto& level : levels)
        c += levelCost (level.blockSize, level.partitions);
    return c;
}

PartitionedConvolver::Layout PartitionedConvolver::Layout::forLength (int length, int hostBlock)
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
        int granule = 1;

        void extend (Layout& candidate, int start, int blockSize)
        {
            // Finish here: this block size takes the rest.
            candidate.levels.push_back ({ blockSize, ceilDiv (length - start, blockSize) });
            const double c = candidate.cost();
            if (c < bestCost)
            {
                bestCost = c;
                best = candidate;
            }
            candidate.levels.pop_back();

            for (int ratio : { 2, 4, 8 })
            {
                const int next = blockSize * ratio;
                const int spread = next >= spreadGranules * granule ? ceilDiv (spreadSlots * granule, blockSize) : 0;
                const int nextStart = start + (ratio - 1 + spread) * blockSize;
                if (next > largestBlock || nextStart >= length)
                    continue;
                candidate.levels.push_back ({ blockSize, ratio - 1 + spread });
                extend (candidate, nextStart, next);
                candidate.levels.pop_back();
            }
        }
    };

    Search search { length, best, bestCost };
    for (int direct : directChoices)
    {
        if (direct >= length)
            break;
        Layout candidate;
        candidate.directTaps = direct;
        search.granule = direct;
        search.extend (candidate, direct, direct);
    }

    // A live head no larger than the host's block; its first level has the
    // head's block size, so the two share the boundary's transform.
    for (int head : liveChoices)
    {
        if (head > hostBlock)
            break;
        if (head >= length)
        {
            // One head over the whole impulse.
            Layout whole;
            whole.directTaps = head;
            whole.liveHead = true;
            if (whole.cost() < bestCost)
            {
                bestCost = whole.cost();
                best = whole;
            }
            break;
        }
        Layout candidate;
        candidate.directTaps = head;
        candidate.liveHead = true;
        search.granule = head;
        search.extend (candidate, head, head);
    }
    return best;
}

void PartitionedConvolver::useKernels (Kernels kernels) noexcept
{
    wideWanted = kernels == Kernels::best;
}

bool PartitionedConvolver::runsWideKernels() noexcept
{
    return wide();
}

PartitionedConvolver::PartitionedConvolver() = default;
PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::load (const juce::AudioBuffer<float>& impulse, int numChannels, int hostBlock)
{
    load (impulse, numChannels, Layout::forLength (impulse.getNumSamples(), hostBlock));
}

void PartitionedConvolver::load (const juce::AudioBuffer<float>& impulse, int numChannels, const Layout& newLayout)
{
    loadWith (impulse, numChannels, newLayout, Inputs::ownEach);
}

void PartitionedConvolver::loadForOneInput (const juce::AudioBuffer<float>& impulse, int numChannels, int hostBlock)
{
    loadWith (impulse, numChannels, Layout::forLength (impulse.getNumSamples(), hostBlock), Inputs::oneForAll);
}

void PartitionedConvolver::loadTrueStereo (const juce::AudioBuffer<float>& fromLeft,
                                           const juce::AudioBuffer<float>& fromRight, int hostBlock)
{
    // Impulse channels: left to left, left to right, right to left, right to right.
    const int length = juce::jmax (1, fromLeft.getNumSamples(), fromRight.getNumSamples());
    juce::AudioBuffer<float> paths (4, length);
    paths.clear();
    const juce::AudioBuffer<float>* from[2] = { &fromLeft, &fromRight };
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 2; ++c)
            if (from[i]->getNumChannels() > 0 && from[i]->getNumSamples() > 0)
                paths.copyFrom (2 * i + c, 0, *from[i], juce::jmin (c, from[i]->getNumChannels() - 1), 0,
                                from[i]->getNumSamples());
    loadWith (paths, 2, Layout::forLength (length, hostBlock), Inputs::trueStereo);
}

namespace
{
// The impulse's taps with zeros past its end; an empty impulse passes its input unchanged.
struct ImpulseTaps
{
    const juce::AudioBuffer<float>& impulse;

    float operator() (int channel, int index) const noexcept
    {
        if (impulse.getNumChannels() == 0 || impulse.getNumSamples() == 0)
            return index == 0 ? 1.0f : 0.0f;
        return index < impulse.getNumSamples() ? impulse.getSample (channel, index) : 0.0f;
    }
};
} // namespace

PartitionedConvolver::LevelKernel PartitionedConvolver::kernelOf (const juce::AudioBuffer<float>& impulse,
                                                                  int impulseChannels, int B, int partitions, int start)
{
    // The spectra of `partitions` blocks of B taps from `start` on, per impulse
    // channel, scaled by the inverse transform's 1 / 2B.
    const ImpulseTaps tap { impulse };
    LevelKernel kernel;
    kernel.blockSize = B;
    kernel.partitions = partitions;
    kernel.start = start;
    kernel.stride = roundUp (B + 1, vector);
    kernel.fft = std::make_unique<SplitRealFFT> (2 * B);
    kernel.transformWork = transformWork (B);
    kernel.productWork = productWork (B, kernel.stride);

    const float scale = 1.0f / (float) (2 * B);
    auto signal = SplitRealFFT::allocate ((size_t) (2 * B));
    for (int c = 0; c < impulseChannels; ++c)
    {
        kernel.re.push_back (SplitRealFFT::allocate ((size_t) (partitions * kernel.stride)));
        kernel.im.push_back (SplitRealFFT::allocate ((size_t) (partitions * kernel.stride)));
        for (int p = 0; p < partitions; ++p)
        {
            for (int j = 0; j < B; ++j)
                signal[(size_t) j] = scale * tap (c, start + p * B + j);
            kernel.fft->forward (signal.get(), kernel.re.back().get() + p * kernel.stride,
                                 kernel.im.back().get() + p * kernel.stride);
        }
    }
    return kernel;
}

void PartitionedConvolver::loadWith (const juce::AudioBuffer<float>& impulse, int numChannels,
                                     const Layout& newLayout, Inputs inputs)
{
    if (inputs == Inputs::trueStereo)
        numChannels = 2;
    const int impulseChannels = juce::jmax (1, impulse.getNumChannels());
    impulseLength = juce::jmax (1, impulse.getNumSamples());
    layout = newLayout;
    // A live head may reach past a short impulse (the rest of it is zeros).
    const bool wholeHead = layout.liveHead && juce::isPowerOfTwo (layout.directTaps) && layout.directTaps >= vector
                           && layout.directTaps < 2 * impulseLength;
    layout.directTaps = wholeHead ? layout.directTaps : juce::jlimit (1, impulseLength, layout.directTaps);
    directLength = roundUp (layout.directTaps, vector);

    loadHead (impulse, impulseChannels, numChannels, inputs);
    const int largest = loadLevels (impulse, impulseChannels);
    scheduleJobs (numChannels, largest, inputs);
    makeStates (impulseChannels, numChannels, largest, inputs);
    position = 0;
    heardNothing = true;
}

void PartitionedConvolver::loadHead (const juce::AudioBuffer<float>& impulse, int impulseChannels, int numChannels,
                                     Inputs inputs)
{
    const ImpulseTaps tap { impulse };
    // Reversed, with the padding (zeros) in front: the window then ends at the newest sample.
    direct.clear();
    for (int c = 0; c < impulseChannels; ++c)
    {
        direct.push_back (SplitRealFFT::allocate ((size_t) directLength));
        for (int j = 0; j < layout.directTaps; ++j)
            direct.back()[(size_t) (directLength - 1 - j)] = tap (c, j);
    }

    // The live head: the direct taps as one partition of their own size.
    const bool live = layout.liveHead && juce::isPowerOfTwo (layout.directTaps) && layout.directTaps >= vector;
    layout.liveHead = live;
    head = live ? kernelOf (impulse, impulseChannels, layout.directTaps, 1, 0) : LevelKernel();
    if (live)
        liveMinimum = liveMinimumFor (head.blockSize);
    productRe = SplitRealFFT::allocate (live ? (size_t) head.stride : 0);
    productIm = SplitRealFFT::allocate (live ? (size_t) head.stride : 0);

    // Calls shorter than half the head run through a small engine of the head's taps.
    shortCalls.reset();
    shortReady = false;
    if (live && head.blockSize > shortHead && numChannels <= 2)
    {
        juce::AudioBuffer<float> headTaps (impulseChannels, head.blockSize);
        for (int c = 0; c < impulseChannels; ++c)
            for (int j = 0; j < head.blockSize; ++j)
                headTaps.setSample (c, j, tap (c, j));
        Layout front;
        front.directTaps = shortHead;
        front.liveHead = true;
        front.levels.push_back ({ shortHead, head.blockSize / shortHead - 1 });
        shortCalls = std::make_unique<PartitionedConvolver>();
        shortCalls->loadWith (headTaps, numChannels, front, inputs);
    }
}

int PartitionedConvolver::loadLevels (const juce::AudioBuffer<float>& impulse, int impulseChannels)
{
    levels.clear();
    granule = layout.directTaps;
    int start = layout.directTaps, largest = vector;
    latestStart = 0;
    for (const auto& spec : layout.levels)
    {
        if (start >= impulseLength)
            break;

        // A level computes its block when the block's input is complete, so it
        // may not start before tap B.
        jassert (spec.blockSize <= start && spec.blockSize >= vector && juce::isPowerOfTwo (spec.blockSize));
        auto level = kernelOf (impulse, impulseChannels, spec.blockSize,
                               juce::jmin (spec.partitions, ceilDiv (impulseLength - start, spec.blockSize)), start);

        granule = juce::jmin (granule, level.blockSize);
        largest = juce::jmax (largest, level.blockSize);
        latestStart = start;
        start += level.partitions * level.blockSize;
        levels.push_back (std::move (level));
    }

    // Direct taps alone run in chunks of any length.
    if (levels.empty() && ! layout.liveHead)
        granule = 256;
    if (layout.liveHead)
        largest = juce::jmax (largest, head.blockSize);
    return largest;
}

void PartitionedConvolver::scheduleJobs (int numChannels, int largest, Inputs inputs)
{
    // Each forward transform of an input the engine keeps, then each
    // channel's inverse, in turn over a level's slots; every channel counts,
    // so a channel that follows channel 0 keeps its place.
    const int channelsLoaded = juce::jmax (1, numChannels);
    const int owners = inputs == Inputs::oneForAll ? 1 : channelsLoaded;
    jobsPerBlock = owners + channelsLoaded;
    longestFrame = 2 * largest;
    for (auto& level : levels)
    {
        // The block's last slot must leave at least one granule of the block
        // for summing the older partitions ahead.
        const int steps = level.blockSize / granule;
        level.slots = juce::jlimit (1, juce::jmax (1, steps - 1), (level.start - level.blockSize) / granule + 1);
        level.jobSpacing = level.slots / jobsPerBlock;
        // Engines of different kinds (a slot's, the reverb's true stereo) start
        // their jobs in different slots. The order in which the jobs add into
        // the output ring sets its rounding, so it depends on nothing but the
        // engine's own shape: the same input in the same blocks still gives the
        // same output, bit for bit.
        const int room = level.slots - (jobsPerBlock - 1) * level.jobSpacing;
        const int kind = inputs == Inputs::trueStereo ? 1 : inputs == Inputs::oneForAll ? 2 : 0;
        level.jobOffset = level.jobSpacing > 0 ? kind % juce::jmax (1, room) : 0;
        longestFrame = juce::jmax (longestFrame, 2 * level.blockSize + (level.slots - 1) * granule);
    }
    underWay.assign (levels.size(), -1);
    const bool live = layout.liveHead;
    mergesHead = live && ! levels.empty() && levels[0].blockSize == head.blockSize && head.blockSize == granule
                 && levels[0].slots == 1 && levels[0].start == head.blockSize;
}

void PartitionedConvolver::makeStates (int impulseChannels, int numChannels, int largest, Inputs inputs)
{
    const bool oneInput = inputs == Inputs::oneForAll;
    const bool live = layout.liveHead;
    const int channelsLoaded = juce::jmax (1, numChannels);
    // The input ring holds the direct taps' window and a level's 2B-sample
    // frame until its last slot; the output ring what the levels compute
    // ahead (up to the last level's start).
    ringSize = juce::nextPowerOfTwo (juce::jmax (longestFrame, directLength, latestStart) + granule);
    frame = SplitRealFFT::allocate ((size_t) (2 * largest));

    states.clear();
    states.resize ((size_t) juce::jmax (1, numChannels));
    for (size_t c = 0; c < states.size(); ++c)
    {
        auto& state = states[c];
        state.impulseChannel = juce::jmin ((int) c, impulseChannels - 1);
        state.inputState = oneInput ? 0 : (int) c;
        state.numSources = 1;
        state.sources[0] = { state.inputState, state.impulseChannel };
        if (inputs == Inputs::trueStereo)
        {
            state.numSources = 2;
            state.sources[0] = { 0, (int) c };
            state.sources[1] = { 1, 2 + (int) c };
        }
        const bool ownsInput = state.inputState == (int) c;
        state.input = SplitRealFFT::allocate (ownsInput ? (size_t) (2 * ringSize) : 0);
        state.pending = SplitRealFFT::allocate ((size_t) ringSize);
        state.newest.assign (levels.size(), 0);
        state.liveRe = SplitRealFFT::allocate (live && ownsInput ? (size_t) head.stride : 0);
        state.liveIm = SplitRealFFT::allocate (live && ownsInput ? (size_t) head.stride : 0);
        state.liveRowReady = false;
        state.done.assign (levels.size(), 0);
        state.shortOut = SplitRealFFT::allocate (shortCalls != nullptr ? (size_t) head.blockSize : 0);
        state.forwardJob = ownsInput ? (oneInput ? 0 : (int) c) : -1;
        state.inverseJob = jobsPerBlock - channelsLoaded + (int) c;
        for (const auto& level : levels)
        {
            const size_t history = ownsInput ? (size_t) (level.partitions * level.stride) : 0;
            state.re.push_back (SplitRealFFT::allocate (history));
            state.im.push_back (SplitRealFFT::allocate (history));
            state.sumRe.push_back (SplitRealFFT::allocate ((size_t) level.stride));
            state.sumIm.push_back (SplitRealFFT::allocate ((size_t) level.stride));
        }
        state.follows = canFollow (c);
    }
    // By then every input sample, spectrum, sum and output computed ahead of
    // a channel was made from input identical to channel 0's.
    rejoinAfter = (juce::int64) (2 * ringSize + impulseLength + 2 * largest);
}

bool PartitionedConvolver::canFollow (size_t channel) const noexcept
{
    const auto& state = states[channel];
    return channel > 0 && state.inputState == (int) channel && states[0].inputState == 0
           && state.numSources == 1 && states[0].numSources == 1 && state.impulseChannel == states[0].impulseChannel;
}

void PartitionedConvolver::reset() noexcept
{
    // An engine that has heard nothing since it was loaded or reset is all
    // zeros already: clearing megabytes of rings and spectra again would cost a
    // switch's first block more than the rest of it.
    if (heardNothing)
    {
        position = 0;
        return;
    }
    heardNothing = true;
    for (size_t c = 0; c < states.size(); ++c)
    {
        auto& state = states[c];
        const bool ownsInput = state.inputState == (int) c;
        if (ownsInput)
            std::fill (state.input.get(), state.input.get() + 2 * ringSize, 0.0f);
        std::fill (state.pending.get(), state.pending.get() + ringSize, 0.0f);
        for (size_t l = 0; l < levels.size(); ++l)
        {
            if (ownsInput)
            {
                const int size = levels[l].partitions * levels[l].stride;
                std::fill (state.re[l].get(), state.re[l].get() + size, 0.0f);
                std::fill (state.im[l].get(), state.im[l].get() + size, 0.0f);
            }
            std::fill (state.sumRe[l].get(), state.sumRe[l].get() + levels[l].stride, 0.0f);
            std::fill (state.sumIm[l].get(), state.sumIm[l].get() + levels[l].stride, 0.0f);
        }
        std::fill (state.newest.begin(), state.newest.end(), 0);
        std::fill (state.done.begin(), state.done.end(), 0);
        state.liveRowReady = false;
        state.headWaiting = false;
        state.follows = canFollow (c);
        state.identicalRun = 0;
    }
    std::fill (underWay.begin(), underWay.end(), -1);
    position = 0;
    shortReady = false;
}

void PartitionedConvolver::resetTo (juce::int64 start) noexcept
{
    // Silence leaves every ring, spectrum and sum at zero, and no block under way.
    reset();
    position = juce::jmax ((juce::int64) 0, start);
}

int PartitionedConvolver::getSpreadPeriod() const noexcept
{
    int period = 0;
    for (const auto& level : levels)
        if (level.slots > 1)
            period = juce::jmax (period, level.blockSize);
    return period;
}

void PartitionedConvolver::copyStateOfChannelZero (ChannelState& state) noexcept
{
    const auto& leader = states[0];
    std::copy (leader.input.get(), leader.input.get() + 2 * ringSize, state.input.get());
    std::copy (leader.pending.get(), leader.pending.get() + ringSize, state.pending.get());
    for (size_t l = 0; l < levels.size(); ++l)
    {
        const int size = levels[l].partitions * levels[l].stride;
        std::copy (leader.re[l].get(), leader.re[l].get() + size, state.re[l].get());
        std::copy (leader.im[l].get(), leader.im[l].get() + size, state.im[l].get());
        std::copy (leader.sumRe[l].get(), leader.sumRe[l].get() + levels[l].stride, state.sumRe[l].get());
        std::copy (leader.sumIm[l].get(), leader.sumIm[l].get() + levels[l].stride, state.sumIm[l].get());
    }
    state.newest = leader.newest;
    state.done = leader.done;
    state.liveRowReady = leader.liveRowReady;
    state.headWaiting = leader.headWaiting;
    state.headWaitingAt = leader.headWaitingAt;
}

void PartitionedConvolver::updateFollowing (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (size_t c = 1; c < states.size(); ++c)
    {
        auto& state = states[c];
        if (! canFollow (c))
            continue;

        const bool processed = (int) c < numChannels;
        const bool identical = processed
                               && std::memcmp (channels[c], channels[0], sizeof (float) * (size_t) numSamples) == 0;
        if (state.follows)
        {
            // From here on it hears something else (or is left out of this
            // call): it takes up the state it would have had.
            if (! identical)
            {
                copyStateOfChannelZero (state);
                state.follows = false;
                state.identicalRun = 0;
            }
            continue;
        }

        // After long enough on identical input its state is channel 0's again.
        if (identical && state.identicalRun >= rejoinAfter)
            state.follows = true;
        else
            state.identicalRun = identical ? state.identicalRun + numSamples : 0;
    }
}

void PartitionedConvolver::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    warming = false;
    numChannels = juce::jmin (numChannels, (int) states.size());
    if (shortCalls == nullptr || numSamples >= head.blockSize / 2 || numChannels <= 0)
    {
        shortReady = false;   // the small engine does not hear these calls
        run (channels, numChannels, numSamples, false);
        return;
    }

    // A short call: the head's taps through the small engine, the rest
    // through the levels, and the two summed.
    if (! shortReady)
        warmShortCalls (numChannels);
    float* front[2] = {};
    for (int c = 0; c < numChannels && c < 2; ++c)
    {
        front[c] = states[(size_t) c].shortOut.get();
        std::copy (channels[c], channels[c] + numSamples, front[c]);
    }
    shortCalls->process (front, juce::jmin (numChannels, 2), numSamples);
    run (channels, numChannels, numSamples, true);
    for (int c = 0; c < numChannels && c < 2; ++c)
        juce::FloatVectorOperations::add (channels[c], front[c], numSamples);
}

void PartitionedConvolver::warmShortCalls (int numChannels) noexcept
{
    // The small engine only needs the input its taps and its level's rows
    // reach: it hears that much of the newest input again, from a fresh start.
    shortCalls->reset();
    const int span = head.blockSize + 2 * shortHead;
    const int mask = ringSize - 1;
    const float* heard[2] = {};
    for (int c = 0; c < numChannels && c < 2; ++c)
    {
        const auto& state = states[(size_t) c];
        const auto& owner = states[(size_t) (state.follows ? 0 : state.inputState)];
        heard[c] = owner.input.get() + ((position - span) & mask);
    }
    shortCalls->warm (heard, juce::jmin (numChannels, 2), span, span);
    shortReady = true;
}

void PartitionedConvolver::warm (const float* const* channels, int numChannels, int numSamples,
                                 juce::int64 from) noexcept
{
    // Warming reads the channels and never writes them.
    warming = true;
    horizon = from;
    shortReady = false;
    run (const_cast<float* const*> (channels), numChannels, numSamples, false);
    warming = false;
}

double PartitionedConvolver::steadyWork (int numSamples) const noexcept
{
    int computing = 0;
    for (const auto& state : states)
        computing += state.follows ? 0 : 1;
    return layout.cost() * numSamples * juce::jmax (1, computing);
}

bool PartitionedConvolver::sounds (const LevelKernel& level, juce::int64 boundary) const noexcept
{
    return ! warming || boundary + level.start > horizon;
}

bool PartitionedConvolver::feedsSounding (const LevelKernel& level, juce::int64 boundary) const noexcept
{
    return ! warming || boundary + level.start + (juce::int64) level.partitions * level.blockSize > horizon;
}

void PartitionedConvolver::run (float* const* channels, int numChannels, int numSamples, bool headless) noexcept
{
    numChannels = juce::jmin (numChannels, (int) states.size());
    if (numChannels <= 0 || numSamples <= 0)
        return;
    heardNothing = false;

    updateFollowing (channels, numChannels, numSamples);

    const int mask = ringSize - 1;
    int done = 0;
    while (done < numSamples)
    {
        // Up to the next block boundary of the smallest level.
        const int offset = (int) (position % granule);
        const Chunk chunk { done, juce::jmin (numSamples - done, granule - offset), (int) (position & mask) };
        const bool liveRun = ! warming && ! headless && layout.liveHead && chunk.count >= liveMinimum;
        work += passWork * chunk.count * numChannels;

        // Every input first (a true-stereo channel hears both), then each
        // channel's output: what the levels computed for these samples, and
        // the direct taps.
        writeInputs (channels, numChannels, chunk);
        // Only a whole block of the head's size takes the first level's waiting sum.
        const bool wholeBlock = mergesHead && liveRun && chunk.count == granule && offset == 0;
        readOutputs (channels, numChannels, chunk, wholeBlock, ! liveRun && ! warming && ! headless);
        if (liveRun)
            liveChunk (channels, numChannels, done, chunk.count);

        position += chunk.count;
        done += chunk.count;
        // The first level's block may wait for the next chunk's head when that
        // can be a whole block (a live head as large as the granule).
        merging = mergesHead && ! warming && ! headless;

        if (position % granule == 0)
            advanceLevels (numChannels);
    }

    if (! warming)
        for (int c = 1; c < numChannels; ++c)
            if (states[(size_t) c].follows)
                std::copy (channels[0], channels[0] + numSamples, channels[c]);
}

void PartitionedConvolver::writeInputs (float* const* channels, int numChannels, const Chunk& chunk) noexcept
{
    // A chunk wraps the rings at most once: two straight runs.
    const int first = chunk.firstRun (ringSize);
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.follows || state.inputState != c)
            continue;
        const float* in = channels[c] + chunk.done;
        float* ring = state.input.get();
        std::copy (in, in + first, ring + chunk.at);
        std::copy (in, in + first, ring + chunk.at + ringSize);
        std::copy (in + first, in + chunk.count, ring);
        std::copy (in + first, in + chunk.count, ring + ringSize);
    }
}

void PartitionedConvolver::readOutputs (float* const* channels, int numChannels, const Chunk& chunk, bool wholeBlock,
                                        bool directTaps) noexcept
{
    const int mask = ringSize - 1;
    const int first = chunk.firstRun (ringSize);
    const int at = chunk.at, count = chunk.count;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.follows)
            continue;
        if (state.headWaiting && (! wholeBlock || state.headWaitingAt != position))
            flushHead (state);
        float* io = channels[c] + chunk.done;
        float* ahead = state.pending.get();

        if (! warming)
        {
            std::copy (ahead + at, ahead + at + first, io);
            std::copy (ahead, ahead + (count - first), io + first);
        }
        std::fill (ahead + at, ahead + at + first, 0.0f);
        std::fill (ahead, ahead + (count - first), 0.0f);

        if (directTaps)
        {
            const int windowStart = (at - (directLength - 1)) & mask;
            for (int k = 0; k < state.numSources; ++k)
            {
                const auto& source = state.sources[k];
                directConvolve (direct[(size_t) source.impulseChannel].get(), directLength,
                                states[(size_t) source.input].input.get() + windowStart, io, count);
            }
        }
    }
}

void PartitionedConvolver::advanceLevels (int numChannels) noexcept
{
    for (size_t l = 0; l < levels.size(); ++l)
    {
        const auto& level = levels[l];
        const int step = (int) (position % level.blockSize) / granule;
        if (step == 0)
        {
            // A level as small as the granule has no steps in between: all of
            // its older partitions are summed here, before the newest input
            // (which channels may share) takes its row.
            if (level.blockSize == granule && sounds (level, position))
                for (int c = 0; c < numChannels; ++c)
                    if (! states[(size_t) c].follows)
                        sumOlder (level, states[(size_t) c], l, 0, level.stride);
            underWay[l] = position;
            for (auto& state : states)
                state.done[l] = 0;
        }

        if (underWay[l] >= 0)
        {
            const int slot = (int) ((position - underWay[l]) / granule);
            runJobs (l, slot, numChannels);
            if (slot >= level.slots - 1)
                underWay[l] = -1;
            continue;
        }

        // The slots' steps are the jobs' (the first block after a reset has none).
        if (step >= level.slots && sounds (level, position + (level.blockSize - step * granule)))
            for (int c = 0; c < numChannels; ++c)
                if (! states[(size_t) c].follows)
                    accumulateAhead (level, states[(size_t) c], l, step);
    }
}

int PartitionedConvolver::slotOf (const LevelKernel& level, int job) const noexcept
{
    if (level.jobSpacing == 0)
        return job * level.slots / jobsPerBlock;
    return job * level.jobSpacing + level.jobOffset;
}

namespace
{
    constexpr unsigned char forwardDone = 1, inverseDone = 2;
}

void PartitionedConvolver::runJobs (size_t l, int slot, int numChannels) noexcept
{
    const auto& level = levels[l];
    const bool last = slot >= level.slots - 1;
    const juce::int64 boundary = underWay[l];

    // Every input's newest spectrum before any output's inverse: a true-stereo
    // channel hears both.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.forwardJob < 0 || state.follows || (state.done[l] & forwardDone) != 0
            || (! last && slotOf (level, state.forwardJob) > slot))
            continue;
        if ((l == 0 && state.liveRowReady) || ! feedsSounding (level, boundary))
        {
            // The live head's transform is the row already (or no sounding block reads it).
            state.newest[l] = (state.newest[l] + 1) % level.partitions;
            if (l == 0)
                state.liveRowReady = false;
        }
        else
        {
            transformNewest (level, state, l, boundary);
        }
        state.done[l] |= forwardDone;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.follows || (state.done[l] & inverseDone) != 0 || (! last && slotOf (level, state.inverseJob) > slot))
            continue;
        if (sounds (level, boundary))
            completeLevel (level, state, l, boundary);
        state.done[l] |= inverseDone;
    }
}

void PartitionedConvolver::liveChunk (float* const* channels, int numChannels, int done, int count) noexcept
{
    const int H = head.blockSize, mask = ringSize - 1;
    const juce::int64 end = position + count;
    const bool boundary = end % H == 0;
    // At the boundary the window is the first level's next input row, when
    // that level has the head's size (the layouts make it so).
    const bool sharesRow = boundary && ! levels.empty() && levels[0].blockSize == H;

    auto spectrumOf = [&] (const ChannelState& owner, bool im) -> float*
    {
        if (sharesRow)
        {
            const int row = (owner.newest[0] + 1) % levels[0].partitions;
            return (im ? owner.im[0] : owner.re[0]).get() + row * levels[0].stride;
        }
        return (im ? owner.liveIm : owner.liveRe).get();
    };

    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.follows || state.inputState != c)
            continue;
        const float* window = state.input.get() + ((end - 2 * H) & mask);
        if (! boundary)
        {
            // Off the boundary the window is not aligned for the transform.
            std::copy (window, window + 2 * H, frame.get());
            window = frame.get();
        }
        head.fft->forward (window, spectrumOf (state, false), spectrumOf (state, true));
        state.liveRowReady = sharesRow;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[(size_t) c];
        if (state.follows)
            continue;
        auto product = newestProducts (states, state, head, spectrumOf);
        // A whole block from the boundary on: the first level's waiting sum
        // answers the same samples, and takes the head's product.
        float* yr = productRe.get();
        float* yi = productIm.get();
        product.fresh = true;
        if (state.headWaiting && count == H && boundary && state.headWaitingAt == position)
        {
            yr = state.sumRe[0].get();
            yi = state.sumIm[0].get();
            product.fresh = false;
            state.headWaiting = false;
        }
        multiplyAccumulate (yr, yi, product, 0, head.stride);
        head.fft->inverse (yr, yi, frame.get());

        // The window's last count samples are this chunk's.
        const float* out = frame.get() + 2 * H - count;
        float* io = channels[c] + done;
        for (int i = 0; i < count; ++i)
            io[i] += out[i];
    }
}

void PartitionedConvolver::sumOlder (const LevelKernel& level, ChannelState& state, size_t levelIndex, int from,
                                     int to) noexcept
{
    const int stride = level.stride;

    // For the coming block, partition p meets the input of p - 1 blocks before
    // the newest, from each input the channel hears. The first products of a
    // block's bins start the sum: completeLevel left it spent.
    Products products;
    products.fresh = true;
    const int total = (level.partitions - 1) * state.numSources;
    for (int n = 0; n < total; ++n)
    {
        const int p = 1 + n / state.numSources;
        const auto& source = state.sources[n % state.numSources];
        const auto& heard = states[(size_t) source.input];
        const int row = (heard.newest[levelIndex] - (p - 1) + level.partitions) % level.partitions;
        products.xr[products.count] = heard.re[levelIndex].get() + row * stride;
        products.xi[products.count] = heard.im[levelIndex].get() + row * stride;
        products.hr[products.count] = level.re[(size_t) source.impulseChannel].get() + p * stride;
        products.hi[products.count] = level.im[(size_t) source.impulseChannel].get() + p * stride;
        if (++products.count == Products::most || n == total - 1)
        {
            multiplyAccumulate (state.sumRe[levelIndex].get(), state.sumIm[levelIndex].get(), products, from, to);
            work += level.productWork * products.count * (to - from);
            products.count = 0;
            products.fresh = false;
        }
    }
}

void PartitionedConvolver::accumulateAhead (const LevelKernel& level, ChannelState& state, size_t levelIndex,
                                            int step) noexcept
{
    // The steps after the level's slots (steps 1 … steps - 1 when it has one)
    // share the bins, in whole vectors.
    const int steps = level.blockSize / granule, vectors = level.stride / 8;
    const int shares = steps - level.slots, share = step - level.slots + 1;
    sumOlder (level, state, levelIndex, 8 * (vectors * (share - 1) / shares), 8 * (vectors * share / shares));
}

void PartitionedConvolver::transformNewest (const LevelKernel& level, ChannelState& state, size_t levelIndex,
                                            juce::int64 boundary) noexcept
{
    // Overlap-save: the spectrum of the 2B input samples up to the boundary
    // becomes the newest row; the second half of the result is valid.
    const int B = level.blockSize, stride = level.stride, mask = ringSize - 1;
    int& newest = state.newest[levelIndex];
    newest = (newest + 1) % level.partitions;
    const float* window = state.input.get() + ((boundary - 2 * B) & mask);
    work += level.transformWork;
    level.fft->forward (window, state.re[levelIndex].get() + newest * stride, state.im[levelIndex].get() + newest * stride);
}

void PartitionedConvolver::completeLevel (const LevelKernel& level, ChannelState& state, size_t levelIndex,
                                          juce::int64 boundary) noexcept
{
    const int stride = level.stride;
    float* yr = state.sumRe[levelIndex].get();
    float* yi = state.sumIm[levelIndex].get();
    auto newestProduct = newestProducts (states, state, level, [&] (const auto& heard, bool im)
    {
        return (im ? heard.im : heard.re)[levelIndex].get() + heard.newest[levelIndex] * stride;
    });
    // With older partitions their sum is in (yr, yi) already; with none, this product starts it.
    newestProduct.fresh = level.partitions == 1;
    multiplyAccumulate (yr, yi, newestProduct, 0, stride);
    work += level.productWork * newestProduct.count * stride;

    // The first level's block sounds over the next block, which a whole call
    // of the live head's size covers too: its sum then waits for the head's
    // product and both share one inverse transform (flushHead otherwise).
    if (merging && levelIndex == 0)
    {
        state.headWaiting = true;
        state.headWaitingAt = boundary;
        return;
    }
    inverseToPending (level, state, levelIndex, boundary);
}

void PartitionedConvolver::flushHead (ChannelState& state) noexcept
{
    state.headWaiting = false;
    inverseToPending (levels[0], state, 0, state.headWaitingAt);
}

void PartitionedConvolver::inverseToPending (const LevelKernel& level, ChannelState& state, size_t levelIndex,
                                             juce::int64 boundary) noexcept
{
    const int B = level.blockSize, mask = ringSize - 1;
    float* yr = state.sumRe[levelIndex].get();
    float* yi = state.sumIm[levelIndex].get();
    work += level.transformWork;

    // The sum is spent: the next block's first products overwrite it.
    level.fft->inverse (yr, yi, frame.get());

    // These B samples answer the block that ended at the boundary; the level's
    // taps start at `start`, so they sound from start - B samples after it.
    const float* out = frame.get() + B;
    float* ahead = state.pending.get();
    const int due = (int) ((boundary + (level.start - B)) & mask);
    const int first = juce::jmin (B, ringSize - due);
    for (int i = 0; i < first; ++i)
        ahead[due + i] += out[i];
    for (int i = first; i < B; ++i)
        ahead[i - first] += out[i];
}

} // namespace corvantis
