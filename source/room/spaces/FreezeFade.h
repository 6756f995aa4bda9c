#pragma once

#include <algorithm>

namespace room
{
/** How far the tail is frozen: 0 plays, 1 holds. As it freezes, the input to the tail, the early
    reflections and the modulation fade out in a straight line over seconds, and back in as it
    thaws, so neither direction clicks; the tail's gains go to 1 and back at once. */
struct FreezeFade
{
    static constexpr double seconds = 0.02;

    void prepare (double sampleRate) noexcept { step = (float) (1.0 / (seconds * sampleRate)); }
    void jump (bool frozen) noexcept { amount = frozen ? 1.0f : 0.0f; }

    /** One sample on, towards frozen or thawed; the amount frozen. */
    float advance (bool frozen) noexcept
    {
        amount = frozen ? std::min (1.0f, amount + step) : std::max (0.0f, amount - step);
        return amount;
    }

    float amount = 0.0f, step = 1.0f;
};
} // namespace room
