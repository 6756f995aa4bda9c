#pragma once

#include <array>

namespace family
{
/** Four-times polyphase interpolator that estimates the peak between samples. */
struct TruePeak final
{
    static constexpr int taps = 32;
    static constexpr int phases = 4;

    TruePeak();

    /** Pushes one sample and returns the largest magnitude of the four interpolated points. */
    float push (float x) noexcept;

    /** Nothing rings in it: zeros pushed now interpolate to zeros and leave it as it is. */
    bool isSilent() const noexcept
    {
        bool silent = true;
        for (float h : history)
            silent = silent && h == 0.0f;
        return silent;
    }

    std::array<float, taps * phases> coefficients {}; // entry 4k + p is tap k of phase p
    // The last taps samples, written twice, taps apart, so that the newest taps of them always lie
    // in one run: the newest at writeIndex + taps, the oldest at writeIndex + 1.
    std::array<float, 2 * taps> history {};
    int writeIndex = 0;
};
} // namespace family
