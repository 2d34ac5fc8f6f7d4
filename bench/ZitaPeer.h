#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

class Convproc;

namespace corvantis
{

// The Linux convolution peer the chain is measured against: zita-convolver
// (FFTW, non-uniform partitions, the longer partitions on its own threads)
// running a matrix of impulses at one block size. Blocks are processed in its
// synchronous mode, so that each block's work is done, and counted, however
// much faster than real time the benchmark runs.
class ZitaPeer
{
public:
    struct Path
    {
        int input = 0, output = 0;
        std::vector<float> impulse;
    };

    ZitaPeer (int inputs, int outputs, const std::vector<Path>& paths, int blockSize);
    ~ZitaPeer();

    bool isRunning() const noexcept { return running; }
    juce::String getError() const { return error; }

    // One block: blockSize samples of each input in, of each output out.
    void process (const float* const* inputs, float* const* outputs) noexcept;

    // CPU time its own partition threads have used so far (the calling
    // thread's share of its work is not included).
    double threadSeconds() const noexcept;

    // Mono in, stereo out: the two channels of a rendered impulse response.
    static std::vector<Path> monoToStereo (const juce::AudioBuffer<float>& response);
    // Stereo in, stereo out, each input to its own output (a stereo slot).
    static std::vector<Path> parallel (const juce::AudioBuffer<float>& impulse);
    // True stereo: each input through a stereo impulse of its own.
    static std::vector<Path> trueStereo (const juce::AudioBuffer<float>& leftInput,
                                         const juce::AudioBuffer<float>& rightInput);

    static juce::String describe();

private:
    std::unique_ptr<Convproc> convolver;
    int numInputs = 0, numOutputs = 0, block = 0;
    bool running = false;
    juce::String error;
    std::vector<int> threads;
};

} // namespace corvantis
