#pragma once

#include <atomic>

namespace corvantis
{

// Wakes one waiting thread. wake() may be called from any thread, the audio thread
// included: it takes no lock and allocates nothing (on Linux an atomic flag and a
// futex wake; elsewhere the waiter looks at the flag every few milliseconds).
// Wakes that arrive while nobody waits are kept: the next wait returns at once.
class WakeSignal
{
public:
    void wake() noexcept;
    // Waits until woken or timeoutMs has passed; true when woken.
    bool wait (int timeoutMs) noexcept;

private:
    std::atomic<int> pending { 0 };
};

} // namespace corvantis
