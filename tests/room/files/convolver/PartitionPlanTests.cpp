// Where each level of partitions starts and ends, at the rates a host runs at, for responses
// short and long.

#include "room/files/convolver/PartitionPlan.h"

#include <gtest/gtest.h>

using room::PartitionPlan;

namespace
{
class PartitionPlanAt : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (PartitionPlanAt, TilesEveryResponseFromTheHeadOn)
{
    // Each level starts at twice its partition size, so its work on a block fits in the time the
    // next block takes to fill, and where the level before it ends: no sample of the response is
    // played twice or left out, whatever its length.
    const PartitionPlan plan (GetParam());
    for (size_t i = 0; i < plan.shapes.size(); ++i)
    {
        const auto& shape = plan.shapes[i];
        EXPECT_EQ (shape.size, 64 << (2 * i)) << "level " << i;
        EXPECT_EQ (shape.start, 2 * shape.size) << "level " << i;
        EXPECT_EQ (plan.ffts[i]->size(), 2 * shape.size) << "level " << i;
        EXPECT_EQ (plan.quartered[i] != nullptr, 2 * shape.size >= 32768) << "level " << i;
    }
    for (int length : { 100, 129, 5000, 32768, PartitionPlan::longResponse, PartitionPlan::longResponse + 1, 400000,
             plan.maxLength, plan.maxLength + 5000 })
    {
        int end = PartitionPlan::headTaps;
        int lastSize = 0;
        for (size_t i = 0; i < plan.shapes.size(); ++i)
        {
            const int count = plan.partitionsFor ((int) i, length);
            if (count == 0)
                continue;
            const auto& shape = plan.shapes[i];
            EXPECT_EQ (shape.start, end) << "length " << length << ", level " << i;
            EXPECT_LE (count, shape.capacity) << "length " << length << ", level " << i;
            end = shape.start + count * shape.size;
            lastSize = shape.size;
        }
        const int played = std::min (length, plan.maxLength);
        EXPECT_GE (end, played) << "length " << length;
        if (lastSize > 0)
        {
            EXPECT_LT (end - lastSize, played) << "length " << length << ": a last partition past the response";
        }
        if (plan.shapes.size() == (size_t) PartitionPlan::numLevels)
        {
            EXPECT_EQ (
                plan.partitionsFor (PartitionPlan::numLevels - 1, length) > 0, played > PartitionPlan::longResponse)
                << "length " << length << ": the largest partitions play long responses only";
        }
    }
}

TEST (PartitionPlan, TheLargestPartitionsExistWhereTheLongestRoomIsLong)
{
    EXPECT_EQ (PartitionPlan (8000.0).shapes.size(), (size_t) PartitionPlan::numLevels - 1);
    EXPECT_EQ (PartitionPlan (44100.0).shapes.size(), (size_t) PartitionPlan::numLevels);
}

INSTANTIATE_TEST_SUITE_P (Rates, PartitionPlanAt, testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 192000.0),
    [] (const auto& row) { return std::to_string ((int) row.param) + "Hz"; });
