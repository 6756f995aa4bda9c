/*
 * Sizes and silences two channel rings that share one write index, and reads between their samples
 * by linear interpolation; prepare comes first, since it gives the rings their length.
 */
#include "room/StereoDelay.h"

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

float StereoDelay::read (int channel, float delaySamples) const noexcept
{
    const auto& ring = rings[(size_t) channel];
    // With a ring of 8, writeIndex 1 and a delay of 2.5, pos is -1.5 and wraps to 6.5: half of
    // slot 6 plus half of slot 7.
    float pos = (float) writeIndex - delaySamples;
    if (pos < 0.0f)
        pos += (float) ringLength;
    int i0 = (int) pos;
    const float f = pos - (float) i0;
    if (i0 >= ringLength) // a position a hair below zero can round up to the length itself
        i0 -= ringLength;
    const int i1 = i0 + 1 >= ringLength ? 0 : i0 + 1;
    return (1.0f - f) * ring[(size_t) i0] + f * ring[(size_t) i1];
}
} // namespace room
