#pragma once

#include <algorithm>
#include <cmath>

namespace room
{
/** The raw parameter values one block plays with, read once per block. */
struct Controls
{
    float space = 0, size = 50, decay = 1.6f, predelay = 8, early = 70, bass = 0, highs = 55, mod = 30, mix = 25;
    float sendEq = 0, sendEqPost = 0;

    /** 0..1 shares of the percentage controls. */
    float mixProportion() const noexcept { return mix < 0.0f ? 0.0f : std::min (mix, 100.0f) * 0.01f; }
    float modAmount() const noexcept { return mod < 0.0f ? 0.0f : std::min (mod, 100.0f) * 0.01f; }
    float predelayMs() const noexcept { return std::clamp (predelay, 0.0f, 250.0f); }
    bool eqPost() const noexcept { return sendEqPost > 0.5f; }

    /** The send EQ choice: 1 low cut, 2 high cut, 3 both, 4 both and the 800 Hz dip. */
    struct EqStages
    {
        bool lowCut, highCut, dip;
    };
    EqStages eqStages() const noexcept
    {
        const auto q = (int) std::lround (sendEq);
        return { q == 1 || q >= 3, q >= 2, q >= 4 };
    }
};
} // namespace room
