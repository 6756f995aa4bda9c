#include "support/Hosted.h"

#include <gtest/gtest.h>

// The reverb asleep as a host hears it, through the VST3 and the LV2: once its tail has died away
// it plays exact zeros in silence (a tail that never slept would still hold tiny numbers), and the
// next input wakes it in the block it arrives in.
namespace
{
class HostedSleep : public testing::TestWithParam<test::HostFormat>
{
};

int samplesOf (double seconds)
{
    return (int) (seconds * test::hostRate);
}
} // namespace

TEST_P (HostedSleep, ATailThatDiedPlaysExactZerosAndTheNextInputWakesIt)
{
    auto loaded = GetParam().load();
    auto& plugin = *loaded.instance;
    juce::String error;
    ASSERT_TRUE (hosting::setParameter (plugin, "Space", "Hall", error)) << error;
    ASSERT_TRUE (hosting::setParameter (plugin, "Mix", "100", error)) << error;
    plugin.prepareToPlay (test::hostRate, test::hostBlock);

    auto audio = test::silence (2, samplesOf (12.0));
    const auto burst = test::hostNoise (2, samplesOf (0.3));
    const int wakeAt = samplesOf (11.0) + 100; // inside a block, not at its start
    for (int ch = 0; ch < 2; ++ch)
    {
        audio.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
        audio.copyFrom (ch, wakeAt, burst, ch, 0, burst.getNumSamples());
    }
    hosting::processInBlocks (plugin, audio, test::hostBlock);

    EXPECT_GT (audio.getMagnitude (samplesOf (1.5), samplesOf (0.5)), 1.0e-4f) << "the tail rings after the burst";
    // Up to the block the input wakes it in: from there it plays on from its memories as they were,
    // which hold what had died away below -180 dBFS.
    const int wakingBlock = wakeAt / test::hostBlock * test::hostBlock;
    EXPECT_EQ (audio.getMagnitude (samplesOf (7.0), wakingBlock - samplesOf (7.0)), 0.0f) << "asleep: exact zeros";
    EXPECT_LT (audio.getMagnitude (wakingBlock, wakeAt - wakingBlock), 1.0e-9f);
    EXPECT_GT (audio.getMagnitude (wakeAt, samplesOf (0.1)), 1.0e-3f) << "woken by the next input";
}

INSTANTIATE_TEST_SUITE_P (EveryFormat, HostedSleep, testing::ValuesIn (test::hostFormats), test::RowName());
