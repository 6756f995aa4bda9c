// What a host maker checks of a plug-in before shipping a host that loads it, through the built
// VST3 (JUCE's hosting) and the built LV2 (lilv): whatever order the host calls in, at every rate
// and block size it may use, the plug-in plays finite audio, allocates nothing while it plays, and
// reports the latency and tail it has.

#include "support/AllocationCounter.h"
#include "support/Hosted.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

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

namespace
{
/** What a host does to a playing plug-in, beyond calling it in order; run through each format. */
struct HostAction : test::Row
{
    void (*run) (const test::HostFormat&, juce::AudioPluginInstance&);
};

constexpr double actionRate = 48000.0;

/** A host's audio thread: plays blocks of noise through the plug-in until stopped. */
class PlayingThread
{
public:
    explicit PlayingThread (juce::AudioPluginInstance& plugin)
        : thread (
            [this, &plugin]
            {
                while (! stop)
                    if (! test::allFinite (play (plugin, { 256 })))
                        finite = false;
            })
    {
    }

    ~PlayingThread() { stopAndTellIfFinite(); }

    bool stopAndTellIfFinite()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        return finite;
    }

private:
    std::atomic<bool> stop { false }, finite { true };
    std::thread thread;
};

/** Every parameter moved to random values before blocks of random length, a third of them a
    single sample long, so that changes land at both edges of blocks. */
void automateEveryParameter (const test::HostFormat& format, juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (actionRate, 512);
    play (plugin, { 512 });
    auto parameters = plugin.getParameters();
    juce::Random random (31);
    auto audio = test::hostNoise (2, 512 * 300);
    juce::MidiBuffer midi;
    long allocations = 0;
    std::vector<int> blocks;
    {
        AllocationCounter counter ("VE Zeveru.so");
        for (int start = 0, step = 0; start < audio.getNumSamples(); ++step)
        {
            auto* parameter = parameters[step % parameters.size()];
            parameter->setValue (random.nextFloat());
            const int length = std::min (step % 3 == 0 ? 1 : 1 + random.nextInt (512), audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, length);
            plugin.processBlock (view, midi);
            blocks.push_back (length);
            start += length;
        }
        allocations = counter.count();
    }
    EXPECT_TRUE (test::allFinite (audio));
    if (AllocationCounter::isAvailable())
    {
        EXPECT_LE (allocations, allocationsOfJuce7Wrapper (format, blocks)) << "allocations while automated";
    }

    // The values the automation left reach a second instance through the state, and come back.
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    auto second = format.load();
    second.instance->setStateInformation (state.getData(), (int) state.getSize());
    second.instance->prepareToPlay (actionRate, 512);
    play (*second.instance, { 512 });
    const auto first = hosting::pluginStateXml (plugin);
    const auto restored = hosting::pluginStateXml (*second.instance);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (restored, nullptr);
    // A host reads the values back, not the state: those the plug-in snapped to its steps may
    // stand a little apart on the first instance, which keeps what the host sent (a choice up to
    // half a step).
    for (int i = 0; i < parameters.size(); ++i)
    {
        const int steps = parameters[i]->getNumSteps();
        const float tolerance = steps < 100 ? 0.5f / (float) (steps - 1) + 1.0e-3f : 0.01f;
        EXPECT_NEAR (second.instance->getParameters()[i]->getValue(), parameters[i]->getValue(), tolerance)
            << parameters[i]->getName (64) << " after the round trip";
    }
    EXPECT_TRUE (restored->isEquivalentTo (first.get(), true))
        << "saved:    " << first->toString (juce::XmlElement::TextFormat().singleLine())
        << "\nrestored: " << restored->toString (juce::XmlElement::TextFormat().singleLine());
}

