#pragma once

#include <cstddef>
#include <memory>

namespace corvantis
{

// A real FFT of one size between a signal and its spectrum in split form (the
// real parts of bins 0 … N/2 in one array, the imaginary parts in another), so
// spectra can be multiplied and summed in straight vector loops. FFTW's
// vectorised transforms work on interleaved spectra, so the transform runs
// into a buffer of the object's own and the bins are sorted out after (a
// small part of the cost; FFTW's split-form plans would be scalar). Plans are
// made once here with FFTW_ESTIMATE (the same plan, so the same rounding, on
// every run); executing them never allocates outside FFTScratchScope's pool.
// Signal arrays passed in must come from allocate(), or sit a multiple of 16
// floats into one. One thread at a time may use an object.
class SplitRealFFT
{
public:
    struct Free
    {
        void operator() (float* p) const noexcept;
    };
    using Buffer = std::unique_ptr<float[], Free>;

    // Zeroed, 64-byte aligned storage for count floats.
    static Buffer allocate (std::size_t count);

    explicit SplitRealFFT (int size);
    ~SplitRealFFT();

    SplitRealFFT (const SplitRealFFT&) = delete;
    SplitRealFFT& operator= (const SplitRealFFT&) = delete;

    int getSize() const noexcept { return size; }

    // size samples to size / 2 + 1 bins.
    void forward (const float* signal, float* re, float* im) noexcept;
    // size / 2 + 1 bins to size samples, scaled by size.
    void inverse (const float* re, const float* im, float* signal) noexcept;

private:
    int size;
    Buffer spectrum;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

} // namespace corvantis
