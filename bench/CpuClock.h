#pragma once

#include <ctime>

namespace corvantis
{

// CPU time of every thread of the process (the processor's worker and the
// peer's partition threads count), for CPU shares of one core.
struct CpuClock
{
    static double processSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }
};

} // namespace corvantis