/** The host saves and restores the state on its message thread while its audio thread plays. */
void restoreStateWhileAudioRuns (const test::HostFormat&, juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (actionRate, 256);
    auto* decay = hosting::findParameter (plugin, "Decay");
    ASSERT_NE (decay, nullptr);
    PlayingThread audio (plugin);
    juce::MemoryBlock low, high;
    decay->setValue (0.1f);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    plugin.getStateInformation (low);
    decay->setValue (0.9f);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    plugin.getStateInformation (high);
    for (int round = 0; round < 20; ++round)
    {
        const auto& state = round % 2 == 0 ? low : high;
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (audio.stopAndTellIfFinite());
    EXPECT_NEAR (decay->getValue(), 0.9f, 1e-3f) << "the state restored last";
}

/** Silence in gives silence out once the reported tail has passed. */
void fallSilentAfterTheTail (const test::HostFormat& format, juce::AudioPluginInstance& plugin)
{
    // JUCE's LV2 hosting has no way to ask for a tail (LV2 has none): the VST3's ten seconds.
    const double tailSeconds = juce::String (format.name) == "Lv2" ? 10.0 : plugin.getTailLengthSeconds();
    EXPECT_DOUBLE_EQ (tailSeconds, 10.0);
    plugin.prepareToPlay (actionRate, 1024);
    auto audio = test::silence (2, (int) ((0.5 + tailSeconds + 0.5) * actionRate));
    audio.copyFrom (0, 0, test::hostNoise (2, (int) (0.5 * actionRate)), 0, 0, (int) (0.5 * actionRate));
    audio.copyFrom (1, 0, test::hostNoise (2, (int) (0.5 * actionRate)), 1, 0, (int) (0.5 * actionRate));
    play (plugin, blocksOf (1024, audio.getNumSamples() / 1024), audio);
    const int afterTail = (int) ((0.5 + tailSeconds) * actionRate);
    EXPECT_LT (
        test::part (audio, afterTail, audio.getNumSamples() / 1024 * 1024 - afterTail).getMagnitude (0, 1024), 1.0e-6f)
        << "after the tail, at the default decay";
}

/** The host's own bypass (the parameter it is told is the bypass) passes the input unchanged. */
void passTheInputWhenTheHostBypasses (const test::HostFormat&, juce::AudioPluginInstance& plugin)
{
    auto* bypass = plugin.getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the host finds no bypass";
    plugin.prepareToPlay (actionRate, 512);
    play (plugin, blocksOf (512, 4));
    bypass->setValue (1.0f);
    play (plugin, blocksOf (512, 2)); // carries the change in and fades over 8 ms
    const auto input = test::hostNoise (2, 512 * 10);
    auto output = input;
    play (plugin, blocksOf (512, 10), output);
    EXPECT_TRUE (test::sameSamples (output, input));
}

/** Mono and stereo, in as out, are taken (an LV2's ports are fixed when it is built: stereo);
    anything else is refused. */
void takeTheLayoutsAsDesigned (const test::HostFormat& format, juce::AudioPluginInstance& plugin)
{
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;
    EXPECT_EQ (plugin.setBusesLayout (layout (Set::mono(), Set::mono())), juce::String (format.name) == "Vst3");
    EXPECT_TRUE (plugin.setBusesLayout (layout (Set::stereo(), Set::stereo())));
    for (const auto& [in, out] : { std::pair { Set::mono(), Set::stereo() }, { Set::stereo(), Set::mono() },
             { Set::create5point1(), Set::create5point1() }, { Set::quadraphonic(), Set::quadraphonic() } })
        EXPECT_FALSE (plugin.setBusesLayout (layout (in, out)))
            << in.getDescription() << " to " << out.getDescription();
    EXPECT_EQ (plugin.getMainBusNumInputChannels(), 2);
    plugin.prepareToPlay (actionRate, 512);
    EXPECT_EQ (plugin.getLatencySamples(), 0);
    EXPECT_TRUE (test::allFinite (play (plugin, blocksOf (512, 4))));
}

/** The editor opened, scaled and closed three times while the host's audio thread plays. */
void openScaleAndCloseTheEditorWhileAudioRuns (const test::HostFormat& format, juce::AudioPluginInstance& plugin)
{
    // JUCE's LV2 hosting embeds the editor in an X window: it needs a display.
    if (juce::String (format.name) == "Lv2" && std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display for the LV2's editor";
    plugin.prepareToPlay (actionRate, 256);
    PlayingThread audio (plugin);
    for (const float scale : { 1.0f, 1.5f, 2.5f })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (scale);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        plugin.editorBeingDeleted (editor.get());
    }
    EXPECT_TRUE (audio.stopAndTellIfFinite());
}

const HostAction hostActions[] {
    { "EditorOpenedScaledAndClosedWhileAudioRuns", openScaleAndCloseTheEditorWhileAudioRuns },
    { "AutomationOfEveryParameterAtBlockEdges", automateEveryParameter },
    { "StateRestoredWhileAudioRuns", restoreStateWhileAudioRuns },
    { "SilenceAfterTheTail", fallSilentAfterTheTail },
    { "BypassAsTheHostDrivesIt", passTheInputWhenTheHostBypasses },
    { "BusLayouts", takeTheLayoutsAsDesigned },
};

class HostAct : public testing::TestWithParam<std::tuple<test::HostFormat, HostAction>>
{
};
} // namespace

TEST_P (HostAct, AsAHostMakerChecks)
{
    const auto& [format, action] = GetParam();
    auto loaded = format.load();
    action.run (format, *loaded.instance);
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostAct,
    testing::Combine (testing::ValuesIn (test::hostFormats), testing::ValuesIn (hostActions)),
    [] (const auto& row)
    { return test::testName (juce::String (std::get<0> (row.param).name) + "_" + std::get<1> (row.param).name); });
