#pragma once

#include <array>
#include <cstddef>

namespace room
{
/** A stereo biquad in transposed direct form II, coefficients already divided by a0.

    The coefficients are designed in single precision (kept in double, unchanged, so that they
    need no conversion per sample); the state and its arithmetic are double. With a corner far
    below the rate (the send EQ's low cut at 96 kHz) the poles crowd 1, and a float state's own
    rounding comes back amplified to -75..-95 dB of the signal; in double it stays below -140 dB. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::array<double, 2> z1 {}, z2 {};

    float process (float input, int channel) noexcept
    {
        return (float) step ((double) input, z1[(std::size_t) channel], z2[(std::size_t) channel]);
    }

    /** One step on x with the state s1, s2 that goes with it: x a double, or a vector of doubles
        that each take the step as a double would. */
    template<typename Value> Value step (Value x, Value& s1, Value& s2) const noexcept
    {
        const Value y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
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

/** Audio-EQ-cookbook designs in single precision: Butterworth (Q 0.7071) high- and low-passes, and
    a peaking filter that cuts by depthDb at its centre. */
Biquad makeHighPass (float cutoffHz, double sampleRate);
Biquad makeLowPass (float cutoffHz, double sampleRate);
Biquad makeDip (float centreHz, float depthDb, float q, double sampleRate);

/** The send EQ's three stages, low cut, high cut and dip, in series, as its shape table sets them. */
using SendEqStages = std::array<Biquad, 3>;
SendEqStages makeSendEq (double sampleRate);

/** Cookbook shelves (Q 0.7071), designed in double precision, their coefficients rounded to single. */
Biquad makeLowShelf (double cornerHz, double gainDb, double sampleRate);
Biquad makeHighShelf (double cornerHz, double gainDb, double sampleRate);
} // namespace room
