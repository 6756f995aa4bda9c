/*
 * Drives the input and output stage of an audio plug-in with known signals and checks gain,
 * bypass, metering and loudness weighting. StageFixture binds atomic parameters to a stage and
 * plays the product's part: processInput runs first, and only if it returns true is the block
 * negated and passed to processOutput. Changes made between prepare and the first block apply at
 * once, later ones ramp or fade, so tests of changes during play call startPlaying first. Meter
 * readings pile up in the taps until a reader exchanges them for zero.
 */
#include "family/IoStage.h"

#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <thread>

using family::IoStage;

namespace
{
/** A stage with parameters of its own, the way a processor binds its raw values. */
struct StageFixture : ::testing::Test
{
    // The stage is bound to the addresses of these, so they are declared ahead of it and outlive
    // it. The third binding is left null.
    std::atomic<float> inGainDb { 0.0f }, outGainDb { 0.0f }, bypass { 0.0f };
    IoStage stage;

    void SetUp() override { stage.bindParameters (&inGainDb, &outGainDb, nullptr, &bypass); }

    /** One frame with a product that marks what it processed by negating it. */
    bool frame (juce::AudioBuffer<float>& block)
    {
        // False means fully bypassed: the block already holds its final output, so processOutput
        // is skipped as well.
        if (! stage.processInput (block, 0))
            return false;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::negate (
                block.getWritePointer (ch), block.getReadPointer (ch), block.getNumSamples());
        stage.processOutput (block, 0);
        return true;
    }

    static constexpr int startSamples = 64;

    /** Prepared and playing: a change from here on is a change during play. */
    void startPlaying (double rate = 48000.0)
    {
        stage.prepare (rate, false);
        // The first block after prepare takes new values at once, so one silent block is spent
        // here; without it the next change would show no ramp.
        juce::AudioBuffer<float> silence (2, startSamples);
        silence.clear();
        frame (silence);
    }
};

juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);
    return b;
}

using test::noise;

juce::AudioBuffer<float> sine (double hz, double rate, int samples, double phase = 0.0, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (
                ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate + phase));
    return b;
}

struct Reading
{
    float peak[2];
    int samples;
    bool over;
};

// Each exchange reads and clears in one atomic step, so a second take reports only what came after
// the first.
Reading take (IoStage::MeterTap& tap)
{
    return { { tap.peak[0].exchange (0.0f), tap.peak[1].exchange (0.0f) }, tap.samples.exchange (0),
        tap.over.exchange (false) };
}
} // namespace

TEST_F (StageFixture, InputGainRampsOverTheNextBlockThenHolds)
{
    startPlaying();
    inGainDb = 6.0f;
    const int n = 480;
    const float target = std::pow (10.0f, 0.3f);

    auto block = constant (2, n, 1.0f);
    ASSERT_TRUE (stage.processInput (block, 0));
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_NEAR (block.getSample (1, n / 2), 1.0f + 0.5f * (target - 1.0f), 1e-5f);
    // The ramp moves by (target - 1) / n a sample and starts at the old gain, so sample 240 is
    // halfway and sample 479 is still one step short, about 1.993.
    EXPECT_NEAR (block.getSample (0, n - 1), 1.0f + (n - 1) * (target - 1.0f) / n, 1e-5f);
    stage.processOutput (block, 0);

    auto next = constant (2, n, 1.0f);
    ASSERT_TRUE (stage.processInput (next, 0));
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (next.getSample (0, i), target);
}

TEST_F (StageFixture, UnityIsBitExactAndMinusOneHundredIsSilence)
{
    stage.prepare (48000.0, false);
    const auto input = noise (2, 1000, 5);
    auto block = input, negated = input;
    frame (block);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::negate (negated.getWritePointer (ch), input.getReadPointer (ch), 1000);
    EXPECT_TRUE (test::sameSamples (block, negated));

    // -100 dB taken literally is a gain of 0.00001; the test asks for exact zero, so the bottom of
    // the range means off.
    outGainDb = -100.0f;
    inGainDb = -120.0f;
    stage.prepare (48000.0, false); // gains in place at once, no ramp
    block = input;
    frame (block);
    EXPECT_EQ (block.getMagnitude (0, 1000), 0.0f);
}

