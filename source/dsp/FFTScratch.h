#pragma once

namespace corvantis
{

// While a scope is alive on a thread, the scratch memory FFTW asks for while
// it executes transforms on that thread comes from a fixed, preallocated pool
// instead of the heap. The audio thread opens one around its convolutions, so
// running a convolution never allocates.
class FFTScratchScope
{
public:
    FFTScratchScope() noexcept;
    ~FFTScratchScope();

    FFTScratchScope (const FFTScratchScope&) = delete;
    FFTScratchScope& operator= (const FFTScratchScope&) = delete;

    // Requests the pool could not serve (too large, or every block in use).
    static int overflowCount() noexcept;
};

} // namespace corvantis
