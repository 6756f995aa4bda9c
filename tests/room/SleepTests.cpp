// The reverb asleep in silence, as heard: what it plays equals what a reverb that never sleeps
// plays, within -120 dB of the signal's peak, in every space and the room file, whatever the block
// size and however long the silence; asleep on silence it plays exact zeros.

#include "room/Reverb.h"
#include "room/dsp/Sleep.h"
#include "support/ReverbUnit.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

using room::Controls;
using room::Reverb;

namespace
{
constexpr double rate = 48000.0;
constexpr int roomFile = 4;
const char* const modeNames[] { "Room", "Chamber", "Hall", "Plate", "RoomFile" };

Controls halfWet (int space)
{
    Controls c;
    c.space = (float) space;
    c.mix = 50; // the dry share passes through the sleep, the wet one stops
    return c;
}

int samplesOf (double seconds)
{
    return (int) std::lround (seconds * rate);
}

/** Noise of 0.3 s at from, into a buffer. */
void addBurst (juce::AudioBuffer<float>& audio, int from, int seed = 17)
{
    const auto burst = test::noise (audio.getNumChannels(), samplesOf (0.3), seed, 0.5f);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        audio.addFrom (ch, from, burst, ch, 0, std::min (burst.getNumSamples(), audio.getNumSamples() - from));
}

/** A burst, a silence, a second burst at secondAt, and a second of its tail. */
juce::AudioBuffer<float> twoBursts (int secondAt, int channels = 2)
{
    auto audio = test::silence (channels, secondAt + samplesOf (1.3));
    addBurst (audio, 0);
    addBurst (audio, secondAt, 18);
    return audio;
}

/** What a reverb played, and which of its samples it played asleep: in a block that held nothing
    above the silence level, before and after which it slept (a block in which a control sets
    something moving is played awake). */
struct Played
{
    juce::AudioBuffer<float> audio;
    std::vector<bool> asleep;

    bool sleptAnywhere() const { return std::find (asleep.begin(), asleep.end(), true) != asleep.end(); }
};

/** Plays audio in blocks through a reverb that sleeps or never does; controlsAt gives each
    block's controls from its first sample, and may tell the reverb a tempo. */
Played playThrough (juce::AudioBuffer<float> audio, const Controls& first, bool sleeps, int block,
    const std::function<Controls (Reverb&, int)>& controlsAt = {}, double roomSeconds = 0.6)
{
    auto reverb = test::reverbFor (first, rate, roomSeconds);
    reverb->allowSleep (sleeps);
    std::vector<bool> asleep ((size_t) audio.getNumSamples());
    room::QuietRun blockQuiet { room::sleep::silenceLevel };
    const bool stereo = audio.getNumChannels() > 1;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        const int length = std::min (block, audio.getNumSamples() - start);
        float* left = audio.getWritePointer (0, start);
        float* right = stereo ? audio.getWritePointer (1, start) : nullptr;
        const bool rests = reverb->isAsleep() && ! blockQuiet.hear (left, right, length);
        reverb->process (left, right, length, controlsAt ? controlsAt (*reverb, start) : first);
        std::fill_n (asleep.begin() + start, length, rests && reverb->isAsleep());
    }
    return { std::move (audio), std::move (asleep) };
}

/** Every sample played asleep is exactly zero, as its input was. */
testing::AssertionResult silentWhileAsleep (const Played& played)
{
    for (int i = 0; i < played.audio.getNumSamples(); ++i)
        for (int ch = 0; ch < played.audio.getNumChannels(); ++ch)
            if (played.asleep[(size_t) i] && played.audio.getSample (ch, i) != 0.0f)
                return testing::AssertionFailure() << "sample " << i << " asleep is " << played.audio.getSample (ch, i);
    return testing::AssertionSuccess();
}

using SleepRow = std::tuple<int, int, double>; // space, block size, seconds of silence between the bursts

class SleepBetweenBursts : public testing::TestWithParam<SleepRow>
{
};
} // namespace

TEST_P (SleepBetweenBursts, PlaysAsANeverSleepingReverbAndExactZerosAsleep)
{
    const auto [space, block, silenceSeconds] = GetParam();
    const int secondAt = samplesOf (0.3 + silenceSeconds);
    const auto input = twoBursts (secondAt);
    const auto c = halfWet (space);

    const auto slept = playThrough (input, c, true, block);
    const auto awake = playThrough (input, c, false, block);

    EXPECT_LT (test::differenceDb (awake.audio, slept.audio), -120.0);
    EXPECT_TRUE (silentWhileAsleep (slept));
    if (silenceSeconds >= 15.0)
    {
        EXPECT_TRUE (slept.sleptAnywhere());
    }
    // The second burst is answered in its first sample: nothing of it is played asleep.
    EXPECT_FALSE (slept.asleep[(size_t) secondAt]);
    EXPECT_LT (test::differenceDb (test::part (awake.audio, secondAt, samplesOf (0.01)),
                   test::part (slept.audio, secondAt, samplesOf (0.01))),
        -120.0);
}

