#include "room/files/convolver/PartitionPlan.h"

#include <algorithm>
#include <cmath>

namespace room
{
namespace
{
/** Where level i of partition size N ends for a response of length samples: 8N (where the next
    level starts), the next to last level at the response's end if it is no longer than
    longResponse, and the last at the response's end if it is. */
int levelEnd (int level, int size, int length) noexcept
{
    const bool longOne = length > PartitionPlan::longResponse;
    if (level == PartitionPlan::numLevels - 1)
        return longOne ? length : 0;
    if (level == PartitionPlan::numLevels - 2 && ! longOne)
        return length;
    return std::min (length, 8 * size);
}
} // namespace

PartitionPlan::PartitionPlan (double rate)
    : sampleRate (rate)
    , maxLength ((int) std::ceil (maxResponseSeconds * rate))
{
    // Level i starts at twice its partition size, where level i - 1 (four times smaller) ends.
    for (int i = 0; i < numLevels; ++i)
    {
        const int order = firstLevelOrder + 2 * i, size = 1 << order, start = 2 * size;
        const int end
            = std::max (levelEnd (i, size, std::min (maxLength, longResponse)), levelEnd (i, size, maxLength));
        if (end <= start)
            break;
        shapes.push_back ({ order, size, start, (end - start + size - 1) / size });
        ffts.push_back (std::make_unique<RealFft> (order + 1));
        quartered.push_back (order + 1 >= quarteredFromOrder ? std::make_unique<QuarteredFft> (*ffts.back()) : nullptr);
    }
}

int PartitionPlan::partitionsFor (int level, int length) const noexcept
{
    const auto& shape = shapes[(size_t) level];
    const int end = levelEnd (level, shape.size, std::min (length, maxLength));
    return std::clamp ((end - shape.start + shape.size - 1) / shape.size, 0, shape.capacity);
}
} // namespace room
