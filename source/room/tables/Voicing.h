#pragma once

#include <algorithm>
#include <cmath>

/** How the controls voice the algorithmic spaces: the mappings the engine plays and the room view
    draws, kept in one place so that the picture always tells what is heard. */
namespace room::voicing
{
/** "early" 0..100 % as a gain: the default 70 % plays the reflections at 0.98, 100 % at 1.4. */
inline constexpr float earlyGainPerPercent = 0.014f;

/** The lows, below 500 Hz, last 0.4 times (bass -100) to 2 times (bass +100) as long as the middle. */
inline float lowDecayRatio (float bass) noexcept
{
    const float b = bass < -100.0f ? -1.0f : std::min (bass, 100.0f) * 0.01f;
    return b >= 0.0f ? std::pow (2.0f, b) : std::pow (0.4f, -b);
}

/** The corner of the tail's high damping: 1.5 kHz at highs 0 to 16 kHz at 100, geometrically. */
inline float highDampingHz (float highs) noexcept
{
    return highs < 0.0f ? 1500.0f : 1500.0f * std::pow (10.666667f, std::min (highs, 100.0f) * 0.01f);
}

/** The middle band is voiced to ring this much longer than "decay" asks: the line allpasses and
    the damping take the edge off the loop's gain, and by ear the tail then ends where the control
    says. */
inline constexpr float decayStretch = 1.19f;

/** A loaded room's first part, set by "early": its first 80 ms play at early / 70 of their level
    (the default 70 leaves the room as recorded), ramping back to full over the next 80 ms. */
inline constexpr double roomEarlySeconds = 0.08;
inline constexpr float roomEarlyNeutral = 70.0f;

/** A loaded room's tone: "bass" as a low shelf at 200 Hz of -9 dB (bass -100) to +9 dB (+100). */
inline constexpr double roomBassShelfHz = 200.0;
inline float roomBassShelfDb (float bass) noexcept
{
    return std::clamp (bass, -100.0f, 100.0f) * 0.09f;
}

/** "highs" as a high shelf at 3.5 kHz: -18 dB at 0, flat at the default 55, +6 dB at 100. */
inline constexpr double roomHighsShelfHz = 3500.0;
inline float roomHighsShelfDb (float highs) noexcept
{
    const float h = std::clamp (highs, 0.0f, 100.0f);
    return h >= 55.0f ? 6.0f * (h - 55.0f) / 45.0f : -18.0f * (55.0f - h) / 55.0f;
}
} // namespace room::voicing
