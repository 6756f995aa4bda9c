#include "PluginProcessor.h"
#include "room/tables/Spec.h"
#include "support/AllocationCounter.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

using test::silence;

void setPlain (RoomAudioProcessor& p, const char* id, float value)
{
    test::setPlain (p.parameters, id, value);
}

/** Plays a processor in room-file mode, fully wet, with no drift and flat tone. */
struct WetRoom
{
    RoomAudioProcessor processor;
    juce::MidiBuffer midi;

    WetRoom()
    {
        setPlain (processor, "space", room::roomFileSpace);
        setPlain (processor, "mix", 100);
        setPlain (processor, "mod", 0);
        setPlain (processor, "predelay", 10);
        processor.prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> play (juce::AudioBuffer<float> audio)
    {
        test::processInBlocks (processor, audio, blockSize);
        return audio;
    }

    /** The convolution builds a new room in the background and swaps it in from a block: give it
        time, while blocks keep coming as a host sends them. */
    void letTheRoomArrive()
    {
        for (int i = 0; i < 100; ++i)
        {
            play (silence (2, blockSize));
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
};

struct RoomPlayback : ::testing::Test, WetRoom
{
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

    const auto out = play (test::clickAt (100, 2, 4800));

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
    const auto noise = test::noise (2, 48000, 5);
    play (silence (2, 4800));
    const auto room = test::decayingNoise (9600, 6, 4.8f);
    processor.setRoom (std::vector<float> (room.getReadPointer (0), room.getReadPointer (0) + room.getNumSamples()),
        rate, "noise room");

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

    auto loud = silence (2, 4800);
    for (int i = 0; i < 4800; i += 50)
        loud.setSample (0, i, 1.0f);
    EXPECT_GT (play (loud).getMagnitude (0, 0, 4800), 0.01f);

    // Away for longer than the switch's fade: the room path rested, and starts anew.
    setPlain (processor, "space", 0);
    play (silence (2, (int) (room::Reverb::pathFadeSeconds * rate) + blockSize));
    setPlain (processor, "space", room::roomFileSpace);
    EXPECT_LT (play (silence (2, 24000)).getMagnitude (0, 0, 24000), 1e-6f) << "the room's tail was reset";
}

namespace
{
struct PathSwitch : test::Row
{
    int from, to;
};

class SwitchingPaths : public RoomPlayback, public testing::WithParamInterface<PathSwitch>
{
};

/** The largest change from one sample to the next in either channel. */
float largestStep (const juce::AudioBuffer<float>& audio)
{
    float step = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 1; i < audio.getNumSamples(); ++i)
            step = std::max (step, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
    return step;
}
} // namespace

TEST_P (SwitchingPaths, TheTailFadesOverWithoutAStep)
{
    const auto room = test::decayingNoise (72000, 9);
    processor.setRoom (
        std::vector<float> (room.getReadPointer (0), room.getReadPointer (0) + room.getNumSamples()), rate, "room");
    setPlain (processor, "space", (float) GetParam().from);
    letTheRoomArrive();

    // The input stops, and the switch comes 0.2 s into the tail.
    play (test::noise (2, 24000, 3));
    const auto before = play (silence (2, 9600));
    setPlain (processor, "space", (float) GetParam().to);
    const auto after = play (silence (2, 4800));

    constexpr int ms = 48;
    const auto lastOfBefore = [&] (int length) { return test::part (before, before.getNumSamples() - length, length); };
    EXPECT_GT (test::energyDb (test::part (after, 0, 10 * ms)), test::energyDb (lastOfBefore (10 * ms)) - 20.0)
        << "the tail was cut";

    juce::AudioBuffer<float> across (2, ms + 1);
    for (int ch = 0; ch < 2; ++ch)
    {
        across.setSample (ch, 0, before.getSample (ch, before.getNumSamples() - 1));
        across.copyFrom (ch, 1, after, ch, 0, ms);
    }
    EXPECT_LE (largestStep (across), 2.0f * largestStep (lastOfBefore (50 * ms))) << "a click at the switch";
}

TEST_F (RoomPlayback, BackBeforeTheFadeEndsTheTailPlaysOn)
{
    setPlain (processor, "space", (float) room::choiceNamed ("Hall"));
    play (test::noise (2, 24000, 3));
    const auto before = play (silence (2, 9600));

    // 20 ms towards the room file, then back: the Hall never rested, so its tail was never reset.
    setPlain (processor, "space", room::roomFileSpace);
    play (silence (2, 960));
    setPlain (processor, "space", (float) room::choiceNamed ("Hall"));
    const auto after = play (silence (2, 480));

    EXPECT_GT (test::energyDb (after), test::energyDb (test::part (before, 9600 - 480, 480)) - 6.0);
}

INSTANTIATE_TEST_SUITE_P (HallRoomFilePlate, SwitchingPaths,
    testing::Values (PathSwitch { { "HallToRoomFile" }, room::choiceNamed ("Hall"), room::roomFileSpace },
        PathSwitch { { "RoomFileToPlate" }, room::roomFileSpace, room::choiceNamed ("Plate") },
        PathSwitch { { "PlateToRoomFile" }, room::choiceNamed ("Plate"), room::roomFileSpace },
        PathSwitch { { "RoomFileToHall" }, room::roomFileSpace, room::choiceNamed ("Hall") }),
    test::RowName());

TEST_F (RoomPlayback, TheTimerRebuildsForEveryStepOfTheRoomsKnobs)
{
    processor.setRoom (impulseRoom(), rate, "click");
    EXPECT_FLOAT_EQ (processor.lastRebuild().decay, 1.6f);

    setPlain (processor, "decay", 1.61f);
    processor.timerCallback();
    EXPECT_FLOAT_EQ (processor.lastRebuild().decay, 1.61f);

    // Size and early move in whole steps, past their 0.4 thresholds.
    setPlain (processor, "size", 51.0f);
    processor.timerCallback();
    EXPECT_FLOAT_EQ (processor.lastRebuild().size, 51.0f);

    setPlain (processor, "early", 71.0f);
    processor.timerCallback();
    EXPECT_FLOAT_EQ (processor.lastRebuild().early, 71.0f);
}

namespace
{
bool sameShape (room::Reverb::ShapeControls a, room::Reverb::ShapeControls b)
{
    return a.decay == b.decay && a.size == b.size && a.early == b.early;
}

} // namespace

TEST_F (RoomPlayback, ARoomFromAFileIsShapedOnceAtItsOwnLength)
{
    // Three seconds of room, while Decay stands at 1.6 s.
    const auto noise = test::decayingNoise (3 * (int) rate, 7, 4.0f);
    const std::vector<float> samples (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
    processor.loadRoom ({ samples }, rate, "three seconds");

    const float ownLength = processor.parameters.getRawParameterValue ("decay")->load();
    EXPECT_NEAR (ownLength, 3.0f * 1.0222f, 0.01f); // stretched by Size 50
    EXPECT_FLOAT_EQ (processor.lastRebuild().decay, ownLength);
    const auto shaped = processor.lastRebuild();
    processor.timerCallback();
    EXPECT_TRUE (sameShape (processor.lastRebuild(), shaped)) << "shaped a second time";

    // What plays is the room as it plays when Decay was at its length before the room came.
    WetRoom reference;
    setPlain (reference.processor, "decay", ownLength);
    reference.processor.setRoom (samples, rate, "three seconds");
    letTheRoomArrive();
    reference.letTheRoomArrive();
    const auto click = test::clickAt (100, 2, 4 * (int) rate);
    EXPECT_TRUE (test::sameSamples (play (click), reference.play (click)));
}

TEST_F (RoomPlayback, SwappingARoomInNeverAllocatesOnTheAudioThread)
{
    processor.setRoom (impulseRoom(), rate, "first");
    letTheRoomArrive();

    std::vector<float> second (24000);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = std::exp (-(float) i / 3000.0f) * (i % 3 == 0 ? 1.0f : -0.5f);

    auto block = silence (2, blockSize);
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

TEST_F (RoomPlayback, APreparationAtTheSameRateKeepsTheRoomPlaying)
{
    // Hosts prepare again on a transport start or a new block size: the room is still there for
    // the first block, not gated while it is built again in the background.
    const auto room = test::decayingNoise (96000, 3);
    processor.setRoom (
        std::vector<float> (room.getReadPointer (0), room.getReadPointer (0) + room.getNumSamples()), rate, "hall");
    letTheRoomArrive();
    const auto click = test::clickAt (2000, 2, 9600); // heard after the 20 ms entry fade
    const auto before = play (click);

    processor.prepareToPlay (rate, 256);
    const auto after = play (click);
    EXPECT_LT (test::differenceDb (before, after), -120.0); // the convolver's blocks fall elsewhere: rounding
    EXPECT_GT (after.getMagnitude (0, 2000, 7600), 0.001f);
}

namespace
{
class EveryRate : public testing::TestWithParam<std::tuple<double, int>>
{
};
} // namespace

TEST_P (EveryRate, EveryToneAndSendEqSettingPlaysFiniteAndBounded)
{
    // Every filter is designed below its rate's Nyquist frequency, from 8 kHz to 384 kHz.
    const auto [sampleRate, space] = GetParam();
    RoomAudioProcessor p;
    p.setNonRealtime (true);
    setPlain (p, "space", (float) space);
    setPlain (p, "mix", 100);
    p.prepareToPlay (sampleRate, 512);
    p.setRoom (test::noiseSamples (4000, 2), 48000.0, "noise");

    for (float highs : { 0.0f, 55.0f, 100.0f })
        for (int eq = 0; eq <= 4; ++eq)
            for (int post = 0; post <= 1; ++post)
            {
                setPlain (p, "highs", highs);
                setPlain (p, "bass", 100);
                setPlain (p, "sendEq", (float) eq);
                setPlain (p, "sendEqPost", (float) post);
                auto audio = test::noise (2, (int) (0.05 * sampleRate), eq + 1);
                test::processInBlocks (p, audio, 512);
                ASSERT_TRUE (test::allFinite (audio)) << "highs " << highs << ", send EQ " << eq << ", post " << post;
                ASSERT_LT (audio.getMagnitude (0, audio.getNumSamples()), 10.0f)
                    << "highs " << highs << ", send EQ " << eq << ", post " << post;
            }
}

INSTANTIATE_TEST_SUITE_P (LowestToHighest, EveryRate,
    testing::Combine (testing::Values (8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0),
        testing::Range (0, (int) room::spaceChoices.size())),
    [] (const auto& row)
    {
        const int space = std::get<1> (row.param);
        return std::to_string ((int) std::get<0> (row.param)) + "Hz_"
            + (space == room::roomFileSpace ? std::string ("RoomFile") : std::string (room::spec (space).name));
    });

namespace
{
/** Responses of decaying noise, one per seed, 2 s at the session's rate. */
room::Responses noiseResponses (std::initializer_list<int> seeds)
{
    room::Responses responses;
    for (const int seed : seeds)
    {
        const auto noise = test::decayingNoise (96000, seed);
        responses.emplace_back (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
    }
    return responses;
}

/** An offline render through a 2 s room of one, two or four channels with Decay and Size moved at a
    few blocks, two of them side by side; stallAt: a block before which the render thread stalls
    for 150 ms. Returns the audio and, per block, the decay the room was last shaped with. */
std::pair<juce::AudioBuffer<float>, std::vector<float>> renderAutomation (int stallAt, int channels)
{
    RoomAudioProcessor p;
    p.setNonRealtime (true);
    setPlain (p, "space", room::roomFileSpace);
    setPlain (p, "mix", 100);
    p.prepareToPlay (rate, blockSize);
    auto room = noiseResponses ({ 8, 9, 10, 11 });
    room.resize ((size_t) channels);
    p.setRoom (std::move (room), rate, "room");
    auto audio = test::noise (2, 60 * blockSize, 4, 0.25f);
    std::vector<float> shapedWith;
    juce::MidiBuffer midi;
    for (int b = 0; b < 60; ++b)
    {
        if (b == 12 || b == 13 || b == 40)
            setPlain (p, "decay", 1.0f + 0.25f * (float) b / 10.0f);
        if (b == 25)
            setPlain (p, "size", 70);
        if (b == stallAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        p.processBlock (view, midi);
        shapedWith.push_back (p.lastRebuild().decay);
    }
    return { audio, shapedWith };
}
} // namespace

class OfflineRoomAutomation : public testing::TestWithParam<int>
{
};

TEST_P (OfflineRoomAutomation, RendersTheSameWhateverTheThreadsDo)
{
    // At most one reshape per 100 ms step of the render (4800 samples, ten blocks of 480): the
    // move at block 12 is made at once, the one at 13 waits for the next step (block 20), the
    // one at 40 is made at once again.
    const auto [audio, shapedWith] = renderAutomation (-1, GetParam());
    for (const int stall : { 12, 20, 41 })
    {
        const auto [stalled, stalledShapes] = renderAutomation (stall, GetParam());
        EXPECT_TRUE (test::sameSamples (stalled, audio)) << "stalled before block " << stall;
        EXPECT_EQ (stalledShapes, shapedWith);
    }
    EXPECT_FLOAT_EQ (shapedWith[11], 1.6f);
    EXPECT_FLOAT_EQ (shapedWith[12], 1.3f);
    EXPECT_FLOAT_EQ (shapedWith[19], 1.3f);
    EXPECT_FLOAT_EQ (shapedWith[20], 1.33f);
    EXPECT_FLOAT_EQ (shapedWith[39], 1.33f);
    EXPECT_FLOAT_EQ (shapedWith[40], 2.0f);
}

INSTANTIATE_TEST_SUITE_P (OneTwoAndFourChannels, OfflineRoomAutomation, testing::Values (1, 2, 4),
    [] (const auto& row) { return std::to_string (row.param) + "Channels"; });

namespace
{
/** A room played fully wet, without drift, on a noise burst, left and right different. */
juce::AudioBuffer<float> playedThrough (room::Responses room)
{
    RoomAudioProcessor p;
    setPlain (p, "space", room::roomFileSpace);
    setPlain (p, "mix", 100);
    setPlain (p, "mod", 0);
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);
    p.setRoom (std::move (room), rate, "room");

    auto audio = test::silence (2, 3 * 48000);
    const auto burst = test::noise (2, 4800, 31);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
    test::processInBlocks (p, audio, blockSize);
    EXPECT_GT (audio.getMagnitude (48000, 48000), 1.0e-3f) << "the room rings";
    return audio;
}
} // namespace

TEST (RoomLayouts, AStereoRoomOfTwoEqualChannelsPlaysAsItsOneChannel)
{
    const auto one = noiseResponses ({ 12 });
    EXPECT_TRUE (test::sameSamples (playedThrough ({ one[0], one[0] }), playedThrough (one)));
}

TEST (RoomLayouts, ATrueStereoRoomWithoutCrossPathsPlaysAsItsStereoRoom)
{
    const auto stereo = noiseResponses ({ 12, 13 });
    const std::vector<float> none (stereo[0].size(), 0.0f);
    const auto played = playedThrough (stereo);
    EXPECT_TRUE (test::sameSamples (playedThrough ({ stereo[0], none, none, stereo[1] }), played));

    // Left and right differ, so a room that mixed them up would not pass.
    EXPECT_FALSE (test::sameSamples (playedThrough ({ stereo[1], stereo[0] }), played));
}
