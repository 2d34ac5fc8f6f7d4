/*
 * Runs a matrix of impulse responses through zita-convolver and sums the CPU time of the threads
 * it starts. The constructor configures the engine, loads one impulse per path, then starts the
 * threads; a failure at any of these steps sets the error text and leaves running false, so
 * callers check isRunning() before processing. The static builders turn JUCE buffers into the path
 * lists the constructor takes.
 */
#include "ZitaPeer.h"

#include <zita-convolver.h>

#include <sched.h>
#include <time.h>

#include <iostream>

namespace corvantis
{

namespace
{
    // Linux gives each thread of the process a directory here named by its id, so the folder names
    // read as numbers are the ids.
    std::vector<int> threadIds()
    {
        std::vector<int> ids;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                                 juce::File::findDirectories))
            ids.push_back (entry.getFile().getFileName().getIntValue());
        return ids;
    }

    std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
    {
        // A mono buffer stands in for both sides: asking for channel 1 of one channel gives min
        // (1, 0) = 0. The buffer needs at least one channel.
        channel = juce::jmin (channel, buffer.getNumChannels() - 1);
        const float* data = buffer.getReadPointer (channel);
        return std::vector<float> (data, data + buffer.getNumSamples());
    }
}

ZitaPeer::ZitaPeer (int inputs, int outputs, const std::vector<Path>& paths, int blockSize)
    : convolver (std::make_unique<Convproc>()), numInputs (inputs), numOutputs (outputs), block (blockSize)
{
    // Starting at 1 keeps the configured length above zero when there are no paths or their
    // impulses are empty.
    size_t longest = 1;
    for (const auto& path : paths)
        longest = juce::jmax (longest, path.impulse.size());

    // Its smallest partition is 64 samples: smaller blocks run with that much latency.
    const auto minPart = (uint32_t) juce::jmax ((int) Convproc::MINPART, blockSize);
    if (convolver->configure ((uint32_t) inputs, (uint32_t) outputs, (uint32_t) longest, (uint32_t) blockSize,
                              minPart, Convproc::MAXPART, 0.0f) != 0)
    {
        // Returning here leaves running false, so the destructor skips the stop and wait and goes
        // straight to cleanup().
        error = "zita-convolver refused the configuration";
        return;
    }

    for (const auto& path : paths)
    {
        auto impulse = path.impulse;   // it copies the data, but takes a mutable pointer
        if (convolver->impdata_create ((uint32_t) path.input, (uint32_t) path.output, 1, impulse.data(), 0,
                                       (int32_t) impulse.size()) != 0)
        {
            error = "zita-convolver refused an impulse";
            return;
        }
    }

    // Ordinary scheduling: a benchmark must not take real-time priority on a shared machine.
    const auto before = threadIds();
    if (convolver->start_process (0, SCHED_OTHER) != 0)
    {
        error = "zita-convolver could not start its threads";
        return;
    }
    // Its partition threads mark themselves running when they first get the
    // processor; one stopped before that never ends. Give them the time.
    juce::Thread::sleep (50);
    running = true;
    // Ids absent from the snapshot taken before the start count as the convolver's own. This holds
    // as long as nothing else in the process starts a thread in between.
    for (int id : threadIds())
        if (std::find (before.begin(), before.end(), id) == before.end())
            threads.push_back (id);
}

ZitaPeer::~ZitaPeer()
{
    if (running)
    {
        convolver->stop_process();
        for (int waited = 0; ! convolver->check_stop(); ++waited)
        {
            // With 1 ms sleeps this gives up after a little over five seconds.
            if (waited > 5000)
            {
                // A thread that never came up: leave it waiting rather than hang the run.
                std::cerr << "corvantis_bench: a zita-convolver thread did not stop\n";
                // Giving up ownership leaks the object on purpose: deleting it would free memory
                // the remaining thread still uses.
                convolver.release();
                return;
            }
            juce::Thread::sleep (1);
        }
    }
    convolver->cleanup();
}

void ZitaPeer::process (const float* const* inputs, float* const* outputs) noexcept
{
    for (int i = 0; i < numInputs; ++i)
        std::memcpy (convolver->inpdata ((uint32_t) i), inputs[i], sizeof (float) * (size_t) block);
    // Inputs must be in place before this call and outputs are read after it. Passing true makes
    // it wait for the partition threads, so their work falls within the block that needs it.
    convolver->process (true);
    for (int o = 0; o < numOutputs; ++o)
        std::memcpy (outputs[o], convolver->outdata ((uint32_t) o), sizeof (float) * (size_t) block);
}

double ZitaPeer::threadSeconds() const noexcept
{
    double total = 0.0;
    // The clock id packs the inverted thread id above three flag bits: id 5 gives (~5 << 3) | 6 =
    // -42. The totals are cumulative, so the cost of a stretch of blocks is the difference of two
    // readings.
    for (int id : threads)
    {
        // Linux's CPU clock of another thread of this process, as pthread_getcpuclockid makes it.
        const auto clock = (clockid_t) ((~(unsigned) id << 3) | 6);
        timespec t {};
        // A thread that has ended makes the call fail and adds nothing to the sum.
        if (clock_gettime (clock, &t) == 0)
            total += (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }
    return total;
}

std::vector<ZitaPeer::Path> ZitaPeer::monoToStereo (const juce::AudioBuffer<float>& response)
{
    return { { 0, 0, channelOf (response, 0) }, { 0, 1, channelOf (response, 1) } };
}

std::vector<ZitaPeer::Path> ZitaPeer::parallel (const juce::AudioBuffer<float>& impulse)
{
    return { { 0, 0, channelOf (impulse, 0) }, { 1, 1, channelOf (impulse, 1) } };
}

std::vector<ZitaPeer::Path> ZitaPeer::trueStereo (const juce::AudioBuffer<float>& leftInput,
                                                  const juce::AudioBuffer<float>& rightInput)
{
    // Each path is input, output, impulse. Both inputs reach both outputs, so each output is the
    // sum of two convolutions.
    return { { 0, 0, channelOf (leftInput, 0) }, { 0, 1, channelOf (leftInput, 1) },
             { 1, 0, channelOf (rightInput, 0) }, { 1, 1, channelOf (rightInput, 1) } };
}

juce::String ZitaPeer::describe()
{
    return "zita-convolver " + juce::String (zita_convolver_major_version()) + "."
           + juce::String (ZITA_CONVOLVER_MINOR_VERSION) + " (FFTW, its default FFTW_ESTIMATE plans, partitions "
           + juce::String ((int) Convproc::MINPART) + "-" + juce::String ((int) Convproc::MAXPART)
           + ", synchronous blocks, ordinary thread priority)";
}

} // namespace corvantis
