/*
 * Counts heap allocations per thread and lets a guard report those made since it was created. The
 * malloc family's replacements, or the sanitizer hook, call one counting function, which adds to
 * the thread's running total while its guard depth is above zero. A guard stores the total when it
 * starts and later subtracts it: 7 then and 9 now means 2.
 */
#include "support/AllocationGuard.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

using namespace corvantis;

// Every allocation made on a thread with an active guard is counted. In the
// plain build the C allocator entry points are replaced (operator new reaches
// them too); in sanitizer builds, whose runtimes own malloc, the sanitizers'
// allocation hook is used instead.

namespace
{
    // A depth rather than a flag, so that an inner guard's end does not stop the count for an
    // outer one. Both are plain zero-initialised integers, because malloc can run before any
    // constructor has.
    __thread int guardDepth = 0;
    __thread int guardedAllocations = 0;
    std::atomic<bool> hookSeen { false };

    __thread bool tracing = false;

    inline void noteAllocation() noexcept
    {
        if (guardDepth > 0)
        {
            ++guardedAllocations;

            // With CORVANTIS_TRACE_ALLOCATIONS set, print where a guarded allocation came from.
            static const bool traceAllocations = std::getenv ("CORVANTIS_TRACE_ALLOCATIONS") != nullptr;
            // backtrace can itself allocate, which re-enters this function; the flag stops that
            // from tracing without end. Such an allocation still adds to the count, as the
            // increment comes first.
            if (traceAllocations && ! tracing)
            {
                tracing = true;
                void* frames[24];
                const int n = backtrace (frames, 24);
                backtrace_symbols_fd (frames, n, 2);
                write (2, "----\n", 5);
                tracing = false;
            }
        }
    }
}

#if defined (CORVANTIS_SANITIZER_BUILD)

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));

namespace
{
    void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
    void onFree (const volatile void*) {}

    const bool installed = []
    {
        __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
        hookSeen = true;
        return true;
    }();
}

#else

extern "C"
{
    // glibc's own entry points. The replacements have to forward to these, since a call to malloc
    // from within malloc would recurse.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12; // ENOMEM
    }
}

namespace
{
    const bool installed = [] { hookSeen = true; return true; }();
}

#endif

namespace corvantis::test
{
    AllocationGuard::AllocationGuard() noexcept : startCount (guardedAllocations) { ++guardDepth; }
    AllocationGuard::~AllocationGuard() { --guardDepth; }
    int AllocationGuard::allocations() const noexcept { return guardedAllocations - startCount; }

    // The caller builds the std::function before the guard exists, so memory taken for its
    // captures is not counted.
    int countAllocations (const std::function<void()>& fn)
    {
        AllocationGuard guard;
        fn();
        return guard.allocations();
    }

    bool allocationHookActive() noexcept { return hookSeen.load() && installed; }
}
