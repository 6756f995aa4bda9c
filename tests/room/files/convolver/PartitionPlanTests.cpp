// Where each level of partitions starts and ends, at the rates a host runs at.

#include "room/files/convolver/PartitionPlan.h"

#include <gtest/gtest.h>

using room::PartitionPlan;

namespace
{
class PartitionPlanAt : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (PartitionPlanAt, TilesTheLongestResponseFromTheHeadOn)
{
    // Each level starts at twice its partition size, so its work on a block fits in the time the
    // next block takes to fill, and where the level before it ends: no sample of the response is
    // played twice or left out.
    const PartitionPlan plan (GetParam());
    ASSERT_EQ (plan.shapes.size(), (size_t) PartitionPlan::numLevels);
    int end = PartitionPlan::headTaps;
    for (size_t i = 0; i < plan.shapes.size(); ++i)
    {
        const auto& shape = plan.shapes[i];
        EXPECT_EQ (shape.size, 64 << (2 * i)) << "level " << i;
        EXPECT_EQ (shape.start, 2 * shape.size) << "level " << i;
        EXPECT_EQ (shape.start, end) << "level " << i;
        EXPECT_EQ (plan.ffts[i]->size(), 2 * shape.size) << "level " << i;
        end = shape.start + shape.capacity * shape.size;
    }
    EXPECT_GE (end, plan.maxLength);
    EXPECT_LT (end - plan.shapes.back().size, plan.maxLength) << "a last partition past the longest response";
}

INSTANTIATE_TEST_SUITE_P (Rates, PartitionPlanAt, testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
    [] (const auto& row) { return std::to_string ((int) row.param) + "Hz"; });
