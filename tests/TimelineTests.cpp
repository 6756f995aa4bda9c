#include "PluginProcessor.h"
#include "room/spaces/Engine.h"
#include "room/tables/Spec.h"
#include "support/PlayHead.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

// The sound depends on the input, the controls and the host's timeline only: a steady reverb
// answers a later input with the same later output, and the modulation stands where the timeline
// says, however long the instance ran before.
namespace
{
constexpr int roomFile = room::roomFileSpace;

/** A fresh instance, rendering offline (so a room is ready at once) with one space's controls. */
struct Render
{
    RoomAudioProcessor processor;
    test::PlayHead head;

    Render (int space, double rate, float mod, bool withPlayHead = false)
    {
        test::setPlain (processor.parameters, "space", (float) space);
        test::setPlain (processor.parameters, "mix", 100.0f);
        test::setPlain (processor.parameters, "mod", mod);
        processor.setNonRealtime (true);
        if (withPlayHead)
            processor.setPlayHead (&head);
        processor.prepareToPlay (rate, 512);
        if (space == roomFile)
            processor.setRoom (roomSamples(), 44100.0, "room");
    }

    static std::vector<float> roomSamples()
    {
        const auto room = test::decayingNoise (22050, 5);
        return { room.getReadPointer (0), room.getReadPointer (0) + room.getNumSamples() };
    }

    juce::AudioBuffer<float> play (juce::AudioBuffer<float> audio, int blockSize)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (view, midi);
            head.position += length;
        }
        return audio;
    }
};

/** A burst of noise, then silence, placed at a sample of a longer buffer. */
juce::AudioBuffer<float> burstAt (int at, int length, double rate)
{
    auto audio = test::silence (2, length);
    const auto burst = test::noise (2, (int) (0.05 * rate), 9);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, at, burst, ch, 0, std::min (burst.getNumSamples(), length - at));
    return audio;
}

using test::part;

std::string spaceName (int space)
{
    return space == roomFile ? "RoomFile" : room::spec (space).name;
}

//==============================================================================
class TimeInvariance : public testing::TestWithParam<std::tuple<int, double, int>>
{
};

TEST_P (TimeInvariance, ALaterInputGivesTheSameOutputLaterWithinMinus120Db)
{
    const auto [space, rate, shift] = GetParam();
    const int heard = (int) rate; // a second of the reverb
    const int lead = (int) (0.05 * rate); // past the room path's 20 ms entry fade

    // Different block sizes too: nothing may depend on where blocks or chunks fall.
    Render early (space, rate, 0.0f), late (space, rate, 0.0f);
    const auto first = early.play (burstAt (lead, lead + heard, rate), 512);
    const auto second = late.play (burstAt (lead + shift, lead + shift + heard, rate), 97);

    EXPECT_LT (test::differenceDb (part (first, lead, heard), part (second, lead + shift, heard)), -120.0);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, TimeInvariance,
    testing::Combine (testing::Range (0, (int) room::spaceChoices.size()), testing::Values (44100.0, 48000.0, 96000.0),
        testing::Values (1, 1000, 48000)),
    [] (const auto& row)
    {
        return spaceName (std::get<0> (row.param)) + "_" + std::to_string ((int) std::get<1> (row.param)) + "Hz_by"
            + std::to_string (std::get<2> (row.param));
    });

//==============================================================================
struct StartRow : test::Row
{
    int space;
    juce::int64 start; // where the render starts on the timeline
    juce::int64 sameAs; // a position the modulation stands at as at start, a whole number of its cycles away
    bool ringsFirst = false; // the reference plays a burst at 0 whose tail dies away, and sleeps, before sameAs
};

class TimelineStart : public testing::TestWithParam<StartRow>
{
};

constexpr double timelineRate = 48000.0;

// The sines repeat every 100 s (4.8 million samples at 48 kHz), the room's drift every 2 s: 448
// hundred-second cycles take a position past 2^31.
constexpr juce::int64 pastTwoTo31 = 448LL * 4'800'000;