INSTANTIATE_TEST_SUITE_P (EverySpaceBlockAndSilence, SleepBetweenBursts,
    testing::Combine (testing::Range (0, 5), testing::Values (1, 64, 4096), testing::Values (1.0, 15.0, 60.0)),
    [] (const auto& row)
    {
        return std::string (modeNames[std::get<0> (row.param)]) + "_Block" + std::to_string (std::get<1> (row.param))
            + "_Silence" + std::to_string ((int) std::get<2> (row.param)) + "s";
    });

namespace
{
class SleepWith : public testing::TestWithParam<int>
{
};

std::string modeName (const testing::TestParamInfo<int>& row)
{
    return modeNames[row.param];
}
} // namespace

TEST_P (SleepWith, AnInputBelowTheSilenceLevelIsLeftOutAsWhatItWouldHaveMadeOfTheWetPath)
{
    // Fully wet, so that what the reverb plays asleep is the wet path's alone.
    auto c = halfWet (GetParam());
    c.mix = 100;
    const int secondAt = samplesOf (15.3);
    const int quietFrom = samplesOf (9.0), quietLength = samplesOf (3.0);
    auto quiet = test::silence (2, secondAt + samplesOf (1.3));
    const auto hiss = test::noise (2, quietLength, 5, room::sleep::silenceLevel);
    for (int ch = 0; ch < 2; ++ch)
        quiet.copyFrom (ch, quietFrom, hiss, ch, 0, quietLength);
    auto input = twoBursts (secondAt);
    for (int ch = 0; ch < 2; ++ch)
        input.addFrom (ch, 0, quiet, ch, 0, quiet.getNumSamples());

    const auto slept = playThrough (input, c, true, 512);
    ASSERT_TRUE (slept.asleep[(size_t) quietFrom]) << "asleep before the hiss";
    EXPECT_TRUE (silentWhileAsleep (slept));

    // What the sleeping reverb left out is what the hiss alone makes of the wet path.
    auto completed = slept.audio;
    const auto hissAlone = playThrough (quiet, c, false, 512).audio;
    for (int ch = 0; ch < 2; ++ch)
        completed.addFrom (ch, 0, hissAlone, ch, 0, hissAlone.getNumSamples());
    const auto awake = playThrough (input, c, false, 512).audio;
    EXPECT_LT (test::differenceDb (awake, completed), -120.0);
    EXPECT_GT (test::differenceDb (awake, slept.audio), -200.0) << "the hiss made something of the wet path";
}

TEST_P (SleepWith, KnobsMovedInTheSilenceAreWhereTheyWereSetWhenSoundReturns)
{
    // Asleep, Decay moves, then Size, then the space; the second burst finds them all where they
    // were set, as it does in a reverb that never slept.
    const int space = GetParam();
    const auto first = halfWet (space);
    const int secondAt = samplesOf (14.0);
    const auto controlsAt = [first, space] (Reverb&, int at)
    {
        auto c = first;
        if (at >= samplesOf (8.0))
            c.decay = space == roomFile ? 0.4f : 3.5f;
        if (at >= samplesOf (9.5))
            c.size = 85.0f;
        if (at >= samplesOf (11.0))
            c.space = space == roomFile ? 2.0f : (float) ((space + 1) % 4);
        return c;
    };
    const auto input = twoBursts (secondAt);
    const auto slept = playThrough (input, first, true, 64, controlsAt);
    const auto awake = playThrough (input, first, false, 64, controlsAt);

    ASSERT_TRUE (slept.asleep[(size_t) samplesOf (8.0) - 1]) << "asleep before the first move";
    EXPECT_TRUE (slept.asleep[(size_t) secondAt - 1]) << "asleep again once everything settled";
    EXPECT_LT (test::differenceDb (awake.audio, slept.audio), -120.0);
    EXPECT_TRUE (silentWhileAsleep (slept));
}

TEST_P (SleepWith, AMonoBusSleepsAndWakesAsAStereoOne)
{
    const auto input = twoBursts (samplesOf (15.3), 1);
    const auto slept = playThrough (input, halfWet (GetParam()), true, 64);
    const auto awake = playThrough (input, halfWet (GetParam()), false, 64);
    EXPECT_TRUE (slept.sleptAnywhere());
    EXPECT_LT (test::differenceDb (awake.audio, slept.audio), -120.0);
}

