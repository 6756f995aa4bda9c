#pragma once

#include <array>
#include <cstddef>

namespace room
{
/** A stereo biquad in transposed direct form II, coefficients already divided by a0. */
struct Biquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::array<float, 2> z1 {}, z2 {};

    float process (float x, int channel) noexcept
    {
        const float y = b0 * x + z1[(std::size_t) channel];
        z1[(std::size_t) channel] = b1 * x - a1 * y + z2[(std::size_t) channel];
        z2[(std::size_t) channel] = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept
    {
        z1 = {};
        z2 = {};
    }
};

/** A corner below 0.45 of the rate: at or above Nyquist a cookbook design turns unstable. Every
    design below takes its corner through it, so every filter holds at any rate. */
double cornerWithinRate (double cornerHz, double sampleRate) noexcept;

/** Audio-EQ-cookbook designs in single precision. The send EQ's three stages. */
Biquad makeHighPass (float cutoffHz, double sampleRate);
Biquad makeLowPass (float cutoffHz, double sampleRate);
Biquad makeDip (float centreHz, double sampleRate); // -6 dB, Q 0.7

/** The send EQ's three stages, low cut, high cut and dip, in series. */
using SendEqStages = std::array<Biquad, 3>;
SendEqStages makeSendEq (double sampleRate);

/** Cookbook shelves (Q 0.7071), designed in double precision and run in single. */
Biquad makeLowShelf (double cornerHz, double gainDb, double sampleRate);
Biquad makeHighShelf (double cornerHz, double gainDb, double sampleRate);
} // namespace room
