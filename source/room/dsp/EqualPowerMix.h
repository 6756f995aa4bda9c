#pragma once

#include <cmath>
#include <initializer_list>

namespace room
{
/** Dry and wet gains whose powers sum to one: a mix proportion m plays the wet signal at
    sin(m pi/2) and the dry at cos(m pi/2), so the level holds across the travel of "mix". */
struct MixGains
{
    float wet = 0, dry = 1;
};

inline MixGains equalPowerGains (float proportion) noexcept
{
    // Fully wet is no dry signal at all: the cosine of pi/2 in single precision is -4.4e-8, not 0.
    if (proportion >= 1.0f)
        return { 1.0f, 0.0f };
    constexpr float halfPi = 1.5707963267948966f;
    return { std::sin (proportion * halfPi), std::cos (proportion * halfPi) };
}

/** What a mix plays where the wet signal is exact zeros: each channel (right may be null) at the
    dry gain, to the bit as wet x 0 + dry x gain would be. */
inline void playDryShare (float* left, float* right, int numSamples, float dryGain) noexcept
{
    if (dryGain == 1.0f)
        return;
    for (auto* channel : { left, right })
        if (channel != nullptr)
            for (int i = 0; i < numSamples; ++i)
                channel[i] *= dryGain;
}

/** The gains for a proportion that holds still most of the time: recomputed only when it moves. */
class EqualPowerMix
{
public:
    void reset() noexcept { proportion = -1.0f; }

    const MixGains& at (float newProportion) noexcept
    {
        if (newProportion != proportion)
        {
            proportion = newProportion;
            gains = equalPowerGains (newProportion);
        }
        return gains;
    }

private:
    float proportion = -1.0f;
    MixGains gains;
};
} // namespace room
