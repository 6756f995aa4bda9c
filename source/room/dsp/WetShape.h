#pragma once

namespace room
{
/** What the reverb does to a path's wet signal before the mix, sample by sample: its width as mid
    and side (1 leaves it as it is, 0 is mono, 2 doubles the side) and a gain (the duck and Clear's
    fade). A null pointer leaves the wet signal as it is, to the bit. */
struct WetShape
{
    const float* width = nullptr;
    const float* gain = nullptr;

    /** The same shape from a sample on. */
    WetShape from (int offset) const noexcept
    {
        return { width != nullptr ? width + offset : nullptr, gain != nullptr ? gain + offset : nullptr };
    }

    bool leavesAsItIs() const noexcept { return width == nullptr && gain == nullptr; }

    /** Shapes sample n of a stereo wet signal in place; on a mono bus width has nothing to do. */
    void apply (int n, float& left, float& right, bool stereo) const noexcept
    {
        if (width != nullptr && stereo)
        {
            const float mid = 0.5f * (left + right);
            const float side = 0.5f * (left - right) * width[n];
            left = mid + side;
            right = mid - side;
        }
        if (gain != nullptr)
        {
            left *= gain[n];
            right *= gain[n];
        }
    }
};
} // namespace room
