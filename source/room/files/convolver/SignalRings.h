#pragma once

#include "room/files/Fft.h"

#include <cstdint>
#include <vector>

namespace room
{
struct PartitionPlan;

/** Per channel of the bus, what it has played into the convolver (history) and what the convolver
    has still to play (ringing): rings of powers of two, indexed by the time in samples masked. */
struct SignalRings final
{
    SignalRings() = default;

    /** Long enough for the plan's head and levels. Allocates. */
    SignalRings (const PartitionPlan& plan, int numChannels);

    /** Silence in both. */
    void clear() noexcept;

    /** Writes length samples of each channel's input from time now on. */
    void record (const float* const* input, int channels, int64_t now, int length) noexcept;

    /** What is due from time now on, into each channel's output, leaving silence in its place. */
    void takeDue (float* const* output, int channels, int64_t now, int length) noexcept;

    /** length samples of one channel's history from time first on. */
    void readHistory (int channel, int64_t first, int length, float* out) const noexcept;

    std::vector<AlignedFloats> history, ringing;
    int historyMask = 0, outputMask = 0;
};
} // namespace room