TEST_F (StageFixture, BypassCrossfadesInEightMillisecondsThenPlaysTheInputUntouched)
{
    startPlaying();
    bypass = 1.0f;

    // 8 ms at 48 kHz: the fade needs 384 steps (one more where float rounding leaves it a hair short).
    auto fading = noise (2, 384, 1);
    ASSERT_TRUE (frame (fading));
    EXPECT_NEAR (stage.bypassMix, 1.0f, 1e-5f);
    auto last = noise (2, 1, 2);
    frame (last);
    EXPECT_EQ (stage.bypassMix, 1.0f);

    const auto input = noise (2, 512, 3);
    auto dry = input;
    EXPECT_FALSE (frame (dry)) << "the product must not run once the bypass is engaged";
    EXPECT_TRUE (test::sameSamples (dry, input));
    // Metering goes on through the bypass: both taps count every block, 64 + 384 + 1 + 512 = 961
    // samples.
    EXPECT_EQ (take (stage.inTap).samples, startSamples + 384 + 1 + 512);
    EXPECT_EQ (take (stage.outTap).samples, startSamples + 384 + 1 + 512);

    // Released: the product runs again and takes over within 8 ms.
    bypass = 0.0f;
    auto back = constant (2, 400, 0.5f);
    ASSERT_TRUE (frame (back));
    // Dry is 0.5 and the product gives -0.5, a distance of 1. The mix moves one step of 1/384
    // before the first sample is written, which gives 0.5 - 0.0026 = 0.4974.
    EXPECT_NEAR (back.getSample (0, 0), 0.5f - 2.0f * 0.5f / 384.0f, 1e-4f);
    EXPECT_FLOAT_EQ (back.getSample (0, 399), -0.5f);
    EXPECT_EQ (stage.bypassMix, 0.0f);
}

TEST_F (StageFixture, PreparedWhileBypassedTheFirstBlockIsDry)
{
    bypass = 1.0f;
    inGainDb = 12.0f;
    stage.prepare (96000.0, false);

    const auto input = noise (1, 64, 5);
    auto block = input;
    EXPECT_FALSE (frame (block));
    EXPECT_TRUE (test::sameSamples (block, input));
}

TEST_F (StageFixture, ValuesThatArriveWithTheFirstBlockHoldFromItsFirstSample)
{
    // An LV2 host sends its values with the first block, after preparing.
    stage.prepare (48000.0, false);
    inGainDb = 6.0f;
    outGainDb = -12.0f;
    const auto input = noise (2, 256, 5);
    auto block = input;
    ASSERT_TRUE (frame (block));
    // The gains add in dB: 6 - 12 = -6, a factor of about 0.501. A ramp would miss it in the first
    // samples.
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (block.getSample (0, i), -gain * input.getSample (0, i), 1e-6f) << i;

    stage.prepare (48000.0, false);
    bypass = 1.0f;
    block = input;
    EXPECT_FALSE (frame (block));
    EXPECT_TRUE (test::sameSamples (block, input));
}

// ITU-R BS.1770-4, tables 1 and 2 (48 kHz).
constexpr double publishedShelf[] { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
    0.73248077421585 };
// Coefficients are in the order b0, b1, b2, a1, a2 with a0 taken as 1, as magnitudeDb reads them.
constexpr double publishedHighPass[] { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

// Evaluates the filter's transfer function on the unit circle; z here is one sample of delay. The
// published high-pass has no gain at 0 Hz, where the logarithm would run to minus infinity.
double magnitudeDb (const double* c, double hz, double rate)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    return 20.0 * std::log10 (std::abs ((c[0] + c[1] * z + c[2] * z * z) / (1.0 + c[3] * z + c[4] * z * z)));
}

// The filters are designed inside power for the rate it is given, so a short silent block is
// enough to make them.
IoStage::Weigher preparedAt48k()
{
    IoStage::Weigher weigher;
    auto silence = test::silence (2, 16);
    weigher.power (silence, 48000.0);
    return weigher;
}

