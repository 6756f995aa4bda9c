#pragma once

#include <cmath>

namespace room
{
/** The coefficient of a one-pole low-pass y += (x - y) c with its corner at cutoffHz. */
inline float onePoleCoefficient (float cutoffHz, double sampleRate) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    return 1.0f - std::exp (-twoPi * cutoffHz / (float) sampleRate);
}
} // namespace room
