#include "support/Hosted.h"
#include "support/PlayHead.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

#include <limits>

// What the built plug-in plays depends on the input, its settings and the host's timeline alone:
// one broken sample upstream does not silence it, and a render from a position of the timeline
// plays what playback through that position plays.
namespace
{
constexpr double rate = test::hostRate;
constexpr int blockSize = test::hostBlock;
const char* const spaces[] { "Room", "Chamber", "Hall", "Plate", "Room file" };

/** The plug-in in one space at full mix, a room loaded for "Room file", rendering offline so that
    the room is ready from the first block. */
hosting::Loaded loadInSpace (const char* space, int channels, const juce::File& roomFile)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    juce::String error;
    if (! hosting::useChannels (plugin, channels))
        throw std::runtime_error ("no such bus");
    if (juce::String (space) == "Room file" && ! hosting::loadRoom (plugin, roomFile, error))
        throw std::runtime_error (error.toStdString());
    for (const auto& [name, value] : { std::pair { "Space", space }, { "Mix", "100" } })
        if (! hosting::setParameter (plugin, name, value, error))
            throw std::runtime_error (error.toStdString());
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (rate, blockSize);
    return loaded;
}

/** Plays audio in blocks, the transport (if any) moving on with them. */
void play (
    juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int block, test::PlayHead* head = nullptr)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        const int length = std::min (block, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        plugin.processBlock (view, midi);
        if (head != nullptr)
            head->position += length;
    }
}

using test::part;

struct RoomFile
{
    juce::TemporaryFile file { ".wav" };
    RoomFile() { test::writeRoomFile (file.getFile()); }
};

//==============================================================================
struct BadSample : test::Row
{
    float value;
};

constexpr float infinity = std::numeric_limits<float>::infinity();
const BadSample badSamples[] { { "NaN", std::numeric_limits<float>::quiet_NaN() }, { "PlusInfinity", infinity },
    { "MinusInfinity", -infinity }, { "OneE30", 1.0e30f } };

class HostedBadSample : public testing::TestWithParam<std::tuple<BadSample, int, int>>
{
};

TEST_P (HostedBadSample, PlaysAsSilenceAndTheReverbCarriesOn)
{
    const auto [bad, spaceIndex, channels] = GetParam();
    RoomFile room;
    auto faulty = loadInSpace (spaces[spaceIndex], channels, room.file.getFile());
    auto clean = loadInSpace (spaces[spaceIndex], channels, room.file.getFile());

    // One broken sample in the first block, then half a second of silence.
    const int quiet = (int) (0.5 * rate);
    auto broken = test::silence (channels, blockSize + quiet);
    broken.setSample (0, 100, bad.value);
    play (*faulty.instance, broken, blockSize);
    auto silent = test::silence (channels, blockSize + quiet);
    play (*clean.instance, silent, blockSize);

    const auto after = part (broken, blockSize, quiet);
    EXPECT_TRUE (test::allFinite (after));
    EXPECT_LE (after.getMagnitude (0, quiet), 1.0f);

    // A fresh signal then reverberates as in an instance that never saw the broken sample.
    auto fresh = test::hostNoise (channels, (int) rate);
    auto reference = fresh;
    play (*faulty.instance, fresh, blockSize);
    play (*clean.instance, reference, blockSize);
    EXPECT_NEAR (test::energyDb (fresh), test::energyDb (reference), 0.5);
}

INSTANTIATE_TEST_SUITE_P (EverySpaceAndBus, HostedBadSample,
    testing::Combine (testing::ValuesIn (badSamples), testing::Range (0, 5), testing::Values (1, 2)),
    [] (const auto& row)
    {
        return test::testName (juce::String (std::get<0> (row.param).name) + "_" + spaces[std::get<1> (row.param)]
            + (std::get<2> (row.param) == 1 ? "_Mono" : "_Stereo"));
    });

