#pragma once

#include <algorithm>

namespace room
{
/** Calls run (ring offset, span offset, count) for the at most two stretches, each contiguous in
    the ring, that count samples from ring offset at on take in a ring of ringLength samples
    (at below ringLength, count at most ringLength): a copy into or out of a ring as one or two
    block copies rather than a wrap tested sample by sample. */
template<typename Run> void inRingStretches (int at, int count, int ringLength, Run&& run) noexcept
{
    const int head = std::min (count, ringLength - at);
    run (at, 0, head);
    if (head < count)
        run (0, head, count - head);
}
} // namespace room
