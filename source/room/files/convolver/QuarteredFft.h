#pragma once

#include "room/files/Fft.h"

#include <vector>

namespace room
{
/** A real transform of size M in five pieces, each a fraction of the whole transform's cost, so
    that a large level's transform can be spread over several blocks. Forward: four transforms of
    size M/4 over every fourth sample, then one pass that joins their spectra (a radix-4 step of
    decimation in time). Inverse: one pass that splits the spectrum into the spectra of every fourth
    sample, then their four inverse transforms. The results are the whole transform's within its
    rounding. */
class QuarteredFft final
{
public:
    static constexpr int quarters = 4;
    static constexpr int pieces = quarters + 1;

    /** The whole transform in pieces, of its size (a power of two, at least 16) and with its
        inverse gain. Allocates. */
    explicit QuarteredFft (const RealFft& whole);

    int size() const noexcept { return m; }

    /** The buffers of one transform in progress: each transform in flight needs its own. */
    struct Work
    {
        explicit Work (const QuarteredFft& fft);
        AlignedFloats samples; // M/4 samples of one quarter
        AlignedFloats spectra; // the four quarters' spectra, interleaved as RealFft's
        AlignedFloats splitRe, splitIm; // the same forward, all M/4 bins of each quarter in turn
    };

    /** Piece r of the forward transform of input (M samples, kept): the spectrum of input[4n + r]. */
    void forwardQuarter (int r, const float* input, Work& work) const noexcept;

    /** The last piece: the four quarters' spectra joined into bins 0..M/2 of the whole, split into
        real and imaginary parts, as RealFft::forward would give them. */
    void join (const Work& work, float* re, float* im) const noexcept;

    /** The first piece of the inverse: bins 0..M/2 (split, as join gives them) into the spectra
        of the four quarters. */
    void split (const float* re, const float* im, Work& work) const noexcept;

    /** Piece r + 1 of the inverse: output[4n + r] for every n, times the whole transform's
        inverseGain(), as RealFft::inverse would give it. */
    void inverseQuarter (int r, Work& work, float* output) const noexcept;

    float inverseGain() const noexcept { return whole; }

private:
    int m, quarter; // M and M/4
    RealFft fft; // of size M/4
    float whole; // the inverse gain of a transform of size M
    float splitScale; // from the quarters' inverse gain to the whole's
    std::vector<float> twiddleRe, twiddleIm; // exp (-2 pi i r j / M), at [(r - 1) M/4 + j], r 1..3, j < M/4
};
} // namespace room
