/*
 * Puts one thread to sleep until another signals it, through a single flag that wake() raises and
 * wait() lowers again. On Linux the kernel sleeps on that same flag; elsewhere the waiter polls
 * it.
 */
#include "processor/WakeSignal.h"

#include <chrono>
#include <thread>

#if defined (__linux__)
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace corvantis
{

static_assert (sizeof (std::atomic<int>) == sizeof (int) && std::atomic<int>::is_always_lock_free,
               "the futex waits on the flag itself");

void WakeSignal::wake() noexcept
{
    // A flag that was already 1 stands for a wake not yet taken, so a second system call would add
    // nothing.
    if (pending.exchange (1, std::memory_order_release) != 0)
        return;
   #if defined (__linux__)
    syscall (SYS_futex, reinterpret_cast<int*> (&pending), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
   #endif
}

bool WakeSignal::wait (int timeoutMs) noexcept
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a sleep that ends early without a wake does not lengthen the
    // total wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // Taking the flag also clears it, so several wakes before this point count as one. Acquire
        // pairs with the release in wake(): what the waking thread wrote before is visible here.
        if (pending.exchange (0, std::memory_order_acquire) != 0)
            return true;

        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;

       #if defined (__linux__)
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (left).count();
        const timespec relative { (time_t) (ns / 1000000000), (long) (ns % 1000000000) };
        // Sleeps only while the flag is still 0; a wake in between returns at once.
        syscall (SYS_futex, reinterpret_cast<int*> (&pending), FUTEX_WAIT_PRIVATE, 0, &relative, nullptr, 0);
       #else
        std::this_thread::sleep_for (std::min<Clock::duration> (left, std::chrono::milliseconds (2)));
       #endif
    }
}

} // namespace corvantis
