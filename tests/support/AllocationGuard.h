#pragma once

#include <functional>

// Counts heap allocations made on the calling thread while a guard is alive.
// Audio-path tests wrap processBlock in a guard and expect zero.
namespace corvantis::test
{
    class AllocationGuard
    {
    public:
        AllocationGuard() noexcept;
        ~AllocationGuard();

        // Allocations seen on this thread since the guard was created.
        int allocations() const noexcept;

    private:
        int startCount;
    };

    // Runs fn under a guard and returns the number of allocations it made.
    int countAllocations (const std::function<void()>& fn);

    // True when the hook is installed (it always is, in every build of the tests).
    bool allocationHookActive() noexcept;
}

// Fails the current test when the statement allocates on the calling thread.
#define EXPECT_NO_ALLOCATION(statement)                                                        \
    do {                                                                                       \
        ::corvantis::test::AllocationGuard corvantisGuard_;                                    \
        statement;                                                                             \
        EXPECT_EQ (corvantisGuard_.allocations(), 0) << "allocated on the audio thread: " #statement; \
    } while (false)
