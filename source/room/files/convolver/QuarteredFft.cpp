#include "room/files/convolver/QuarteredFft.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace room
{
namespace
{
struct Complex
{
    float re, im;
};

// Written out: std::complex's product checks for infinities on every call.
inline Complex operator+ (Complex a, Complex b) noexcept
{
    return { a.re + b.re, a.im + b.im };
}
inline Complex operator- (Complex a, Complex b) noexcept
{
    return { a.re - b.re, a.im - b.im };
}
inline Complex times (Complex a, float wRe, float wIm) noexcept
{
    return { a.re * wRe - a.im * wIm, a.re * wIm + a.im * wRe };
}
inline Complex timesI (Complex a) noexcept
{
    return { -a.im, a.re };
}
} // namespace

QuarteredFft::QuarteredFft (const RealFft& wholeFft)
    : m (wholeFft.size())
    , quarter (m / quarters)
    , fft (std::countr_zero ((unsigned) m) - 2)
    , whole (wholeFft.inverseGain())
    , twiddleRe ((size_t) (3 * quarter))
    , twiddleIm ((size_t) (3 * quarter))
{
    // The inverse gain is FFTW's size, or JUCE's 1 (which divides by the size itself).
    splitScale = whole / ((float) quarters * fft.inverseGain());
    for (int r = 1; r < quarters; ++r)
        for (int j = 0; j < quarter; ++j)
        {
            const double angle = -2.0 * std::numbers::pi * r * j / m;
            twiddleRe[(size_t) ((r - 1) * quarter + j)] = (float) std::cos (angle);
            twiddleIm[(size_t) ((r - 1) * quarter + j)] = (float) std::sin (angle);
        }
}

QuarteredFft::Work::Work (const QuarteredFft& f)
    : samples (allocateAligned ((size_t) f.quarter))
    , spectra (allocateAligned ((size_t) (quarters * f.fft.spectrumFloats())))
    , splitRe (allocateAligned ((size_t) (quarters * f.quarter)))
    , splitIm (allocateAligned ((size_t) (quarters * f.quarter)))
{
}

void QuarteredFft::forwardQuarter (int r, const float* input, Work& work) const noexcept
{
    for (int n = 0; n < quarter; ++n)
        work.samples[(size_t) n] = input[quarters * n + r];
    float* s = work.spectra.get() + r * fft.spectrumFloats();
    fft.forward (work.samples.get(), s);

    // Split, and the bins above the middle written out (a real sequence's mirror those below,
    // conjugated), so that the join reads every part in one run.
    float* re = work.splitRe.get() + r * quarter;
    float* im = work.splitIm.get() + r * quarter;
    for (int k = 0; k <= quarter / 2; ++k)
    {
        re[k] = s[2 * k];
        im[k] = s[2 * k + 1];
    }
    for (int k = quarter / 2 + 1; k < quarter; ++k)
    {
        re[k] = re[quarter - k];
        im[k] = -im[quarter - k];
    }
}

void QuarteredFft::join (const Work& work, float* __restrict re, float* __restrict im) const noexcept
{
    // With T_r = W^(r j) R_r[j], W = exp (-2 pi i / M): X[j + q M/4] = sum over r of (-i)^(r q) T_r,
    // a radix-4 butterfly; only q = 0 and 1 (and X[M/2]) are below the middle.
    const float* __restrict xRe = work.splitRe.get();
    const float* __restrict xIm = work.splitIm.get();
    const float* __restrict wRe = twiddleRe.data();
    const float* __restrict wIm = twiddleIm.data();
    const int q = quarter;
    for (int j = 0; j < q; ++j)
    {
        // T_1..T_3: each quarter's bin turned by its twiddle.
        const float t1Re = xRe[q + j] * wRe[j] - xIm[q + j] * wIm[j];
        const float t1Im = xRe[q + j] * wIm[j] + xIm[q + j] * wRe[j];
        const float t2Re = xRe[2 * q + j] * wRe[q + j] - xIm[2 * q + j] * wIm[q + j];
        const float t2Im = xRe[2 * q + j] * wIm[q + j] + xIm[2 * q + j] * wRe[q + j];
        const float t3Re = xRe[3 * q + j] * wRe[2 * q + j] - xIm[3 * q + j] * wIm[2 * q + j];
        const float t3Im = xRe[3 * q + j] * wIm[2 * q + j] + xIm[3 * q + j] * wRe[2 * q + j];
        const float evenRe = xRe[j] + t2Re, evenIm = xIm[j] + t2Im;
        const float oddRe = t1Re + t3Re, oddIm = t1Im + t3Im;
        const float evenDiffRe = xRe[j] - t2Re, evenDiffIm = xIm[j] - t2Im;
        const float oddDiffRe = t1Re - t3Re, oddDiffIm = t1Im - t3Im;
        re[j] = evenRe + oddRe;
        im[j] = evenIm + oddIm;
        re[j + q] = evenDiffRe + oddDiffIm; // evenDiff - i oddDiff
        im[j + q] = evenDiffIm - oddDiffRe;
    }
    // X[M/2] from the quarters' first bins, whose twiddles are 1.
    re[2 * q] = (xRe[0] + xRe[2 * q]) - (xRe[q] + xRe[3 * q]);
    im[2 * q] = (xIm[0] + xIm[2 * q]) - (xIm[q] + xIm[3 * q]);
}

void QuarteredFft::split (const float* re, const float* im, Work& work) const noexcept
{
    // C_r[j] = W^(-j r) sum over q of i^(q r) X[j + q M/4], which every fourth sample's inverse
    // transform turns back into time; X above the middle mirrors X below, conjugated.
    const int stride = fft.spectrumFloats();
    float* s = work.spectra.get();
    for (int j = 0; j <= quarter / 2; ++j)
    {
        const Complex a { re[j], im[j] }, b { re[quarter + j], im[quarter + j] };
        const Complex c { re[2 * quarter - j], -im[2 * quarter - j] }, d { re[quarter - j], -im[quarter - j] };
        const Complex even = a + c, evenDiff = a - c, odd = b + d, oddDiff = b - d;
        const Complex sums[quarters] { even + odd, evenDiff + timesI (oddDiff), even - odd,
            evenDiff - timesI (oddDiff) };
        for (int r = 0; r < quarters; ++r)
        {
            const Complex sum = r == 0 ? sums[0]
                                       : times (sums[r], twiddleRe[(size_t) ((r - 1) * quarter + j)],
                                           -twiddleIm[(size_t) ((r - 1) * quarter + j)]);
            s[r * stride + 2 * j] = sum.re * splitScale;
            s[r * stride + 2 * j + 1] = sum.im * splitScale;
        }
    }
}

void QuarteredFft::inverseQuarter (int r, Work& work, float* output) const noexcept
{
    fft.inverse (work.spectra.get() + r * fft.spectrumFloats(), work.samples.get());
    for (int n = 0; n < quarter; ++n)
        output[quarters * n + r] = work.samples[(size_t) n];
}
} // namespace room