TEST_F (StageFixture, BadSamplesReachTheProductAsSilenceAndLightTheInputsOver)
{
    // A broken plug-in upstream: NaN, infinities, absurd levels. The product and the meters see
    // silence in their place; the over lamp says something arrived; the loudest honest levels
    // pass untouched.
    startPlaying();
    auto block = constant (2, 8, 0.25f);
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1.0e30f, -1000.5f };
    for (int i = 0; i < 5; ++i)
        block.setSample (i % 2, i, bad[i]);
    stage.inTap.over = false;

    EXPECT_TRUE (frame (block));
    // The product's negation turns zero into -0.0, which still compares equal to 0.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (block.getSample (i % 2, i), 0.0f) << "sample " << i;
    EXPECT_EQ (block.getSample (0, 6), -0.25f); // the product's mark
    EXPECT_TRUE (stage.inTap.over.load());
    // One NaN or infinity added to a running sum would spoil it until the next reading cleared it.
    EXPECT_TRUE (std::isfinite (stage.outTap.sumSquares[0].load()));

    auto loudest = constant (2, 8, IoStage::inputHeadroom);
    EXPECT_TRUE (frame (loudest));
    EXPECT_EQ (loudest.getSample (1, 7), -IoStage::inputHeadroom);
}

TEST_F (StageFixture, BypassedABadSampleGoesOutAsTheHostSentItAndTheMeterStaysFinite)
{
    // Set before the start, so the silent first block already engages the bypass without a fade.
    bypass = 1.0f;
    startPlaying();
    auto block = constant (2, 8, 0.25f);
    block.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (frame (block));
    EXPECT_TRUE (std::isnan (block.getSample (0, 3)));
    EXPECT_TRUE (std::isfinite (stage.outTap.sumSquares[0].load()));
    EXPECT_TRUE (std::isfinite (stage.outTap.peak[0].load()));
    EXPECT_TRUE (stage.outTap.over.load());
}

TEST (Weigher, HighPassIsThePublishedOneAt48k)
{
    // Given there unnormalised, 1 -2 1, so b is compared as ratios.
    const auto weigher = preparedAt48k();
    EXPECT_NEAR (weigher.highPass.a1, publishedHighPass[3], 1e-6);
    EXPECT_NEAR (weigher.highPass.a2, publishedHighPass[4], 1e-6);
    EXPECT_NEAR (weigher.highPass.b1 / weigher.highPass.b0, -2.0, 1e-12);
    EXPECT_NEAR (weigher.highPass.b2 / weigher.highPass.b0, 1.0, 1e-12);
}

struct ShelfPoint
{
    double hz, toleranceDb;
};

// GoogleTest finds this by argument type and uses it in its messages; otherwise it would print the
// struct's bytes.
void PrintTo (const ShelfPoint& point, std::ostream* out)
{
    *out << point.hz << " Hz within " << point.toleranceDb << " dB";
}

class WeigherShelf : public testing::TestWithParam<ShelfPoint>
{
};

TEST_P (WeigherShelf, FollowsThePublishedOneAt48k)
{
    // The shelf is the cookbook design at the published corner, Q and gain: it agrees below 300 Hz and
    // above 5 kHz, and bulges up to 0.45 dB lower around 1.3 kHz. Gain match compares two powers
    // through the same weighting, so that shape difference cancels.
    const auto weigher = preparedAt48k();
    const auto& f = weigher.shelf;
    const double designed[] { f.b0, f.b1, f.b2, f.a1, f.a2 };
    const auto [hz, toleranceDb] = GetParam();
    EXPECT_NEAR (magnitudeDb (designed, hz, 48000.0), magnitudeDb (publishedShelf, hz, 48000.0), toleranceDb);
}

// The tolerance is widest, 0.46 dB, at 1300 Hz, where the shapes differ most. The names cast the
// frequency to int because a test name may not contain a decimal point.
INSTANTIATE_TEST_SUITE_P (Frequencies, WeigherShelf,
    testing::Values (ShelfPoint { 20, 0.01 }, ShelfPoint { 100, 0.01 }, ShelfPoint { 300, 0.01 },
        ShelfPoint { 1000, 0.3 }, ShelfPoint { 1300, 0.46 }, ShelfPoint { 3000, 0.2 }, ShelfPoint { 5000, 0.02 },
        ShelfPoint { 15000, 0.01 }),
    [] (const auto& row) { return std::to_string ((int) row.param.hz) + "Hz"; });

