// The loader and its hand-over to the audio thread, without a convolver around them.

#include "room/files/convolver/PartitionPlan.h"
#include "room/files/convolver/ResponseHandOver.h"
#include "room/files/convolver/ResponsePrep.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

using room::ResponseHandOver;

namespace
{
constexpr double sessionRate = 48000.0;

juce::AudioBuffer<float> roomOf (int seed)
{
    return test::decayingNoise ((int) (0.5 * sessionRate), seed);
}

/** A hand-over with a plan, as a prepared convolver holds it. */
struct HandOverFixture : testing::Test
{
    std::shared_ptr<const room::PartitionPlan> plan = std::make_shared<const room::PartitionPlan> (sessionRate);
    ResponseHandOver handOver;

    void SetUp() override { handOver.replacePlan (plan); }
};
} // namespace

TEST_F (HandOverFixture, OnlyTheNewestOfRapidLoadsIsPrepared)
{
    // Twenty loads follow each other with no wait between them, so each new one may overtake those
    // before it. The single wait below then covers the whole burst.
    for (int i = 0; i < 20; ++i)
        handOver.load (roomOf (i), sessionRate);
    handOver.waitUntilLoaded();

    const auto* taken = handOver.takePrepared();
    ASSERT_NE (taken, nullptr);
    // Preparing seed 19 directly gives the yardstick: equal heads mean the last load won. This
    // needs roomOf to give the same samples for the same seed.
    EXPECT_EQ (taken->heads, room::prepareResponse (*plan, roomOf (19), sessionRate)->heads);
    EXPECT_EQ (handOver.takePrepared(), nullptr) << "an older room left to play";
}

TEST_F (HandOverFixture, WithEverySlotHeldTheAudioSideGoesOnWithoutTheNewestUntilOneIsFree)
{
    // Each pass waits and takes before the next load, and retires nothing, so the audio side ends
    // up with maxLive rooms in hand.
    for (int i = 0; i < ResponseHandOver::maxLive; ++i)
    {
        handOver.load (roomOf (i), sessionRate);
        handOver.waitUntilLoaded();
        ASSERT_NE (handOver.takePrepared(), nullptr) << "room " << i;
    }
    handOver.load (roomOf (99), sessionRate);
    handOver.waitUntilLoaded();
    EXPECT_EQ (handOver.takePrepared(), nullptr);

    // The answer false means no response is still playing. The take below then succeeds without
    // another load, so room 99 was kept waiting and not dropped.
    handOver.retireUnused ([] (const room::PreparedResponse*) { return false; });
    EXPECT_NE (handOver.takePrepared(), nullptr);
}

TEST (ResponseHandOver, DestroyedWithALoadUnderWay)
{
    for (int i = 0; i < 5; ++i)
    {
        ResponseHandOver handOver;
        handOver.replacePlan (std::make_shared<const room::PartitionPlan> (sessionRate));
        // Ten seconds at 96 kHz is 960000 samples, and nothing waits for them: the hand-over is
        // destroyed at the end of the pass.
        handOver.load (test::decayingNoise ((int) (10.0 * 96000.0), 4), 96000.0);
    }
}
