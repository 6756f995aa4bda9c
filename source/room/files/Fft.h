#pragma once

#include <memory>

namespace room
{
/** Floats aligned for the fastest transforms (FFTW's own allocator where FFTW is used). */
struct AlignedFree
{
    void operator() (float* p) const noexcept;
};
using AlignedFloats = std::unique_ptr<float[], AlignedFree>;
AlignedFloats allocateAligned (size_t count);

/** A real transform of one size. Made off the audio thread (planning allocates and, with FFTW,
    must not run on two threads at once); running it allocates nothing, and one transform may run
    on several threads at once, each with buffers of its own from allocateAligned.

    FFTW from Debian on Linux, Accelerate's vDSP on macOS and JUCE's own elsewhere, both through
    juce::dsp::FFT. */
class RealFft
{
public:
    explicit RealFft (int order); // size 2^order
    ~RealFft();

    int size() const noexcept { return n; }

    /** Floats a spectrum buffer needs: the size + 2 for bins 0..size/2 as (re, im) pairs, and
        room for JUCE's transform, which works in place on twice the size. */
    int spectrumFloats() const noexcept { return 2 * n; }

    /** input: size floats (kept); spectrum: bins 0..size/2, interleaved. */
    void forward (const float* input, float* spectrum) const noexcept;

    /** spectrum: as forward() gives it, and overwritten; output: size floats, the inverse
        transform times inverseGain() (FFTW leaves out the 1 / size, JUCE does not). */
    void inverse (float* spectrum, float* output) const noexcept;
    float inverseGain() const noexcept;

private:
    int n;
    struct Plans;
    std::unique_ptr<Plans> plans;
};
} // namespace room
