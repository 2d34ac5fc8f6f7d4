#pragma once

#include "dsp/SwitchingConvolution.h"
#include "processor/ImpulseDecoder.h"
#include "processor/WakeSignal.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <memory>

namespace corvantis
{

// The five convolution slots and the thread that keeps them current ("Brakmoor IR
// loader"). When a slot's selection changes (its key, or its version: an import or
// a restore) the worker decodes the new impulse, builds a whole engine for it and
// leaves it pending; the audio thread takes it under a try of the slot's lock and
// leaves the engine a finished switch replaced, which the worker destroys. The
// worker sleeps until it is woken: by a changed selection, by the audio thread
// retiring an engine, or by a request of the alignment.
class ImpulseWorker : private juce::Thread
{
public:
    // One convolution slot: its engine and the hand-over with the worker.
    struct Slot
    {
        SwitchingConvolution convolution;
        juce::SpinLock lock;
        std::unique_ptr<SwitchingConvolution::Engine> pending;
        int pendingKey = -1;
        int pendingVersion = 0;
        bool hasPending = false;
        std::unique_ptr<SwitchingConvolution::Engine> retired;
        bool active = false;
        // The selection the slot's engine was built for (by prepare or the last hand-over).
        int key = -1;
        int loadedVersion = 0;
        std::atomic<int> version { 0 };
        // How long the slot's newest impulse rings (ImpulseTail), for the reported tail.
        std::atomic<double> tailSeconds { 0.0 };
    };

    static constexpr int numSlots = 5;

    // What the worker builds from.
    struct Source
    {
        std::function<int (int slot)> selectionKey;             // any thread
        std::function<DecodedImpulse (int slot)> impulse;       // the worker (and prepare): decodes the selection
        std::function<void()> afterEachPass;                    // the worker: the alignment's analysis, when asked
    };

    explicit ImpulseWorker (Source source);
    ~ImpulseWorker() override;

    // With the worker stopped: builds every slot's engine for its current selection
    // on the calling thread.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void start();
    void stop();
    bool isRunning() const { return isThreadRunning(); }

    // Any thread, the audio thread included: a selection may have changed.
    void wake() noexcept { wakeUp.wake(); }

    Slot& slot (int index) noexcept { return slots[index]; }
    const Slot& slot (int index) const noexcept { return slots[index]; }

    // Audio thread, at the start of a block: takes a pending engine if the lock is
    // free (offline it waits for every changed impulse, so bounces repeat).
    void handOver (bool offline) noexcept;

    // Message thread (tests and tools): waits until every changed selection has
    // been handed to the audio thread; false on time-out.
    bool waitForImpulses (int timeoutMs);

private:
    void run() override;
    void buildChanged();
    void collectRetired();
    void handOver (Slot& slot, bool offline) noexcept;
    void awaitImpulses() noexcept;

    Source source;
    Slot slots[numSlots];
    WakeSignal wakeUp;

    // The last key and version the worker handed over per slot.
    std::atomic<int> seenKey[numSlots] {};
    std::atomic<int> seenVersion[numSlots] {};
    std::atomic<int> passes { 0 };
    // Signalled whenever the worker has left an engine or collected one; an
    // offline audio thread waits on it.
    juce::WaitableEvent progress;
};

} // namespace corvantis