TEST (HostedBadSample, BypassedTheHostsSignalPassesUnchanged)
{
    RoomFile room;
    auto loaded = loadInSpace ("Hall", 2, room.file.getFile());
    auto& plugin = *loaded.instance;
    juce::String error;
    ASSERT_TRUE (hosting::setParameter (plugin, "Bypass", "On", error)) << error;
    auto first = test::hostNoise (2, blockSize);
    play (plugin, first, blockSize);

    auto audio = test::hostNoise (2, 4 * blockSize);
    audio.setSample (1, 700, std::numeric_limits<float>::quiet_NaN());
    const auto input = audio;
    play (plugin, audio, blockSize);
    EXPECT_TRUE (std::isnan (audio.getSample (1, 700)));
    audio.setSample (1, 700, 0.0f);
    auto expected = input;
    expected.setSample (1, 700, 0.0f);
    EXPECT_TRUE (test::sameSamples (audio, expected));
}

//==============================================================================
struct StartRow : test::Row
{
    int space;
    juce::int64 start; // where the render starts on the timeline
    int sameAs; // where a render from 0 has the modulation as at start: a whole number of its cycles away
};

// The sines repeat every 100 s (4.8 million samples at 48 kHz), the room's drift every 2 s: 448
// hundred-second cycles take a position past 2^31.
constexpr juce::int64 pastTwoTo31 = 448LL * 4'800'000;

class HostedTimeline : public testing::TestWithParam<StartRow>
{
};

TEST_P (HostedTimeline, ARenderFromAPositionPlaysWhatPlaybackThroughItPlays)
{
    const auto& row = GetParam();
    RoomFile room;
    const int length = (int) rate;
    // The room path fades its wet signal in over 20 ms on entering, wherever it starts.
    const int settled = spaces[row.space] == juce::String ("Room file") ? (int) (0.02 * rate) : 0;
    const auto burst = test::hostNoise (2, (int) (0.05 * rate));

    auto reference = loadInSpace (spaces[row.space], 2, room.file.getFile());
    test::PlayHead fromZero;
    reference.instance->setPlayHead (&fromZero);
    auto whole = test::silence (2, row.sameAs + length);
    for (int ch = 0; ch < 2; ++ch)
        whole.copyFrom (ch, row.sameAs, burst, ch, 0, burst.getNumSamples());
    play (*reference.instance, whole, blockSize, &fromZero);

    auto later = loadInSpace (spaces[row.space], 2, room.file.getFile());
    test::PlayHead fromStart;
    fromStart.position = row.start;
    later.instance->setPlayHead (&fromStart);
    auto rendered = test::silence (2, length);
    for (int ch = 0; ch < 2; ++ch)
        rendered.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
    play (*later.instance, rendered, 333, &fromStart);

    EXPECT_LT (test::differenceDb (
                   part (whole, row.sameAs + settled, length - settled), part (rendered, settled, length - settled)),
        -120.0);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, HostedTimeline,
    testing::Values (StartRow { "Room", 0, 123457, 123457 }, StartRow { "Chamber", 1, 123457, 123457 },
        StartRow { "Hall", 2, 123457, 123457 }, StartRow { "Plate", 3, 123457, 123457 },
        StartRow { "RoomFile", 4, 123457, 123457 }, StartRow { "Hall_PastTwoTo31", 2, pastTwoTo31 + 96001, 96001 },
        StartRow { "RoomFile_PastTwoTo31", 4, pastTwoTo31 + 96001, 96001 }),
    test::RowName());

TEST (HostedTimeline, WithoutAPlayHeadTheModulationRunsFreely)
{
    // The command-line host has no timeline: an instance that played a while has its sines elsewhere.
    RoomFile room;
    auto fresh = loadInSpace ("Hall", 2, room.file.getFile());
    auto seasoned = loadInSpace ("Hall", 2, room.file.getFile());
    auto before = test::silence (2, 30000);
    play (*seasoned.instance, before, blockSize);

    auto a = test::hostNoise (2, (int) rate), b = a;
    play (*fresh.instance, a, blockSize);
    play (*seasoned.instance, b, blockSize);
    EXPECT_GT (test::differenceDb (a, b), -80.0);
}
} // namespace
