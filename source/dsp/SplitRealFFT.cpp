#include "dsp/SplitRealFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

namespace corvantis
{

// Part of FFTW's interface since 3.3.5, though its header does not declare it.
extern "C" void fftwf_set_planner_hooks (void (*before) (void), void (*after) (void));

namespace
{
    // FFTW's planner is not thread-safe, and plans are made here on whatever
    // thread builds an engine while JUCE's FFTs plan on others (under a lock
    // of JUCE's own). Installed while the library loads, before any thread
    // plans, these hooks serialise every plan made or destroyed in the process.
    std::mutex plannerLock;

    const bool plannerIsThreadSafe = []
    {
        fftwf_set_planner_hooks ([] { plannerLock.lock(); }, [] { plannerLock.unlock(); });
        return true;
    }();

    // FFTW keeps its planner (every algorithm it knows, over a thousand small blocks)
    // in global state of the copy linked in here. A bundle's copy is its own: when a
    // host unloads the plug-in, after the last plan has gone, that state goes too,
    // rather than staying behind on every load of a scan.
    struct PlannerRelease
    {
        ~PlannerRelease() { fftwf_cleanup(); }
    } const plannerRelease;

    constexpr std::size_t alignment = 64;
}

void SplitRealFFT::Free::operator() (float* p) const noexcept
{
    ::operator delete (p, std::align_val_t { alignment });
}

SplitRealFFT::Buffer SplitRealFFT::allocate (std::size_t count)
{
    const auto bytes = std::max (alignment, ((count * sizeof (float) + alignment - 1) / alignment) * alignment);
    auto* p = static_cast<float*> (::operator new (bytes, std::align_val_t { alignment }));
    std::memset (p, 0, bytes);
    return Buffer (p);
}

SplitRealFFT::SplitRealFFT (int n) : size (n), spectrum (allocate ((std::size_t) (n + 2)))
{
    (void) plannerIsThreadSafe;

    auto signal = allocate ((std::size_t) n);
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.get());
    forwardPlan = fftwf_plan_dft_r2c_1d (n, signal.get(), bins, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (n, bins, signal.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    assert (forwardPlan != nullptr && inversePlan != nullptr);
}

SplitRealFFT::~SplitRealFFT()
{
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void SplitRealFFT::forward (const float* signal, float* re, float* im) noexcept
{
    float* bins = spectrum.get();
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), const_cast<float*> (signal),
                           reinterpret_cast<fftwf_complex*> (bins));
    const int count = size / 2 + 1;
    for (int k = 0; k < count; ++k)
    {
        re[k] = bins[2 * k];
        im[k] = bins[2 * k + 1];
    }
}

void SplitRealFFT::inverse (const float* re, const float* im, float* signal) noexcept
{
    float* bins = spectrum.get();
    const int count = size / 2 + 1;
    for (int k = 0; k < count; ++k)
    {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (bins), signal);
}

} // namespace corvantis
