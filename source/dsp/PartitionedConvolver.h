#pragma once

#include "dsp/SplitRealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace corvantis
{

// Zero-latency convolution of each channel with its own impulse, on the
// calling thread and without allocating once loaded. The first taps are a
// direct FIR; the rest is cut into partitions that grow with their distance
// from the onset, each size (a level) a uniformly partitioned FFT convolution
// whose block is finished the moment its input is complete. A level of block
// size B starts no earlier than tap B, so its output is due no sooner than it
// is computed: no latency, whatever the host's block size (one sample
// included). No threads: the same input in the same blocks gives the same
// output, bit for bit. Meant for any long impulse: the slots' and the
// reverb's.
//
// Told the host's block size, the engine may instead take the first taps as
// a live head: each call's samples through those taps by one transform pair
// of the window the call ends with (the direct taps for calls too short to
// pay for it). At the block boundary that window's spectrum is also the
// first level's newest input, so a host that delivers whole blocks pays
// little more than a uniformly partitioned convolution at its block size.
class PartitionedConvolver
{
public:
    // How the impulse is cut: direct taps, then levels of (block size, partitions).
    struct Layout
    {
        struct Level
        {
            int blockSize = 0, partitions = 0;
        };

        int directTaps = 0;
        bool liveHead = false;               // the direct taps run as a live head where calls are long enough
        std::vector<Level> levels;

        // Modelled cost per sample and channel (relative units) of this layout.
        double cost() const noexcept;
        // The cheapest layout the model knows for an impulse of this length;
        // with the host's block size, live heads are among the candidates.
        static Layout forLength (int length, int hostBlock = 0);
    };

    PartitionedConvolver();
    ~PartitionedConvolver();

    // The kernels every engine runs: the best the processor has (eight-lane AVX
    // with FMA where there is one) or the plain four-lane ones every x86-64 has.
    // Tests compare the two; switch only while no engine processes.
    enum class Kernels { best, plain };
    static void useKernels (Kernels kernels) noexcept;
    static bool runsWideKernels() noexcept;

    // Off the audio thread: takes the impulse (processing channel c convolves
    // with impulse channel min (c, impulse channels - 1)) for numChannels
    // channels, cut as the layout says (by default the cheapest for its length).
    // hostBlock, when known, is the block size the host delivers.
    void load (const juce::AudioBuffer<float>& impulse, int numChannels, int hostBlock = 0);
    void load (const juce::AudioBuffer<float>& impulse, int numChannels, const Layout& layout);
    // The same, for one input heard through every channel's impulse (a true-
    // stereo response): process then reads the input from channel 0 and
    // writes every channel, and the input's ring and spectra are kept once.
    void loadForOneInput (const juce::AudioBuffer<float>& impulse, int numChannels, int hostBlock = 0);
    // Two inputs, two outputs, each output hearing both inputs: fromLeft holds
    // the left input's (left output, right output) responses, fromRight the
    // right input's. Each output's products of both inputs are summed before
    // its inverse transform, so the four paths cost two inverse transforms.
    void loadTrueStereo (const juce::AudioBuffer<float>& fromLeft, const juce::AudioBuffer<float>& fromRight,
                         int hostBlock = 0);

    // Forgets all input heard, as if freshly loaded.
    void reset() noexcept;
    // The same, as if it had heard `start` samples of silence since: its
    // levels' blocks (and so their spread transforms) fall on another grid.
    void resetTo (juce::int64 start) noexcept;
    // The block of the largest level that spreads its transforms (0 for none):
    // two engines whose positions differ by half of it never run those
    // transforms in the same block.
    int getSpreadPeriod() const noexcept;

    // Convolves channels × numSamples in place; channels beyond the loaded ones are left as they are.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // Hears channels × numSamples as process would, but plays nothing: the
    // state afterwards is bit for bit what process leaves, for every output
    // from `horizon` (samples since the last reset) on. Work that only feeds
    // output before the horizon is skipped (the direct taps and live head
    // always, a level's block whose output ends before it, the transforms of
    // input those blocks alone use), so warming an engine on a long history
    // costs a fraction of convolving it.
    void warm (const float* const* channels, int numChannels, int numSamples, juce::int64 horizon) noexcept;
    // Work done so far, in the cost model's units (Layout::cost per sample and channel).
    double getWork() const noexcept { return work; }
    // The work of numSamples of steady processing by the channels computing now.
    double steadyWork (int numSamples) const noexcept;
    juce::int64 getPosition() const noexcept { return position; }

    int getImpulseLength() const noexcept { return impulseLength; }
    int getNumChannels() const noexcept { return (int) states.size(); }
    const Layout& getLayout() const noexcept { return layout; }

    // The names the slots ask their engines by.
    int getCurrentIRSize() const noexcept { return impulseLength; }
    int getLatency() const noexcept { return 0; }

private:
    using Buffer = SplitRealFFT::Buffer;

    // Spectra are kept in split form (real parts, imaginary parts), one row of
    // `stride` bins per partition, which the multiply-accumulate runs through
    // in straight vector loops.
    struct LevelKernel
    {
        int blockSize = 0, partitions = 0, start = 0, stride = 0;
        std::unique_ptr<SplitRealFFT> fft;
        std::vector<Buffer> re, im;          // per impulse channel, scaled by 1 / FFT size
        // A level that starts later than its block size owes its block's
        // output only start - blockSize samples after its input is complete:
        // its transforms are spread over that many granules (slots), one job
        // (a channel's forward or inverse transform) after another.
        int slots = 1;
        int jobSpacing = 0, jobOffset = 0;   // job j runs in slot j * jobSpacing + jobOffset (or j * slots / jobs)
        double transformWork = 0.0, productWork = 0.0;   // the cost model's share of a transform, of a product per bin
    };

    // One input a channel hears, through one of the impulse's channels.
    struct Source
    {
        int input = 0;                       // the state whose input ring and spectra it is
        int impulseChannel = 0;
    };

    struct ChannelState
    {
        int impulseChannel = 0;
        int inputState = 0;                  // the state whose input ring and spectra this channel hears
        Source sources[2];                   // summed into this channel: one, or two for true stereo
        int numSources = 1;
        Buffer input;                        // ring of ringSize samples, stored twice so any window is contiguous
        Buffer pending;                      // ring of ringSize samples of output the levels computed ahead
        std::vector<Buffer> re, im;          // per level: the last partitions' input spectra
        std::vector<Buffer> sumRe, sumIm;    // per level: the next block's sum over the older partitions
        std::vector<int> newest;             // per level: the row of the newest spectrum
        // A channel that hears what channel 0 hears, through the same impulse,
        // holds channel 0's state bit for bit: while it follows, channel 0's
        // result is copied instead of computed again. Mono sources on stereo
        // buses (the usual guitar) convolve once.
        bool follows = false;
        juce::int64 identicalRun = 0;        // samples heard identical to channel 0 while not following
        Buffer liveRe, liveIm;               // the live head's input spectrum between block boundaries
        bool liveRowReady = false;           // the live head has put the first level's newest row in place
        std::vector<unsigned char> done;     // per level: the jobs done of its block under way (forwardDone, inverseDone)
        int forwardJob = -1, inverseJob = 0; // this channel's places in its levels' job order
        Buffer shortOut;                     // a short call's output of the small engine
        bool headWaiting = false;            // the first level's sum waits for the head's product
        juce::int64 headWaitingAt = 0;       // the boundary it answers from
    };

    // A level's block is due the moment its input is complete, but only its
    // first partition needs that newest input: the products of the older
    // partitions are summed ahead, a share of the bins at each of the smaller
    // boundaries in between, so the block that completes a large level's
    // input carries its transforms and little else.
    void accumulateAhead (const LevelKernel& level, ChannelState& state, size_t levelIndex, int step) noexcept;
    void sumOlder (const LevelKernel& level, ChannelState& state, size_t levelIndex, int fromBin, int toBin) noexcept;
    void transformNewest (const LevelKernel& level, ChannelState& state, size_t levelIndex, juce::int64 boundary) noexcept;
    void completeLevel (const LevelKernel& level, ChannelState& state, size_t levelIndex, juce::int64 boundary) noexcept;
    void inverseToPending (const LevelKernel& level, ChannelState& state, size_t levelIndex, juce::int64 boundary) noexcept;
    void flushHead (ChannelState& state) noexcept;
    // The jobs of level l's block under way that are due by its slot (all of them in its last slot).
    void runJobs (size_t levelIndex, int slot, int numChannels) noexcept;
    // headless: the head's taps are left to the small engine.
    void run (float* const* channels, int numChannels, int numSamples, bool headless) noexcept;
    // A run's samples up to the next boundary of the smallest level: from `done`
    // in the call's buffers, at `at` in the rings.
    struct Chunk
    {
        int done = 0, count = 0, at = 0;
        int firstRun (int ringLength) const noexcept { return juce::jmin (count, ringLength - at); }
    };
    void writeInputs (float* const* channels, int numChannels, const Chunk& chunk) noexcept;
    // Each computing channel's output: what the levels computed ahead, plus the direct taps when asked.
    void readOutputs (float* const* channels, int numChannels, const Chunk& chunk, bool wholeBlock,
                      bool directTaps) noexcept;
    // At a boundary of the smallest level: each level's jobs and sums ahead that fall due.
    void advanceLevels (int numChannels) noexcept;
    void warmShortCalls (int numChannels) noexcept;
    // While warming: whether the block completed at the boundary sounds at the
    // horizon or later, and whether the input spectrum taken there feeds such a block.
    bool sounds (const LevelKernel& level, juce::int64 boundary) const noexcept;
    bool feedsSounding (const LevelKernel& level, juce::int64 boundary) const noexcept;
    int slotOf (const LevelKernel& level, int job) const noexcept;
    // This chunk's count samples, ending at the current position, through the live head's taps.
    void liveChunk (float* const* channels, int numChannels, int done, int count) noexcept;
    enum class Inputs { ownEach, oneForAll, trueStereo };
    void loadWith (const juce::AudioBuffer<float>& impulse, int numChannels, const Layout& layout, Inputs inputs);
    // The steps of a load: the direct taps and live head, the levels' kernels
    // (returns the largest block), the levels' job slots, the channels' rings.
    static LevelKernel kernelOf (const juce::AudioBuffer<float>& impulse, int impulseChannels, int blockSize,
                                 int partitions, int start);
    void loadHead (const juce::AudioBuffer<float>& impulse, int impulseChannels, int numChannels, Inputs inputs);
    int loadLevels (const juce::AudioBuffer<float>& impulse, int impulseChannels);
    void scheduleJobs (int numChannels, int largest, Inputs inputs);
    void makeStates (int impulseChannels, int numChannels, int largest, Inputs inputs);
    bool canFollow (size_t channel) const noexcept;
    // Decides per channel, before a call's samples are processed, whether it follows channel 0.
    void updateFollowing (const float* const* channels, int numChannels, int numSamples) noexcept;
    void copyStateOfChannelZero (ChannelState& state) noexcept;

    Layout layout;
    int impulseLength = 0;
    int directLength = 0;                    // direct taps, padded with zeros to whole vectors
    int granule = 1;                         // smallest block: levels fire on multiples of it
    int ringSize = 1;
    int longestFrame = 0;                    // a level's 2B frame until its last slot, the longest
    int latestStart = 0;                     // the last level's first tap
    juce::int64 rejoinAfter = 0;             // identical samples after which a channel's state is channel 0's again
    juce::int64 position = 0;                // samples processed since the last reset
    bool warming = false;
    bool heardNothing = true;                // nothing processed since the load or the last reset
    bool mergesHead = false;                 // a whole block of the head can share the first level's inverse
    bool merging = false;                    // the first level's sums may wait for the head (see completeLevel)
    juce::int64 horizon = 0;                 // while warming: the first sample whose output matters
    double work = 0.0;

    std::vector<Buffer> direct;              // per impulse channel, the direct taps reversed
    std::vector<LevelKernel> levels;
    std::vector<juce::int64> underWay;       // per level: the boundary whose block's jobs are running, or -1
    int jobsPerBlock = 0;                    // input owners' forward transforms, then every channel's inverse
    // For calls shorter than half a large head: the head's taps in an engine
    // with a small live head, warmed on the newest input when short calls start.
    std::unique_ptr<PartitionedConvolver> shortCalls;
    bool shortReady = false;
    LevelKernel head;                        // the live head (one partition of the direct taps), when there is one
    int liveMinimum = 0;                     // shorter chunks take the direct taps instead
    Buffer productRe, productIm;
    std::vector<ChannelState> states;
    Buffer frame;

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolver)
};

} // namespace corvantis