TEST (Sleep, TheMixControlsSettleBeforeTheReverbSleeps)
{
    // Ducked, widened and with a synced pre-delay whose tempo changes in the silence: the
    // follower and the glide settle before the sleep, and the second burst plays as awake.
    auto first = halfWet (2);
    first.duck = 60;
    first.width = 150;
    first.predelaySync = 10; // "1/8"
    const auto controlsAt = [first] (Reverb& reverb, int at)
    {
        reverb.followTempo (at < samplesOf (9.0) ? 120.0 : 96.0);
        return first;
    };
    const int secondAt = samplesOf (15.3);
    const auto input = twoBursts (secondAt);
    const auto slept = playThrough (input, first, true, 64, controlsAt);
    const auto awake = playThrough (input, first, false, 64, controlsAt);

    EXPECT_TRUE (slept.asleep[(size_t) secondAt - 1]);
    EXPECT_LT (test::differenceDb (awake.audio, slept.audio), -120.0);
    EXPECT_TRUE (silentWhileAsleep (slept));
}

/** A Hall that has heard a burst and rings, at these controls. */
std::unique_ptr<Reverb> ringingHall (const Controls& c)
{
    auto reverb = test::reverbFor (c, rate);
    auto burst = test::silence (2, samplesOf (0.5));
    addBurst (burst, 0);
    test::play (*reverb, burst, c, 64);
    return reverb;
}

TEST (Sleep, FrozenTheReverbNeverSleeps)
{
    auto c = halfWet (2);
    auto reverb = ringingHall (c);
    c.freeze = 1;
    auto silence = test::silence (2, samplesOf (30.0));
    test::play (*reverb, silence, c, 64);
    EXPECT_FALSE (reverb->isAsleep());
    EXPECT_GT (silence.getMagnitude (silence.getNumSamples() - samplesOf (1.0), samplesOf (1.0)), 1.0e-3f)
        << "the tail held";
}

TEST (Sleep, ClearPutsTheReverbToSleepAtOnce)
{
    // Cleared in silence, nothing rings any more and nothing is on its way: it sleeps at the end
    // of the block in which Clear's fade ends.
    const auto c = halfWet (2);
    auto reverb = ringingHall (c);
    ASSERT_FALSE (reverb->isAsleep());
    reverb->clear();
    auto fade = test::silence (2, (int) std::lround (Reverb::clearFadeSeconds * rate) + 1);
    test::play (*reverb, fade, c, fade.getNumSamples());
    EXPECT_TRUE (reverb->isAsleep());
}

TEST (Sleep, AHallAtItsDefaultsAndATenSecondRoomPlayedWholeFallAsleepSoonAfterTheirInputStops)
{
    // What the README tells: how long after the last loud sample each stops computing.
    struct Case
    {
        int space;
        float decay;
        double roomSeconds, within;
    };
    for (const auto& [space, decay, roomSeconds, within] :
        { Case { 2, 1.6f, 0.6, 6.0 }, Case { roomFile, 10.0f, 10.0, 12.0 } })
    {
        auto c = halfWet (space);
        c.decay = decay;
        auto input = test::silence (2, samplesOf (0.3 + within));
        addBurst (input, 0);
        const auto played = playThrough (input, c, true, 64, {}, roomSeconds);
        const auto first = std::find (played.asleep.begin(), played.asleep.end(), true);
        EXPECT_NE (first, played.asleep.end()) << modeNames[space] << " still awake " << within << " s on";
        if (space == roomFile) // not while the room still rings
        {
            EXPECT_GE (first - played.asleep.begin(), samplesOf (0.3 + roomSeconds));
        }
    }
}

TEST_P (SleepWith, ARenderThatSleepsIsTheSameAtEveryBlockSize)
{
    // It falls asleep only on a grid on the render's position and wakes on the first louder
    // sample, so where the blocks fall changes nothing: to the bit in a space, and in "Room file"
    // as closely as its partitions allow a room to play awake (within -120 dB).
    const auto input = twoBursts (samplesOf (15.3));
    const auto c = halfWet (GetParam());
    const auto inBlocksOf64 = playThrough (input, c, true, 64);
    ASSERT_TRUE (inBlocksOf64.sleptAnywhere());
    for (const int block : { 1, 333, 4096 })
    {
        const auto other = playThrough (input, c, true, block).audio;
        if (GetParam() == roomFile)
            EXPECT_LT (test::differenceDb (inBlocksOf64.audio, other), -120.0) << "blocks of " << block;
        else
            EXPECT_TRUE (test::sameSamples (other, inBlocksOf64.audio)) << "blocks of " << block;
    }
}
INSTANTIATE_TEST_SUITE_P (HallAndRoomFile, SleepWith, testing::Values (2, roomFile), modeName);
