#include "dsp/FFTScratch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace corvantis
{

// FFTW gets all its memory through these two kernel functions. Some of its
// algorithms allocate a scratch buffer every time a plan executes, which on
// the audio thread would mean a heap allocation per convolution block. These
// definitions replace FFTW's own (which call posix_memalign and free): inside
// an FFTScratchScope they hand out blocks of a static pool, lock-free;
// everywhere else they use the heap as FFTW would.

namespace
{
    constexpr std::size_t blockBytes = 256 * 1024;
    constexpr int numBlocks = 32;
    constexpr std::size_t alignment = 64;

    alignas (alignment) unsigned char pool[numBlocks][blockBytes];
    std::atomic<bool> inUse[numBlocks] {};
    std::atomic<int> overflows { 0 };
    // Static TLS: FFTW asks for memory on whichever thread plans or executes, and a
    // dynamically allocated TLS block (the default in a plug-in module loaded with
    // dlopen) goes through __tls_get_addr, which the thread sanitizer's runtime
    // mishandles in such modules; one int fits the space kept for modules' static TLS.
   #if defined (__GNUC__) || defined (__clang__)
    __attribute__ ((tls_model ("initial-exec")))
   #endif
    thread_local int scopeDepth = 0;

    void* fromPool (std::size_t size) noexcept
    {
        if (size > blockBytes)
            return nullptr;

        for (int i = 0; i < numBlocks; ++i)
        {
            bool expected = false;
            if (! inUse[i].load (std::memory_order_relaxed)
                && inUse[i].compare_exchange_strong (expected, true, std::memory_order_acquire))
                return pool[i];
        }
        return nullptr;
    }

    bool returnToPool (void* p) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t> (p);
        const auto start = reinterpret_cast<std::uintptr_t> (&pool[0][0]);
        if (address < start || address >= start + sizeof (pool))
            return false;

        inUse[(address - start) / blockBytes].store (false, std::memory_order_release);
        return true;
    }
}

FFTScratchScope::FFTScratchScope() noexcept { ++scopeDepth; }
FFTScratchScope::~FFTScratchScope() { --scopeDepth; }
int FFTScratchScope::overflowCount() noexcept { return overflows.load(); }

extern "C"
{
    void* fftwf_kernel_malloc (std::size_t size);
    void fftwf_kernel_free (void* p);

    void* fftwf_kernel_malloc (std::size_t size)
    {
        if (scopeDepth > 0)
        {
            if (auto* p = fromPool (size))
                return p;
            ++overflows;
        }

        void* p = nullptr;
        if (posix_memalign (&p, alignment, size == 0 ? 1 : size) != 0)
            return nullptr;
        return p;
    }

    void fftwf_kernel_free (void* p)
    {
        if (p != nullptr && ! returnToPool (p))
            std::free (p);
    }
}

} // namespace corvantis
