/*
 * Blocks go into a tap through feed, and the tests read back the peaks, sums of squares, sample
 * counts and over flag it has gathered. Most readings swap a field for its empty value, so each
 * covers just what arrived since the one before. That swap is also what lets a second thread drain
 * the fields while feed is still adding to them.
 */
#include "family/MeterTap.h"

#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <thread>

using family::MeterTap;

namespace
{
struct Reading
{
    float peak[2];
    int samples;
    bool over;
};

// Each field is swapped on its own, so a reading taken during a feed could mix two blocks; the
// tests that call this feed and read on one thread.
Reading take (MeterTap& tap)
{
    return { { tap.peak[0].exchange (0.0f), tap.peak[1].exchange (0.0f) }, tap.samples.exchange (0),
        tap.over.exchange (false) };
}

struct OverCase : test::Row
{
    std::vector<std::vector<float>> blocks;
    std::vector<bool> overAfterEachBlock;
};

class OverRule : public testing::TestWithParam<OverCase>
{
};
} // namespace

TEST_P (OverRule, CatchesOversAndFlatTopsAcrossBlocks)
{
    const auto& c = GetParam();
    MeterTap tap;
    for (size_t b = 0; b < c.blocks.size(); ++b)
    {
        const auto& values = c.blocks[b];
        juce::AudioBuffer<float> block (1, (int) values.size());
        std::copy (values.begin(), values.end(), block.getWritePointer (0));
        tap.feed (block, false);
        // The flag is cleared here after every block while the tap lives on. In
        // FlatTopSplitAcrossBlocks the two full-scale samples ending block 0 and the one starting
        // block 1 make three, so the run length has to outlast the reading.
        EXPECT_EQ (take (tap).over, c.overAfterEachBlock[b]) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (MeterTap, OverRule,
    testing::Values (OverCase { "OneSampleOver", { { 0.2f, 1.01f, 0.2f } }, { true } },
        OverCase { "TwoAtFullScale", { { 1.0f, 1.0f, 0.5f } }, { false } },
        OverCase { "ThreeAtFullScale", { { 1.0f, 1.0f, 1.0f } }, { true } },
        OverCase { "ThreeJustUnder", { { -0.9995f, 0.9995f, -0.9995f } }, { true } },
        OverCase { "RunBroken", { { 1.0f, 1.0f, 0.5f, 1.0f, 1.0f } }, { false } },
        OverCase { "FlatTopSplitAcrossBlocks", { { 0.1f, 1.0f, 1.0f }, { 1.0f, 0.1f } }, { false, true } }),
    test::RowName());

TEST (MeterTap, TruePeaksFindThePeakBetweenSamplesWhereSamplePeaksCannot)
{
    // A full-scale sine at a quarter of the rate, 45 degrees off: every sample sits at +-0.707.
    const auto quarterRate = test::sine (12000.0, 48000.0, 256, juce::MathConstants<double>::pi / 4.0);

    MeterTap samplePeaks, truePeaks;
    samplePeaks.feed (quarterRate, false);
    EXPECT_NEAR (take (samplePeaks).peak[0], 0.7071f, 1e-3f);
    truePeaks.feed (quarterRate, true);
    EXPECT_NEAR (take (truePeaks).peak[1], 1.0f, 0.02f);
}

TEST (MeterTap, MonoTouchesOnlyTheFirstChannel)
{
    MeterTap tap;
    tap.feed (test::constant (1, 10, 0.25f), false);
    EXPECT_EQ (tap.channels.load(), 1);
    EXPECT_FLOAT_EQ (tap.peak[0].load(), 0.25f);
    // Ten samples of 0.25 square to 0.0625 each, 0.625 in all: a sum, not a mean.
    EXPECT_FLOAT_EQ (tap.sumSquares[0].load(), 10 * 0.0625f);
    EXPECT_EQ (tap.peak[1].load(), 0.0f);
    EXPECT_EQ (tap.sumSquares[1].load(), 0.0f);
}

TEST (MeterTap, AReaderOnAnotherThreadLosesNothingAndCountsNothingTwice)
{
    MeterTap tap;
    constexpr int blocks = 20000, blockSize = 16;

    // Block k peaks at k / blocks on channel 0, so the loudest is the last; every sample squares to 1/4 on channel 1.
    std::atomic<bool> done { false };
    float peakSeen = 0.0f;
    long samplesSeen = 0;
    double squaresSeen = 0.0;

    std::thread reader (
        [&]
        {
            const auto drain = [&]
            {
                peakSeen = std::max (peakSeen, tap.peak[0].exchange (0.0f));
                squaresSeen += tap.sumSquares[1].exchange (0.0f);
                samplesSeen += tap.samples.exchange (0);
            };
            while (! done.load())
                drain();
            // A block fed between the last drain and done being set would be missed without this;
            // once done is seen, no feed is left to come.
            drain();
        });

    juce::AudioBuffer<float> block (2, blockSize);
    for (int k = 1; k <= blocks; ++k)
    {
        block.clear();
        block.setSample (0, k % blockSize, (float) k / blocks);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, blockSize);
        tap.feed (block, false);
    }
    done = true;
    // The three totals are plain variables, so they may be read only after the join.
    reader.join();

    EXPECT_EQ (samplesSeen, (long) blocks * blockSize);
    EXPECT_EQ (peakSeen, 1.0f);
    EXPECT_NEAR (squaresSeen, 0.25 * blocks * blockSize, 1e-6 * blocks * blockSize);
}