TEST_P (TimelineStart, ARenderFromAPositionPlaysWhatPlaybackThroughItPlays)
{
    const auto& row = GetParam();
    const int length = (int) timelineRate;
    const int from = (int) (row.sameAs > 0 ? row.sameAs : 0); // of the reference, which starts at 0
    // The room path fades its wet signal in over 20 ms on entering, wherever it starts.
    const int settled = row.space == roomFile ? (int) (0.02 * timelineRate) : 0;

    Render reference (row.space, timelineRate, 30.0f, true);
    if (row.ringsFirst)
    {
        reference.play (burstAt (0, from, timelineRate), 512);
        ASSERT_TRUE (reference.processor.reverbAsleep());
    }
    // A reference that rang first has reached from already; the other plays up to it in silence.
    const int wholeFrom = row.ringsFirst ? 0 : from;
    const auto whole = reference.play (burstAt (wholeFrom, wholeFrom + length, timelineRate), 512);

    Render fromStart (row.space, timelineRate, 30.0f, true);
    fromStart.head.position = row.start;
    const int at = (int) (row.start < 0 ? -row.start : 0); // a pre-roll plays silence up to 0
    const auto rendered = fromStart.play (burstAt (at, at + length, timelineRate), 333);

    EXPECT_LT (test::differenceDb (part (whole, wholeFrom + settled, length - settled),
                   part (rendered, at + settled, length - settled)),
        -120.0);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, TimelineStart,
    testing::Values (StartRow { "Hall_At123457", 2, 123457, 123457 }, StartRow { "Room_At123457", 0, 123457, 123457 },
        StartRow { "Chamber_At77777", 1, 77777, 77777 }, StartRow { "Plate_At5000", 3, 5000, 5000 },
        StartRow { "RoomFile_At123457", roomFile, 123457, 123457 },
        StartRow { "Hall_PastTwoTo31", 2, pastTwoTo31 + 100'001, 100'001 },
        StartRow { "RoomFile_PastTwoTo31", roomFile, pastTwoTo31 + 100'001, 100'001 },
        StartRow { "Hall_AfterATailDiedAndTheReverbSlept", 2, 960000, 960000, true },
        StartRow { "RoomFile_AfterATailDiedAndTheReverbSlept", roomFile, 960000, 960000, true },
        StartRow { "Hall_PreRollFromMinus20000", 2, -20000, 0 },
        StartRow { "RoomFile_PreRollFromMinus20000", roomFile, -20000, 0 }),
    test::RowName());

TEST (TimelineStart, AnOfflineRenderPlaysTheSameWhateverSilenceTheHostPlayedBefore)
{
    // A host runs the plug-in on silence, stopped, for as long as it likes before an export
    // starts (Ardour: a number of blocks that differs from run to run). In a room, where the
    // convolution's partitions fall would follow that count and change the last bits.
    const auto renderAfter = [] (int silentSamples)
    {
        Render render (roomFile, timelineRate, 30.0f, true);
        render.head.playing = false;
        render.play (test::silence (2, silentSamples), 333);
        render.head.playing = true;
        render.head.position = 0;
        return render.play (burstAt (2400, (int) timelineRate, timelineRate), 1024);
    };
    EXPECT_TRUE (test::sameSamples (renderAfter (333 * 7), renderAfter (333 * 20)));
}

class OfflineRestart : public testing::TestWithParam<int>
{
};

TEST_P (OfflineRestart, ARenderWhosePlayHeadJumpsBackBeforeAnythingRingsPlaysAsFromTheJump)
{
    // Ardour starts a VST3's export with one or two silent blocks told "playing at 0", then tells
    // 0 again at the export's first sample; how many differs from run to run.
    const auto input = burstAt (2400, (int) timelineRate, timelineRate);
    Render direct (GetParam(), timelineRate, 30.0f, true);
    const auto expected = direct.play (input, 1024);

    for (const auto& silentBlocks : { std::vector<int> { 1024, 752 }, std::vector<int> { 768 } })
    {
        Render withPreroll (GetParam(), timelineRate, 30.0f, true);
        juce::MidiBuffer midi;
        for (const int length : silentBlocks)
        {
            auto quiet = test::silence (2, length);
            withPreroll.processor.processBlock (quiet, midi);
        }
        EXPECT_TRUE (test::sameSamples (withPreroll.play (input, 1024), expected))
            << silentBlocks.size() << " silent blocks first";
    }
}

INSTANTIATE_TEST_SUITE_P (HallAndRoomFile, OfflineRestart, testing::Values (2, roomFile),
    [] (const auto& row) { return spaceName (row.param); });

TEST (TimelineStart, WithoutAPlayHeadTheModulationRunsOnFromWhereItWas)
{
    // Two instances, one of which played a while before: without a timeline their sines differ.
    Render fresh (2, timelineRate, 100.0f), seasoned (2, timelineRate, 100.0f);
    seasoned.play (test::silence (2, 30000), 512);
    const auto a = fresh.play (burstAt (0, 24000, timelineRate), 512);
    const auto b = seasoned.play (burstAt (0, 24000, timelineRate), 512);
    EXPECT_GT (test::differenceDb (a, b), -60.0);
}

