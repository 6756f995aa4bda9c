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
    std::array<float, taps> history {};
    int writeIndex = 0;
};
} // namespace family
