#include "family/IoStage.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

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

using test::constant;
using test::noise;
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
    EXPECT_EQ (stage.inTap.samples.load(), startSamples + 384 + 1 + 512);
    EXPECT_EQ (stage.outTap.samples.load(), startSamples + 384 + 1 + 512);

    // Released: the product runs again and takes over within 8 ms.
    bypass = 0.0f;
    auto back = constant (2, 400, 0.5f);
    ASSERT_TRUE (frame (back));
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
