#include "PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

void setPlain (RoomAudioProcessor& p, const char* id, float value)
{
    auto& param = *p.parameters.getParameter (id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

/** Plays a processor in room-file mode, fully wet, with no drift and flat tone. */
struct RoomPlayback : ::testing::Test
{
    RoomAudioProcessor processor;
    juce::MidiBuffer midi;

    void SetUp() override
    {
        setPlain (processor, "space", 4);
        setPlain (processor, "mix", 100);
        setPlain (processor, "mod", 0);
        setPlain (processor, "predelay", 10);
        processor.prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> play (juce::AudioBuffer<float> audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start,
                                           std::min (blockSize, audio.getNumSamples() - start));
            processor.processBlock (view, midi);
        }
        return audio;
    }

    juce::AudioBuffer<float> silence (int samples)
    {
        juce::AudioBuffer<float> audio (2, samples);
        audio.clear();
        return audio;
    }

    /** The convolution builds a new room in the background and swaps it in from a block: give it
        time, while blocks keep coming as a host sends them. */
    void letTheRoomArrive()
    {
        for (int i = 0; i < 100; ++i)
        {
            play (silence (blockSize));
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
};

std::vector<float> impulseRoom()
{
    std::vector<float> room (64, 0.0f);
    room[0] = 1.0f;
    return room;
}
} // namespace

TEST_F (RoomPlayback, WithoutDriftTheRoomSitsExactlyOnePredelayLate)
{
    processor.setRoom (impulseRoom(), rate, "click");
    letTheRoomArrive();

    auto click = silence (4800);
    click.setSample (0, 100, 1.0f);
    click.setSample (1, 100, 1.0f);
    const auto out = play (click);

    // 10 ms later exactly. Size 50 stretches the room by 1.022, which smears the click into the
    // next sample by 2 %; nothing arrives early and nothing rings on.
    const int expected = 100 + 480;
    const float peak = std::abs (out.getSample (0, expected));
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (out.getMagnitude (0, 0, expected), 1e-6f);
    EXPECT_LT (std::abs (out.getSample (0, expected + 1)), 0.03f * peak);
    EXPECT_LT (out.getMagnitude (0, expected + 2, out.getNumSamples() - expected - 2), 1e-5f);
}

TEST_F (RoomPlayback, ARoomLoadedWhilePlayingFadesInWithoutADryEcho)
{
    juce::Random random (5);
    juce::AudioBuffer<float> noise (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);

    play (silence (4800));
    std::vector<float> room (9600);
    for (size_t i = 0; i < room.size(); ++i)
        room[i] = std::exp (-(float) i / 2000.0f) * (random.nextFloat() - 0.5f);
    processor.setRoom (room, rate, "noise room");

    // Blocks keep coming while the convolution prepares the room in the background.
    juce::AudioBuffer<float> out (2, noise.getNumSamples());
    for (int start = 0; start < noise.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, start, blockSize);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, blockSize);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The first sound of the room, then 20 ms of the gate opening. An unconvolved echo of the
    // input while the room was being prepared would arrive at full level at once.
    int onset = -1;
    for (int i = 0; i < out.getNumSamples() && onset < 0; ++i)
        if (std::abs (out.getSample (0, i)) > 1e-7f)
            onset = i;
    ASSERT_GT (onset, 0) << "the room never arrived";
    ASSERT_LT (onset, out.getNumSamples() - 2000);
    EXPECT_LT (out.getMagnitude (0, onset, 96), 0.2f * out.getMagnitude (0, onset + 960, 960));
}

TEST_F (RoomPlayback, LeavingAndComingBackStartsFromSilence)
{
    std::vector<float> room (48000);
    for (size_t i = 0; i < room.size(); ++i)
        room[i] = std::exp (-(float) i / 12000.0f) * ((i % 7) == 0 ? 1.0f : -0.3f);
    processor.setRoom (room, rate, "long");
    letTheRoomArrive();

    auto loud = silence (4800);
    for (int i = 0; i < 4800; i += 50)
        loud.setSample (0, i, 1.0f);
    EXPECT_GT (play (loud).getMagnitude (0, 0, 4800), 0.01f);

    setPlain (processor, "space", 0);
    play (silence (blockSize));
    setPlain (processor, "space", 4);
    EXPECT_LT (play (silence (24000)).getMagnitude (0, 0, 24000), 1e-6f) << "the room's tail was reset";
}

TEST_F (RoomPlayback, TheTimerRebuildsOnlyPastItsThresholds)
{
    processor.setRoom (impulseRoom(), rate, "click");
    const auto first = processor.lastRebuild();
    EXPECT_FLOAT_EQ (first.decay, 1.6f);

    setPlain (processor, "decay", 1.61f);
    processor.timerCallback();
    EXPECT_FLOAT_EQ (processor.lastRebuild().decay, 1.61f) << "0.01 s of decay rebuilds";

    setPlain (processor, "size", 50.0f + 0.0f);
    setPlain (processor, "early", 70.0f);
    const auto before = processor.lastRebuild();
    setPlain (processor, "decay", 1.614f); // snaps to 1.61: no change
    processor.timerCallback();
    EXPECT_EQ (processor.lastRebuild().decay, before.decay);

    // Size and early move in whole steps; a step of 1 is past the 0.4 threshold.
    setPlain (processor, "size", 51.0f);
    processor.timerCallback();
    EXPECT_FLOAT_EQ (processor.lastRebuild().size, 51.0f);
}

TEST_F (RoomPlayback, SwappingARoomInNeverAllocatesOnTheAudioThread)
{
    processor.setRoom (impulseRoom(), rate, "first");
    letTheRoomArrive();

    std::vector<float> second (24000);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = std::exp (-(float) i / 3000.0f) * (i % 3 == 0 ? 1.0f : -0.5f);

    auto block = silence (blockSize);
    long allocations = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (i == 20)
            processor.setRoom (second, rate, "second"); // the message thread's part, outside the count
        block.setSample (0, 0, 0.5f);
        AllocationCounter counter;
        processor.processBlock (block, midi);
        allocations += counter.count();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    EXPECT_EQ (allocations, 0);
}
