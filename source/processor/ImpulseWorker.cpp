#include "processor/ImpulseWorker.h"
#include "dsp/ImpulseTail.h"

namespace corvantis
{

namespace
{
    // Input each slot keeps for priming a new engine: the longest impulse it
    // holds (custom guitars up to 500 ms, microphone colours, the longest space).
    constexpr double historySeconds[ImpulseWorker::numSlots] = { 0.5, 0.5, 0.1, 0.1, 3.0 };

    // A wake-up that never comes (a bug elsewhere) costs at most this long.
    constexpr int longestSleepMs = 1000;
}

ImpulseWorker::ImpulseWorker (Source s) : juce::Thread ("Brakmoor IR loader"), source (std::move (s)) {}

ImpulseWorker::~ImpulseWorker()
{
    stop();
}

void ImpulseWorker::start()
{
    if (! isThreadRunning())
        startThread();
}

void ImpulseWorker::stop()
{
    signalThreadShouldExit();
    wakeUp.wake();
    stopThread (-1);
}

void ImpulseWorker::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (! isThreadRunning());

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[i];
        {
            const juce::SpinLock::ScopedLockType sl (slot.lock);
            slot.hasPending = false;
            slot.pending.reset();
            slot.retired.reset();
        }

        slot.active = false;
        slot.key = source.selectionKey (i);
        slot.loadedVersion = slot.version.load();
        seenKey[i] = slot.key;
        seenVersion[i] = slot.loadedVersion;

        auto decoded = source.impulse (i);
        slot.tailSeconds = ImpulseTail::seconds (decoded.buffer, decoded.sampleRate);
        slot.convolution.prepare (spec, historySeconds[i], std::move (decoded.buffer), decoded.sampleRate);
    }
}

void ImpulseWorker::run()
{
    while (! threadShouldExit())
    {
        buildChanged();
        collectRetired();
        if (source.afterEachPass != nullptr)
            source.afterEachPass();

        ++passes;
        progress.signal();
        wakeUp.wait (longestSleepMs);
    }
}

void ImpulseWorker::buildChanged()
{
    for (int i = 0; i < numSlots && ! threadShouldExit(); ++i)
    {
        auto& slot = slots[i];
        const int key = source.selectionKey (i);
        const int version = slot.version.load();
        if (key == seenKey[i] && version == seenVersion[i])
            continue;

        auto decoded = source.impulse (i);
        const double tail = ImpulseTail::seconds (decoded.buffer, decoded.sampleRate);
        auto engine = slot.convolution.build (std::move (decoded.buffer), decoded.sampleRate);

        // A selection that moved on while decoding is built again at once.
        if (key != source.selectionKey (i) || version != slot.version.load())
        {
            wakeUp.wake();
            continue;
        }

        {
            const juce::SpinLock::ScopedLockType sl (slot.lock);
            std::swap (slot.pending, engine);   // an engine never taken is destroyed below
            slot.pendingKey = key;
            slot.pendingVersion = version;
            slot.hasPending = true;
        }
        engine.reset();
        slot.tailSeconds = tail;

        seenKey[i] = key;
        seenVersion[i] = version;
        progress.signal();
    }
}

void ImpulseWorker::collectRetired()
{
    for (auto& slot : slots)
    {
        std::unique_ptr<SwitchingConvolution::Engine> retired;
        {
            const juce::SpinLock::ScopedLockType sl (slot.lock);
            retired = std::move (slot.retired);
        }
        if (retired != nullptr)
        {
            retired.reset();
            progress.signal();
        }
    }
}

void ImpulseWorker::handOver (bool offline) noexcept
{
    if (offline)
        awaitImpulses();
    for (auto& slot : slots)
        handOver (slot, offline);
}

void ImpulseWorker::handOver (Slot& slot, bool offline) noexcept
{
    for (;;)
    {
        {
            const juce::SpinLock::ScopedTryLockType tryLock (slot.lock);
            if (! tryLock.isLocked())
            {
                if (! offline)
                    return;
                continue;   // offline the worker holds it only to move an engine
            }

            if (slot.retired == nullptr)
            {
                slot.retired = slot.convolution.takeRetired();
                if (slot.retired != nullptr)
                    wakeUp.wake();   // for the worker to destroy
            }

            if (slot.hasPending && slot.convolution.canAccept())
            {
                slot.convolution.accept (std::move (slot.pending), offline);
                slot.key = slot.pendingKey;
                slot.loadedVersion = slot.pendingVersion;
                slot.hasPending = false;
            }

            // Offline a pending engine may wait for a fade to finish (that depends on
            // the audio only), but not for the worker to collect the last engine:
            // wait for that here.
            if (! offline || ! slot.hasPending || slot.convolution.isSwitching() || ! slot.convolution.hasRetired())
                return;
        }

        wakeUp.wake();
        progress.wait (5);
    }
}

void ImpulseWorker::awaitImpulses() noexcept
{
    if (! isThreadRunning())
        return;

    // Offline a changed impulse is installed before the block that asks for
    // it, so every bounce of the same automation is the same.
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[i];
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        for (;;)
        {
            const int key = source.selectionKey (i);
            const int version = slot.version.load();
            bool current;
            {
                const juce::SpinLock::ScopedLockType sl (slot.lock);
                current = slot.hasPending ? (slot.pendingKey == key && slot.pendingVersion == version)
                                          : (slot.key == key && slot.loadedVersion == version);
            }
            if (current || juce::Time::getMillisecondCounter() > deadline)
                break;

            wakeUp.wake();
            progress.wait (5);
        }
    }
}

bool ImpulseWorker::waitForImpulses (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    auto allCurrent = [this]
    {
        for (int i = 0; i < numSlots; ++i)
            if (source.selectionKey (i) != seenKey[i] || slots[i].version.load() != seenVersion[i])
                return false;
        return true;
    };

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Two full passes after the selections match: the pass that saw a
        // change may still have been running when it was made.
        const int start = passes.load();
        wakeUp.wake();
        while (passes.load() < start + 2 && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::Thread::sleep (1);
            wakeUp.wake();
        }

        if (allCurrent())
            return true;
    }
    return false;
}

} // namespace corvantis
