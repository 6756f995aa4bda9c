#include "room/files/convolver/QuarteredFft.h"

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
inline Complex conj (Complex a) noexcept
{
    return { a.re, -a.im };
}
} // namespace

QuarteredFft::QuarteredFft (int order)
    : m (1 << order)
    , quarter (m / quarters)
    , fft (order - 2)
    , twiddleRe ((size_t) (3 * quarter))
    , twiddleIm ((size_t) (3 * quarter))
{
    // The inverse gain is FFTW's size, or JUCE's 1 (which divides by the size itself).
    whole = RealFft (order).inverseGain();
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
{
}

void QuarteredFft::forwardQuarter (int r, const float* input, Work& work) const noexcept
{
    for (int n = 0; n < quarter; ++n)
        work.samples[(size_t) n] = input[quarters * n + r];
    fft.forward (work.samples.get(), work.spectra.get() + r * fft.spectrumFloats());
}

void QuarteredFft::join (const Work& work, float* re, float* im) const noexcept
{
    // With T_r = W^(r j) R_r[j], W = exp (-2 pi i / M): X[j + q M/4] = sum over r of (-i)^(r q) T_r,
    // a radix-4 butterfly; only q = 0 and 1 (and X[M/2]) are below the middle. A quarter's bins
    // above its own middle mirror those below, conjugated.
    const int stride = fft.spectrumFloats();
    const float* s = work.spectra.get();
    for (int j = 0; j < quarter; ++j)
    {
        const bool mirrored = j > quarter / 2;
        const int at = 2 * (mirrored ? quarter - j : j);
        Complex t[quarters];
        for (int r = 0; r < quarters; ++r)
        {
            const Complex bin { s[r * stride + at], s[r * stride + at + 1] };
            const Complex x = mirrored ? conj (bin) : bin;
            t[r] = r == 0
                ? x
                : times (x, twiddleRe[(size_t) ((r - 1) * quarter + j)], twiddleIm[(size_t) ((r - 1) * quarter + j)]);
        }
        const Complex even = t[0] + t[2], odd = t[1] + t[3];
        const Complex evenDiff = t[0] - t[2], oddDiff = t[1] - t[3];
        const Complex low = even + odd, high = evenDiff - timesI (oddDiff);
        re[j] = low.re;
        im[j] = low.im;
        re[j + quarter] = high.re;
        im[j + quarter] = high.im;
        if (j == 0)
        {
            const Complex middle = even - odd;
            re[2 * quarter] = middle.re;
            im[2 * quarter] = middle.im;
        }
    }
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