/** A full-scale sine's power through the weighting, in dB, once the filters have settled. */
double weightedPowerDb (IoStage::Weigher& weigher, double hz)
{
    // The filters keep their state between calls, so one second of sine lets the start-up
    // transient die away before the second call measures. At 48000 samples a whole number of hertz
    // completes whole cycles, which keeps the mean square at 1/2.
    weigher.power (sine (hz, 48000.0, 48000), 48000.0); // settle the filters
    return 10.0 * std::log10 (weigher.power (sine (hz, 48000.0, 48000, 0.3), 48000.0));
}

class WeigherPower : public testing::TestWithParam<double>
{
};

TEST_P (WeigherPower, OfASineFollowsTheWeighting)
{
    // A full-scale sine has power 1/2 before weighting.
    const double hz = GetParam();
    IoStage::Weigher weigher;
    const double measuredDb = weightedPowerDb (weigher, hz);

    const auto& s1 = weigher.shelf;
    const auto& s2 = weigher.highPass;
    const double shelf[] { s1.b0, s1.b1, s1.b2, s1.a1, s1.a2 };
    const double highPass[] { s2.b0, s2.b1, s2.b2, s2.a1, s2.a2 };
    // The two filters run in series, so their gains add in dB to the sine's -3.01. Both channels
    // carry the same sine and the expected power is still 1/2, so channels are not summed.
    const double expectedDb
        = 10.0 * std::log10 (0.5) + magnitudeDb (shelf, hz, 48000.0) + magnitudeDb (highPass, hz, 48000.0);
    EXPECT_NEAR (measuredDb, expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Frequencies, WeigherPower, testing::Values (100.0, 997.0, 10000.0),
    [] (const auto& row) { return std::to_string ((int) row.param) + "Hz"; });

TEST (Weigher, ReadsAFullScaleSineAt997HzAsTheStandardDoes)
{
    // The standard reads -3.01 LKFS (-0.691 + 10 log10 power); the shelf's bulge keeps ours within 0.3 dB of it.
    IoStage::Weigher weigher;
    // The weighting lifts 997 Hz by about 0.69 dB, which the -0.691 offset cancels, leaving the
    // sine's own 10 log10 (1/2) = -3.01.
    EXPECT_NEAR (-0.691 + weightedPowerDb (weigher, 997.0), -3.01, 0.3);
}

TEST (Weigher, RemakesItsFiltersOnlyWhenTheRateChanges)
{
    IoStage::Weigher weigher;
    const auto block = noise (2, 64, 5);
    weigher.power (block, 48000.0);
    const double designedAt48k = weigher.shelf.b0;

    weigher.shelf.b0 = 123.0; // a marker the next call at the same rate must leave alone
    weigher.power (block, 48000.0);
    EXPECT_EQ (weigher.shelf.b0, 123.0);

    weigher.power (block, 44100.0);
    EXPECT_NE (weigher.shelf.b0, 123.0);
    // The check before shows the marker was overwritten, this one that the new design is not the
    // 48 kHz one again.
    EXPECT_NE (weigher.shelf.b0, designedAt48k);
}

namespace
{
// Each inner list is one mono block, fed in order to the same stage. Both vectors must have the
// same length, since the flags are indexed by block.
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
    // One stage serves the whole row, so a run of full-scale samples can carry on into the next
    // block. take clears the lamp, not the run.
    IoStage stage;
    for (size_t b = 0; b < c.blocks.size(); ++b)
    {
        const auto& values = c.blocks[b];
        juce::AudioBuffer<float> block (1, (int) values.size());
        std::copy (values.begin(), values.end(), block.getWritePointer (0));
        stage.feedMeter (stage.outTap, block);
        EXPECT_EQ (take (stage.outTap).over, c.overAfterEachBlock[b]) << "block " << b;
    }
}

// A single sample above 1.0 counts, while 1.0 itself needs three in a row. ThreeJustUnder shows
// that 0.9995 is near enough and that the sign does not matter. In the split case, two samples
// ending one block and one starting the next make three.
INSTANTIATE_TEST_SUITE_P (MeterTap, OverRule,
    testing::Values (OverCase { "OneSampleOver", { { 0.2f, 1.01f, 0.2f } }, { true } },
        OverCase { "TwoAtFullScale", { { 1.0f, 1.0f, 0.5f } }, { false } },
        OverCase { "ThreeAtFullScale", { { 1.0f, 1.0f, 1.0f } }, { true } },
        OverCase { "ThreeJustUnder", { { -0.9995f, 0.9995f, -0.9995f } }, { true } },
        OverCase { "RunBroken", { { 1.0f, 1.0f, 0.5f, 1.0f, 1.0f } }, { false } },
        OverCase { "FlatTopSplitAcrossBlocks", { { 0.1f, 1.0f, 1.0f }, { 1.0f, 0.1f } }, { false, true } }),
    test::RowName());

TEST (MeterTap, TruePeakFindsThePeakBetweenSamples)
{
    // A full-scale sine at a quarter of the rate, 45 degrees off: every sample sits at +-0.707.
    const auto quarterRate = sine (12000.0, 48000.0, 256, juce::MathConstants<double>::pi / 4.0);

    IoStage samplePeak;
    samplePeak.feedMeter (samplePeak.inTap, quarterRate);
    EXPECT_NEAR (take (samplePeak.inTap).peak[0], 0.7071f, 1e-3f);

    IoStage truePeak;
    truePeak.truePeakOn = true;
    truePeak.feedMeter (truePeak.inTap, quarterRate);
    EXPECT_NEAR (take (truePeak.inTap).peak[1], 1.0f, 0.02f);

    // A constant interpolates to itself once the history is full.
    truePeak.feedMeter (truePeak.inTap, constant (2, 64, 0.5f));
    // This reading still mixes the sine's last samples into the interpolation, so it is thrown
    // away.
    take (truePeak.inTap);
    truePeak.feedMeter (truePeak.inTap, constant (2, 64, 0.5f));
    EXPECT_NEAR (take (truePeak.inTap).peak[0], 0.5f, 1e-5f);
}

TEST (MeterTap, MonoTouchesOnlyTheFirstChannel)
{
    IoStage stage;
    stage.feedMeter (stage.inTap, constant (1, 10, 0.25f));
    EXPECT_EQ (stage.inTap.channels.load(), 1);
    EXPECT_FLOAT_EQ (stage.inTap.peak[0].load(), 0.25f);
    EXPECT_FLOAT_EQ (stage.inTap.sumSquares[0].load(), 10 * 0.0625f);
    EXPECT_EQ (stage.inTap.peak[1].load(), 0.0f);
    EXPECT_EQ (stage.inTap.sumSquares[1].load(), 0.0f);
}

TEST (MeterTap, AReaderOnAnotherThreadLosesNothingAndCountsNothingTwice)
{
    IoStage stage;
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
                // Each exchange leaves zero behind, so the reader keeps the maximum and the totals
                // itself.
                peakSeen = std::max (peakSeen, stage.outTap.peak[0].exchange (0.0f));
                squaresSeen += stage.outTap.sumSquares[1].exchange (0.0f);
                samplesSeen += stage.outTap.samples.exchange (0);
            };
            while (! done.load())
                drain();
            // A last block may land between the final drain and the check of done, so one more
            // pass collects it.
            drain();
        });

    juce::AudioBuffer<float> block (2, blockSize);
    for (int k = 1; k <= blocks; ++k)
    {
        block.clear();
        block.setSample (0, k % blockSize, (float) k / blocks);
        // Adds 16 * 1/4 = 4 to the sum for each block, so 20000 blocks should total 80000.
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, blockSize);
        stage.feedMeter (stage.outTap, block);
    }
    done = true;
    // The totals are plain variables written by the reader, so they may be read only after join.
    reader.join();

    EXPECT_EQ (samplesSeen, (long) blocks * blockSize);
    EXPECT_EQ (peakSeen, 1.0f);
    EXPECT_NEAR (squaresSeen, 0.25 * blocks * blockSize, 1e-6 * blocks * blockSize);
}
