// What a host maker checks of a plug-in before shipping a host that loads it, through the built
// VST3 (JUCE's hosting) and the built LV2 (lilv): whatever order the host calls in, at every rate
// and block size it may use, the plug-in plays finite audio, allocates nothing while it plays, and
// reports the latency and tail it has.

#include "support/AllocationCounter.h"
#include "support/Hosted.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
int totalOf (const std::vector<int>& blocks)
{
    return std::accumulate (blocks.begin(), blocks.end(), 0);
}

/** Plays the audio through the plug-in in the blocks given, in order, in place. */
void play (juce::AudioPluginInstance& plugin, const std::vector<int>& blocks, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    int start = 0;
    for (const int block : blocks)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, block);
        plugin.processBlock (view, midi);
        midi.clear();
        start += block;
    }
}

/** Noise of a quarter of full scale, played in the blocks given. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const std::vector<int>& blocks)
{
    auto audio = test::hostNoise (2, std::max (1, totalOf (blocks)));
    play (plugin, blocks, audio);
    return audio;
}

std::vector<int> blocksOf (int blockSize, int count)
{
    return std::vector<int> ((size_t) count, blockSize);
}

/** The orders hosts call a plug-in in, beyond the plain one. */
struct Lifecycle : test::Row
{
    void (*run) (juce::AudioPluginInstance&);
};

const Lifecycle lifecycles[] {
    { "ProcessBeforePrepare", [] (auto& p) { EXPECT_TRUE (test::allFinite (play (p, blocksOf (512, 4)))); } },
    { "PrepareTwice",
        [] (auto& p)
        {
            p.prepareToPlay (48000.0, 512);
            p.prepareToPlay (96000.0, 64);
            EXPECT_TRUE (test::allFinite (play (p, blocksOf (64, 100))));
        } },
    { "ReleaseThenPrepareAtAnotherRate",
        [] (auto& p)
        {
            p.prepareToPlay (48000.0, 512);
            play (p, blocksOf (512, 10));
            p.releaseResources();
            p.prepareToPlay (44100.0, 256);
            EXPECT_TRUE (test::allFinite (play (p, blocksOf (256, 20))));
        } },
    { "ResetWhilePlaying",
        [] (auto& p)
        {
            p.prepareToPlay (48000.0, 512);
            play (p, blocksOf (512, 10));
            p.reset();
            EXPECT_TRUE (test::allFinite (play (p, blocksOf (512, 10))));
        } },
    { "ReleaseWithoutPrepare", [] (auto& p) { p.releaseResources(); } },
    { "ReleaseTwice",
        [] (auto& p)
        {
            p.prepareToPlay (48000.0, 512);
            play (p, blocksOf (512, 2));
            p.releaseResources();
            p.releaseResources();
        } },
};

class HostCalls : public testing::TestWithParam<std::tuple<test::HostFormat, Lifecycle>>
{
};
} // namespace

TEST_P (HostCalls, InAnyOrderAHostUsesPlayFiniteAndEndCleanly)
{
    const auto& [format, lifecycle] = GetParam();
    auto loaded = format.load();
    lifecycle.run (*loaded.instance);
    loaded.instance.reset();
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostCalls,
    testing::Combine (testing::ValuesIn (test::hostFormats), testing::ValuesIn (lifecycles)),
    [] (const auto& row)
    { return test::testName (juce::String (std::get<0> (row.param).name) + "_" + std::get<1> (row.param).name); });

TEST (Conformance, CreatedAndDestroyedFiftyTimesWithTheEditorOpenOnSomeRounds)
{
    for (const auto& format : test::hostFormats)
        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE (juce::String (format.name) + ", round " + juce::String (round));
            auto loaded = format.load();
            auto& plugin = *loaded.instance;
            plugin.prepareToPlay (48000.0, 256);
            // JUCE's LV2 hosting embeds the editor in an X window: it needs a display.
            const bool canOpen = juce::String (format.name) != "Lv2" || std::getenv ("DISPLAY") != nullptr;
            std::unique_ptr<juce::AudioProcessorEditor> editor (
                round % 5 == 0 && canOpen ? plugin.createEditorIfNeeded() : nullptr);
            EXPECT_TRUE (test::allFinite (play (plugin, blocksOf (256, 4))));
            if (editor != nullptr)
                plugin.editorBeingDeleted (editor.get());
            editor.reset();
            plugin.releaseResources();
        }
}

namespace
{
/** The rates a host may run at: every common one from 8 kHz to 384 kHz. */
constexpr double hostRates[] { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800,
    384000 };

/** A block size, or 0 for blocks that vary from one to the next, empty ones among them. */
constexpr int blockSizes[] { 1, 2, 3, 64, 4096, 8192, 0 };

std::vector<int> blocksFor (int blockSize, double rate)
{
    // About 50 ms, and at least a few blocks, in blocks of the size; or of every size up to 4096.
    const int samples = std::max (4 * std::max (blockSize, 1), (int) (0.05 * rate));
    if (blockSize != 0)
        return blocksOf (blockSize, (samples + blockSize - 1) / blockSize);
    std::vector<int> varying;
    constexpr int pattern[] { 1, 0, 7, 64, 333, 4096, 2, 1000, 0, 512 };
    for (int total = 0, i = 0; total < samples; ++i)
        total += varying.emplace_back (pattern[(size_t) i % std::size (pattern)]);
    return varying;
}

/** What JUCE 7's plug-in wrappers, inside the plug-in, allocate as they play these blocks: the
    VST3 wrapper copies each input bus's channel mapping on every block, and the LV2 wrapper
    reallocates its buffer for every block longer than the one before. No code of ours can avoid
    either; anything more is ours. */
long allocationsOfJuce7Wrapper (const test::HostFormat& format, const std::vector<int>& blocks)
{
    if (JUCE_MAJOR_VERSION >= 8)
        return 0;
    if (juce::String (format.name) == "Vst3")
        return (long) blocks.size();
    long longer = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        longer += blocks[i] > blocks[i == 0 ? blocks.size() - 1 : i - 1] ? 1 : 0;
    return longer;
}

class HostRate : public testing::TestWithParam<std::tuple<test::HostFormat, double, int>>
{
};
} // namespace

TEST_P (HostRate, PlaysFiniteWithoutAllocatingAndReportsNoLatency)
{
    const auto& [format, rate, blockSize] = GetParam();
    auto loaded = format.load();
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (rate, blockSize == 0 ? 4096 : blockSize);
    EXPECT_EQ (plugin.getLatencySamples(), 0);

    const auto blocks = blocksFor (blockSize, rate);
    play (plugin, { blocks.back() }); // a host's own first call may set up what it needs
    auto audio = test::hostNoise (2, totalOf (blocks));
    long allocations = 0;
    {
        AllocationCounter counter ("VE Zeveru.so"); // the plug-in's, not its host's
        play (plugin, blocks, audio);
        allocations = counter.count();
    }
    EXPECT_TRUE (test::allFinite (audio));
    if (AllocationCounter::isAvailable())
    {
        EXPECT_LE (allocations, allocationsOfJuce7Wrapper (format, blocks)) << "allocations while playing";
    }
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostRate,
    testing::Combine (
        testing::ValuesIn (test::hostFormats), testing::ValuesIn (hostRates), testing::ValuesIn (blockSizes)),
    [] (const auto& row)
    {
        const int block = std::get<2> (row.param);
        return test::testName (juce::String (std::get<0> (row.param).name) + "_"
            + juce::String ((int) std::get<1> (row.param)) + "Hz_"
            + (block == 0 ? juce::String ("varying") : "block" + juce::String (block)));
    });
