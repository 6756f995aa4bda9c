/*
 * Sizes, silences and rewinds the two rings; prepare must come before any write or read, which
 * index the rings unchecked.
 */
#include "room/spaces/StereoDelay.h"

#include <algorithm>

namespace room
{
void StereoDelay::prepare (int length)
{
    ringLength = length;
    for (auto& ring : rings)
        ring.assign ((size_t) length, 0.0f);
    writeIndex = 0;
}

void StereoDelay::clear() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);
}

void StereoDelay::reset() noexcept
{
    clear();
    writeIndex = 0;
}

} // namespace room