TEST (TimelineStart, AJumpWhilePlayingLeavesTheModulationRunning)
{
    // A loop or a seek while the transport plays moves no delay: the output is the same as with
    // a timeline that ran straight on.
    Render straight (2, timelineRate, 100.0f, true), looped (2, timelineRate, 100.0f, true);
    const auto input = burstAt (0, 48000, timelineRate);
    const auto expected = straight.play (input, 512);

    juce::MidiBuffer midi;
    auto audio = input;
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        const int length = std::min (512, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, length);
        looped.processor.processBlock (view, midi);
        looped.head.position = start == 12288 ? 0 : looped.head.position + length; // back to the loop's start
    }
    EXPECT_TRUE (test::sameSamples (audio, expected));
}

TEST (TimelineStart, WhileATailRingsTheClockReachesTheTimelineAfterAFade)
{
    room::Engine engine;
    engine.prepare (timelineRate);
    room::Controls c;
    auto noise = test::noiseSamples (4800, 3);
    engine.process (noise.data(), nullptr, 4800, c);
    const auto before = engine.modulationClock().clockSamples();

    // Ringing: the clock runs on through the fade out, then stands where the timeline is.
    engine.followTimeline (1'000'000);
    std::vector<float> quiet (4800, 0.0f);
    engine.process (quiet.data(), nullptr, 1000, c);
    EXPECT_EQ (engine.modulationClock().clockSamples(), before + 1000);
    engine.process (quiet.data(), nullptr, 4800, c);
    EXPECT_EQ (engine.modulationClock().clockSamples(), 1'000'000 + 5800);
}

TEST (ClockJump, TheDepthGlidesToNothingForTheJumpAndBack)
{
    room::ClockJump jump;
    jump.prepare (48000.0);
    const int fade = (int) (room::ClockJump::fadeSeconds * 48000.0);
    EXPECT_FALSE (jump.follow (500, false)); // something rings: a fade, not a jump

    float last = 1.0f;
    int jumps = 0;
    for (int n = 0; n < 3 * fade; ++n)
    {
        bool due = false;
        int64_t setTo = 0;
        const float gain = jump.next (due, setTo);
        ASSERT_LE (std::abs (gain - last), 1.0f / (float) fade + 1e-6f) << "sample " << n;
        if (due)
        {
            ++jumps;
            EXPECT_EQ (gain, 0.0f);
            EXPECT_EQ (setTo, 500 + n); // this sample's place on the timeline
        }
        last = gain;
    }
    EXPECT_EQ (jumps, 1);
    EXPECT_EQ (last, 1.0f);
}
} // namespace

namespace
{
struct RestRow : test::Row
{
    const char* id; // what the first quarter second is spent on
    float value;
};

class ARestingPath : public testing::TestWithParam<RestRow>
{
};
} // namespace

TEST_P (ARestingPath, TakesItsClockUpWhereTheRenderStands)
{
    // Hall from a quarter second on, after "Room file" (no room: the dry signal passes) or a
    // bypass: the tail's modulation stands where it stands in a render that played Hall all along.
    const auto& row = GetParam();
    const int rest = 12000, at = 24000, length = 72000;
    Render straight (2, timelineRate, 100.0f, true), rested (2, timelineRate, 100.0f, true);
    const auto expected = straight.play (burstAt (at, length, timelineRate), 512);

    test::setPlain (rested.processor.parameters, row.id, row.value);
    auto first = rested.play (test::silence (2, rest), 512);
    test::setPlain (rested.processor.parameters, "space", 2.0f);
    test::setPlain (rested.processor.parameters, "bypass", 0.0f);
    const auto after = rested.play (part (burstAt (at, length, timelineRate), rest, length - rest), 512);

    EXPECT_LT (test::differenceDb (part (expected, at, length - at), part (after, at - rest, length - at)), -120.0);
    EXPECT_EQ (first.getNumSamples(), rest);
}

INSTANTIATE_TEST_SUITE_P (AfterRoomFileOrBypass, ARestingPath,
    testing::Values (RestRow { "AfterRoomFile", "space", (float) roomFile }, RestRow { "AfterBypass", "bypass", 1.0f }),
    test::RowName());
