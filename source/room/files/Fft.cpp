/*
 * Wraps a real transform of one size over either FFTW or juce::dsp::FFT, chosen at compile time by
 * ZEVERU_USE_FFTW. Both branches define the same functions, so callers see one spectrum layout and
 * one difference, the scale that inverseGain() reports. The constructor builds the plans once;
 * forward() and inverse() then only run them on the caller's buffers. Those buffers come from
 * allocateAligned(), which zeroes them, and AlignedFree returns them to the allocator they came
 * from.
 */
#include "room/files/Fft.h"

#if ZEVERU_USE_FFTW
#include <fftw3.h>
#include <mutex>
#else
#include <juce_dsp/juce_dsp.h>
#endif

#include <cstring>
#include <new>

namespace room
{
#if ZEVERU_USE_FFTW
namespace
{
// FFTW's planner keeps global state: one plan is made or destroyed at a time, in the process.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

void AlignedFree::operator() (float* p) const noexcept
{
    fftwf_free (p);
}

AlignedFloats allocateAligned (size_t count)
{
    auto* p = fftwf_alloc_real (count);
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, count * sizeof (float));
    return AlignedFloats (p);
}

struct RealFft::Plans
{
    fftwf_plan forward = nullptr, inverse = nullptr;
};

RealFft::RealFft (int order)
    : n (1 << order)
    , plans (std::make_unique<Plans>())
{
    // Planned on buffers of our own alignment, out of place and without destroying input, so the
    // plans run on any other such buffers without allocating.
    auto input = allocateAligned ((size_t) n);
    auto spectrum = allocateAligned ((size_t) spectrumFloats());
    const std::lock_guard<std::mutex> lock (plannerMutex());
    plans->forward = fftwf_plan_dft_r2c_1d (
        n, input.get(), reinterpret_cast<fftwf_complex*> (spectrum.get()), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    // Without the preserve flag, running this plan may overwrite the spectrum, which is why
    // inverse() takes it non-const.
    plans->inverse
        = fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (spectrum.get()), input.get(), FFTW_ESTIMATE);
    if (plans->forward == nullptr || plans->inverse == nullptr)
        throw std::bad_alloc();
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    fftwf_destroy_plan (plans->forward);
    fftwf_destroy_plan (plans->inverse);
}

void RealFft::forward (const float* input, float* spectrum) const noexcept
{
    // FFTW's signature wants a non-const input; FFTW_PRESERVE_INPUT in the plan keeps its
    // contents.
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (input), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* output) const noexcept
{
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), output);
}

float RealFft::inverseGain() const noexcept
{
    // A 64-point forward and inverse turns 1.0 into 64.0, so the caller divides by 64.
    return (float) n;
}
#else
// The alignment must equal the one given to operator new[] in allocateAligned().
void AlignedFree::operator() (float* p) const noexcept
{
    ::operator delete[] (p, std::align_val_t (64));
}

AlignedFloats allocateAligned (size_t count)
{
    auto* p = static_cast<float*> (::operator new[] (count * sizeof (float), std::align_val_t (64)));
    std::memset (p, 0, count * sizeof (float));
    return AlignedFloats (p);
}

struct RealFft::Plans
{
    explicit Plans (int order)
        : fft (order)
    {
    }
    juce::dsp::FFT fft;
};

RealFft::RealFft (int order)
    : n (1 << order)
    , plans (std::make_unique<Plans> (order))
{
}

RealFft::~RealFft() = default;

void RealFft::forward (const float* input, float* spectrum) const noexcept
{
    // JUCE transforms in place: for n = 64, the 64 input floats fill the first half of a 128-float
    // spectrum, and bins 0..32 come back in its first 66.
    std::memcpy (spectrum, input, (size_t) n * sizeof (float));
    plans->fft.performRealOnlyForwardTransform (spectrum, true);
}

void RealFft::inverse (float* spectrum, float* output) const noexcept
{
    plans->fft.performRealOnlyInverseTransform (spectrum);
    std::memcpy (output, spectrum, (size_t) n * sizeof (float));
}

float RealFft::inverseGain() const noexcept
{
    return 1.0f;
}
#endif
} // namespace room
