#pragma once

#include "room/files/Fft.h"
#include "room/files/RoomFile.h"
#include "room/files/convolver/QuarteredFft.h"

#include <memory>
#include <vector>

namespace room
{
/** How a response is cut for one processing rate: a direct-form head, then levels of uniform
    partitions whose sizes grow four-fold (64, 256, 1024, 4096, 16384 samples). A level of partition
    size N starts 2N samples into the response, where the level four times smaller ends, so the work
    on a block of N inputs can take the N samples during which the next block fills. A response of
    up to longResponse samples plays its tail in the 4096-sample partitions and none in the largest,
    whose transforms would cost more than the multiply-adds they save; a longer one plays 24576
    samples in the 4096-sample partitions and the rest in the largest, which reads its spectra a
    quarter as often. */
struct PartitionPlan final
{
    /** The longest room, and 50 ms to spare for the rounding of its resampling. */
    static constexpr double maxResponseSeconds = roomMaximumSeconds + 0.05;
    static constexpr int headTaps = 128; // direct form: the first level starts at twice its size
    static constexpr int firstLevelOrder = 6; // 64-sample partitions
    static constexpr int numLevels = 5; // 64 … 16384
    static constexpr int largestPartition = 1 << (firstLevelOrder + 2 * (numLevels - 1));
    static constexpr int longResponse = 1 << 17; // samples: 2.7 s at 48 kHz
    static constexpr int quarteredFromOrder = 15; // transforms from 32768 run in pieces

    struct Shape
    {
        int order, size, start, capacity; // samples; capacity in partitions
    };

    /** Plans the transforms: allocates, off the audio thread. */
    explicit PartitionPlan (double rate);

    /** The largest partition, which sets how far back the levels read and how far ahead they ring. */
    int largestSize() const noexcept { return shapes.empty() ? 1 << firstLevelOrder : shapes.back().size; }

    /** How many of a level's partitions a response of length samples plays. */
    int partitionsFor (int level, int length) const noexcept;

    double sampleRate = 0;
    int maxLength = 0; // the longest response played, in samples
    std::vector<Shape> shapes;
    std::vector<std::unique_ptr<RealFft>> ffts; // twice each partition size
    std::vector<std::unique_ptr<QuarteredFft>> quartered; // the same in pieces, where large; else null
};
} // namespace room
