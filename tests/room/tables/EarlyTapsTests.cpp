/*
 * Checks the table of early reflections that room::makeEarlyTaps builds for each space, and the
 * curve that turns the size control into a time factor. Tests parameterised over the space index
 * check what holds for every space: tap count, grouping by path, time order and equal energy per
 * output. Plain tests then pin values of particular spaces, clamping and repeatability. No state
 * is shared; each test builds its own taps.
 */
#include "room/tables/EarlyTaps.h"
#include "room/tables/Spec.h"

#include <gtest/gtest.h>

using room::Tap;

namespace
{
// The four-iterator std::equal also compares lengths, so a list that is a prefix of the other
// doesn't match. Floats are compared exactly, because the same space must give the same bits.
bool sameTaps (const std::vector<Tap>& a, const std::vector<Tap>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
        [] (const Tap& x, const Tap& y)
        { return x.time == y.time && x.gain == y.gain && x.path == y.path && x.order == y.order; });
}
} // namespace

class EarlyTapsOf : public testing::TestWithParam<int>
{
};

TEST_P (EarlyTapsOf, KeepsItsTapsPerPathInPathAndTimeOrder)
{
    const int space = GetParam();
    // Indexed by space, so a new space needs its own total here. With four paths, 96 means 24 taps
    // on each.
    const int expectedTotal[] { 160, 176, 160, 96 };
    const auto taps = room::makeEarlyTaps (space);
    ASSERT_EQ ((int) taps.size(), expectedTotal[space]);

    const int perPath = room::spec (space).tapsPerPath;
    for (size_t i = 0; i < taps.size(); ++i)
    {
        EXPECT_EQ (taps[i].path, (int) i / perPath);
        EXPECT_GE (taps[i].order, 1);
        EXPECT_LE (taps[i].time, room::spec (space).earlyWindowMs * 0.001f);
        // Time starts over with each path, so a path's first tap has no earlier one to compare
        // with.
        if (i % (size_t) perPath != 0)
        {
            EXPECT_LE (taps[i - 1].time, taps[i].time);
        }
    }
}

TEST_P (EarlyTapsOf, SendTheSameEnergyToEachOutput)
{
    double energy[2] {};
    // The lowest bit of the path selects the output: paths 0 and 2 sum into one, 1 and 3 into the
    // other.
    for (const auto& tap : room::makeEarlyTaps (GetParam()))
        energy[tap.path & 1] += (double) tap.gain * tap.gain;
    EXPECT_NEAR (energy[0], 0.55, 1e-5);
    EXPECT_NEAR (energy[1], 0.55, 1e-5);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, EarlyTapsOf, testing::Range (0, room::numSpaces),
    [] (const auto& row) { return std::string (room::spec (row.param).name); });

TEST (EarlyTaps, LowOrderImagesAreAlwaysKept)
{
    // A shoebox has 6 first-order and 18 second-order images. A plate keeps exactly those; the hall
    // loses a few second-order ones beyond its 130 ms window and fills up with later orders.
    const auto countLowOrder = [] (const std::vector<Tap>& taps, int path) {
        return std::count_if (
            taps.begin(), taps.end(), [path] (const Tap& t) { return t.path == path && t.order <= 2; });
    };

    const auto plate = room::makeEarlyTaps (3);
    const auto hall = room::makeEarlyTaps (2);
    for (int path = 0; path < 4; ++path)
    {
        EXPECT_EQ (countLowOrder (plate, path), 24);
        EXPECT_GE (countLowOrder (hall, path), 21);
        EXPECT_LE (countLowOrder (hall, path), 22);
    }
    EXPECT_TRUE (std::any_of (hall.begin(), hall.end(), [] (const Tap& t) { return t.order == 4; }));
}

TEST (EarlyTaps, FirstReflectionsArriveWhenTheGeometrySays)
{
    // Taps are sorted by path first, so front() is the earliest tap of path 0 only.
    const auto roomTaps = room::makeEarlyTaps (0);
    EXPECT_NEAR (roomTaps.front().time * 1000.0f, 11.05f, 0.01f);
    EXPECT_EQ (roomTaps.front().order, 1);
    EXPECT_NEAR (room::makeEarlyTaps (2).front().time * 1000.0f, 34.47f, 0.01f);
}

TEST (EarlyTaps, SpaceIndexesClampAndResultsRepeat)
{
    EXPECT_TRUE (sameTaps (room::makeEarlyTaps (room::roomFileSpace), room::makeEarlyTaps (3)));
    EXPECT_TRUE (sameTaps (room::makeEarlyTaps (9), room::makeEarlyTaps (3)));
    EXPECT_TRUE (sameTaps (room::makeEarlyTaps (-1), room::makeEarlyTaps (0)));
    EXPECT_TRUE (sameTaps (room::makeEarlyTaps (1), room::makeEarlyTaps (1)));
    EXPECT_STREQ (room::spec (room::roomFileSpace).name, "Plate");
    EXPECT_STREQ (room::spec (-3).name, "Room");
}

TEST (SizeFactor, MapsTheSizeControlOntoTime)
{
    EXPECT_FLOAT_EQ (room::sizeFactor (0.0f), 0.55f);
    // Halfway is the geometric mean of the ends, sqrt (0.55 * 1.9) = 1.02225, where a straight
    // line would give 1.225.
    EXPECT_NEAR (room::sizeFactor (50.0f), 1.02225244f, 1e-6f);
    EXPECT_NEAR (room::sizeFactor (100.0f), 1.9f, 1e-5f);
    EXPECT_NEAR (room::sizeFactor (250.0f), 1.9f, 1e-5f);
    EXPECT_FLOAT_EQ (room::sizeFactor (-5.0f), 0.55f);
}
