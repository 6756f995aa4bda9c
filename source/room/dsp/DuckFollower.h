#pragma once

#include <cmath>

namespace room
{
/** The duck's level follower: one level for both channels, the larger magnitude, rising with a
    10 ms and falling with a 250 ms time constant, sample by sample, so no block size changes it;
    and the wet gain it asks for, 1 / (1 + 15 x duck x level). At Duck 100 % a full-scale input
    takes the reverb down by 24 dB (1 / 16), one at -20 dBFS by 8 dB (1 / 2.5). */
struct DuckFollower
{
    static constexpr double attackSeconds = 0.01, releaseSeconds = 0.25;
    static constexpr float depth = 15.0f;

    void prepare (double sampleRate) noexcept
    {
        // A one-pole smoother of time constant tau moves 1 - e^(-1 / (tau sr)) of the way each sample.
        attack = (float) (1.0 - std::exp (-1.0 / (attackSeconds * sampleRate)));
        release = (float) (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate)));
        reset();
    }

    void reset() noexcept { level = 0.0f; }

    /** One sample of input in; the wet gain for duck (0..1) out. */
    float next (float magnitude, float duck) noexcept
    {
        level += (magnitude > level ? attack : release) * (magnitude - level);
        return 1.0f / (1.0f + depth * duck * level);
    }

    float level = 0.0f;
    float attack = 1.0f, release = 1.0f;
};
} // namespace room
