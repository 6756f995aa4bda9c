#include "room/files/convolver/PartitionPlan.h"

#include <algorithm>
#include <cmath>

namespace room
{
PartitionPlan::PartitionPlan (double rate)
    : sampleRate (rate)
    , maxLength ((int) std::ceil (maxResponseSeconds * rate))
{
    // Level i starts at twice its partition size, where level i - 1 (four times smaller) ends.
    for (int i = 0; i < numLevels; ++i)
    {
        const int order = firstLevelOrder + 2 * i, size = 1 << order, start = 2 * size;
        if (start >= maxLength)
            break;
        const int end = i == numLevels - 1 ? maxLength : std::min (maxLength, 8 * size);
        shapes.push_back ({ order, size, start, (end - start + size - 1) / size });
        ffts.push_back (std::make_unique<RealFft> (order + 1));
    }
}
} // namespace room
