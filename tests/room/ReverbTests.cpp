// The reverb unit's own rules, on the unit: which room it installs, when it reshapes that room,
// and how long the hand-over between the algorithmic spaces and the room file takes.

#include "room/Reverb.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using room::Controls;
using room::Reverb;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

std::vector<float> decayingRoom (int samples, int seed)
{
    const auto room = test::decayingNoise (samples, seed);
    return { room.getReadPointer (0), room.getReadPointer (0) + samples };
}

room::Responses responsesOf (const std::vector<int>& lengths)
{
    room::Responses responses;
    int seed = 1;
    // Each response gets its own seed, so the channels of one room differ from one another.
    for (const int length : lengths)
        responses.push_back (decayingRoom (length, seed++));
    return responses;
}

// Exact comparison is right here: a shape that was not replaced keeps its very values, and a small
// move that did get through must show.
bool sameShape (Reverb::ShapeControls a, Reverb::ShapeControls b)
{
    return a.decay == b.decay && a.size == b.size && a.early == b.early;
}

// The handed-over lengths and the channel count expected from them. Zero channels means that no
// room at all may be installed.
struct Installed : test::Row
{
    std::vector<int> lengths; // of the responses handed over
    int channels; // installed, 0 for none
};

class ReverbRoom : public testing::TestWithParam<Installed>
{
};
} // namespace

TEST_P (ReverbRoom, KeepsAKnownLayoutOfEqualLengthsAndOtherwiseTheFirstResponse)
{
    Reverb reverb;
    reverb.prepare (rate, blockSize, {});
    reverb.setRoom (responsesOf (GetParam().lengths), rate, "room", {});

    const auto installed = reverb.installedRoom();
    if (GetParam().channels == 0)
    {
        EXPECT_EQ (installed, nullptr);
        return;
    }
    ASSERT_NE (installed, nullptr);
    EXPECT_EQ (installed->numChannels(), GetParam().channels);
    // The length is checked against the first response, which is the one kept when the layout is
    // not accepted as a whole.
    EXPECT_EQ (installed->length(), (size_t) GetParam().lengths.front());
}

// One, two and four equal responses are kept whole. Three match no layout and fall back to one
// channel, as do 4800 and 2400 samples, which leave one channel of 4800. An empty list and a
// response without samples both install nothing.
INSTANTIATE_TEST_SUITE_P (Layouts, ReverbRoom,
    testing::Values (Installed { { "Mono" }, { 4800 }, 1 }, Installed { { "Stereo" }, { 4800, 4800 }, 2 },
        Installed { { "TrueStereo" }, { 4800, 4800, 4800, 4800 }, 4 },
        Installed { { "ThreeChannels" }, { 4800, 4800, 4800 }, 1 },
        Installed { { "UnequalLengths" }, { 4800, 2400 }, 1 }, Installed { { "Nothing" }, {}, 0 },
        Installed { { "EmptyResponse" }, { 0 }, 0 }),
    test::RowName());

namespace
{
/** A move of one knob the room's shape follows, smaller or larger than its threshold. */
struct Nudge : test::Row
{
    // A pointer to member lets one test body move whichever knob the row names.
    float Controls::*knob;
    float by;
    bool reshapes;
};

class ReverbReshapeAfter : public testing::TestWithParam<Nudge>
{
};
} // namespace

TEST_P (ReverbReshapeAfter, ANudgeReshapesOnlyPastItsThreshold)
{
    Reverb reverb;
    Controls controls;
    reverb.prepare (rate, blockSize, controls);
    reverb.setRoom ({ decayingRoom (4800, 1) }, rate, "room", controls);
    const auto before = reverb.lastShape();

    controls.*GetParam().knob += GetParam().by;
    reverb.followRoomShape (controls, false);
    EXPECT_EQ (! sameShape (reverb.lastShape(), before), GetParam().reshapes);
}

// Each pair closes in on a threshold from both sides: between 0.004 and 0.006 for decay, between
// 0.3 and 0.5 for size and early. The early rows move downwards, so the distance must count
// without its sign. Mix moves by 50 and must reshape nothing, as it is no part of the shape.
INSTANTIATE_TEST_SUITE_P (Thresholds, ReverbReshapeAfter,
    testing::Values (Nudge { { "DecayBelow" }, &Controls::decay, 0.004f, false },
        Nudge { { "DecayPast" }, &Controls::decay, 0.006f, true },
        Nudge { { "SizeBelow" }, &Controls::size, 0.3f, false }, Nudge { { "SizePast" }, &Controls::size, 0.5f, true },
        Nudge { { "EarlyBelow" }, &Controls::early, -0.3f, false },
        Nudge { { "EarlyPast" }, &Controls::early, -0.5f, true }, Nudge { { "Mix" }, &Controls::mix, 50.0f, false }),
    test::RowName());

TEST (ReverbReshape, MovesBelowTheThresholdAddUp)
{
    Reverb reverb;
    Controls controls;
    reverb.prepare (rate, blockSize, controls);
    reverb.setRoom ({ decayingRoom (4800, 1) }, rate, "room", controls);

    controls.size = 50.3f;
    reverb.followRoomShape (controls, false);
    EXPECT_EQ (reverb.lastShape().size, 50.0f);
    // This is 0.3 from the previous call but 0.6 from the 50 last applied. Measuring from the
    // applied shape keeps a slow turn of the knob from slipping through in small steps.
    controls.size = 50.6f;
    reverb.followRoomShape (controls, false);
    EXPECT_FLOAT_EQ (reverb.lastShape().size, 50.6f);
}

TEST (ReverbReshape, OfflineTheRenderReshapesAndTheTimerDoesNot)
{
    Reverb reverb;
    Controls controls;
    controls.space = (float) room::roomFileSpace;
    reverb.prepare (rate, blockSize, controls);
    reverb.setRoom ({ decayingRoom (4800, 1) }, rate, "room", controls);
    reverb.followTransport (0, true);

    // Where a reshape sounds must depend on the render alone, never on when the timer fires.
    controls.decay = 0.5f;
    // This call plays the timer's part during an offline render and must leave the shape as it
    // was. The process call below then has to take up the new decay within a single block.
    reverb.followRoomShape (controls, true);
    EXPECT_EQ (reverb.lastShape().decay, room::defaultOf (room::ids::decay));

    auto block = test::silence (2, blockSize);
    reverb.process (block.getWritePointer (0), block.getWritePointer (1), blockSize, controls);
    EXPECT_EQ (reverb.lastShape().decay, 0.5f);
}

TEST (ReverbPaths, TheRoomFileTakesOverInPathFadeSeconds)
{
    // Without a room the room-file path plays its input as it came: once the hand-over ends, the
    // output is the input itself.
    Reverb reverb;
    Controls controls;
    controls.space = 2; // Hall
    controls.mix = 100;
    reverb.prepare (rate, blockSize, controls);
    // Controls are captured by reference, so the change of space below reaches the next call. The
    // audio is taken by value, which leaves the caller's noise untouched for the comparison.
    const auto play = [&] (juce::AudioBuffer<float> audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
            reverb.process (audio.getWritePointer (0, start), audio.getWritePointer (1, start),
                std::min (blockSize, audio.getNumSamples() - start), controls);
        return audio;
    };
    // A second of noise fills the hall first, so that the fade has a ringing tail to hand over
    // from. The output itself is not needed.
    play (test::noise (2, (int) rate, 3));

    controls.space = (float) room::roomFileSpace;
    const auto noise = test::noise (2, (int) rate, 4);
    const auto out = play (noise);

    const int fadeSamples = (int) std::lround (Reverb::pathFadeSeconds * rate);
    // The room-file path returns its input here, so whatever differs from the input is the hall's
    // remaining share.
    const auto heardOfTheHall = [&] (int i) { return std::abs (out.getSample (0, i) - noise.getSample (0, i)); };
    EXPECT_GT (heardOfTheHall (fadeSamples - 480), 1e-4f) << "10 ms before its end the fade still plays the hall";
    EXPECT_LT (heardOfTheHall (fadeSamples - 1), 1e-6f) << "the fade ends after its length";

    // From the block after the fade on, the room-file path plays alone.
    const int alone = (fadeSamples + blockSize - 1) / blockSize * blockSize;
    EXPECT_TRUE (test::sameSamples (test::part (out, alone, 4800), test::part (noise, alone, 4800)));
}
