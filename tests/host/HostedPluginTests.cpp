#include "support/Hosted.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = test::hostRate;
constexpr int blockSize = test::hostBlock;
using test::noise;

hosting::Loaded loadPlugin()
{
    return test::loadVst3();
}

void setOrFail (juce::AudioPluginInstance& plugin, const char* name, const char* value)
{
    juce::String error;
    ASSERT_TRUE (hosting::setParameter (plugin, name, value, error)) << error;
}
} // namespace

TEST (HostedPlugin, IdentifiesItselfAsDesigned)
{
    const auto loaded = loadPlugin();
    EXPECT_EQ (loaded.description.name, "VE Zeveru");
    EXPECT_EQ (loaded.description.manufacturerName, "Tessaly");
    EXPECT_EQ (loaded.description.version, "1.8.1");
    EXPECT_EQ (loaded.description.category, "Fx");
    EXPECT_FALSE (loaded.description.isInstrument);

    auto& plugin = *loaded.instance;
    EXPECT_NEAR (plugin.getTailLengthSeconds(), 10.0, 1e-6);
    EXPECT_EQ (plugin.getLatencySamples(), 0);
    EXPECT_EQ (plugin.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (hosting::useChannels (plugin, 1));
    EXPECT_FALSE (hosting::useChannels (plugin, 6));
}

TEST (HostedPlugin, ListsTheFourteenParametersWithTheirDefaults)
{
    struct Row
    {
        const char* name;
        const char* lowest;
        const char* highest;
        const char* defaultText;
    };
    const Row expected[] {
        { "Space", "Room", "Room file", "Room" },
        { "Size", "0", "100", "50" },
        { "Decay", "0.20", "10.00", "1.60" },
        { "Pre-delay", "0.0", "250.0", "8.0" },
        { "Early", "0", "100", "70" },
        { "Bass", "-100", "100", "0" },
        { "Highs", "0", "100", "55" },
        { "Mod", "0", "100", "30" },
        { "Mix", "0", "100", "25" },
        { "Send EQ", "Off", "D", "Off" },
        { "Send EQ Position", "Pre", "Post", "Pre" },
        { "Input Gain", "-24.0", "24.0", "0.0" },
        { "Output Gain", "-24.0", "24.0", "0.0" },
        { "Bypass", "Off", "On", "Off" },
    };

    const auto loaded = loadPlugin();
    const auto& params = loaded.instance->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expected));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expected[i];
        auto* p = params[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getText (0.0f, 32), row.lowest);
        EXPECT_EQ (p->getText (1.0f, 32), row.highest);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 32), row.defaultText);
    }

    // The plug-in names its own bypass, so the wrapper adds none, and the host sees it as such.
    EXPECT_EQ (loaded.instance->getBypassParameter(), params[13]);
}

TEST (HostedPlugin, OpensItsEditorInTheFamilyFrame)
{
    const auto loaded = loadPlugin();
    std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The reverb panel (800 x 540) with a 64-pixel meter at each side and the 78-pixel strip under
    // it, at the default scale of a fresh user.
    EXPECT_EQ (editor->getWidth(), 928);
    EXPECT_EQ (editor->getHeight(), 618);
}

TEST (HostedPlugin, SetsParametersByPlainValue)
{
    auto loaded = loadPlugin();
    auto& plugin = *loaded.instance;

    setOrFail (plugin, "Decay", "2.5");
    setOrFail (plugin, "Space", "Hall");
    setOrFail (plugin, "pre-delay", "35");

    EXPECT_EQ (hosting::findParameter (plugin, "Decay")->getCurrentValueAsText(), "2.50");
    EXPECT_EQ (hosting::findParameter (plugin, "Space")->getCurrentValueAsText(), "Hall");
    EXPECT_NEAR (hosting::findParameter (plugin, "Pre-delay")->getValue(), 0.5f, 1e-4f);

    juce::String error;
    EXPECT_FALSE (hosting::setParameter (plugin, "Tension", "1", error));
}

TEST (HostedPlugin, StateCarriesIntoASecondInstance)
{
    auto first = loadPlugin();
    setOrFail (*first.instance, "Decay", "3.3");
    setOrFail (*first.instance, "Space", "Plate");
    setOrFail (*first.instance, "Send EQ", "C");
    setOrFail (*first.instance, "Output Gain", "-6.5");

    // The hosted instance hands parameter changes to the plug-in with its next block.
    auto warmUp = noise (2, blockSize);
    first.instance->prepareToPlay (sampleRate, blockSize);
    hosting::processInBlocks (*first.instance, warmUp, blockSize);

    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);

    auto second = loadPlugin();
    second.instance->setStateInformation (state.getData(), (int) state.getSize());

    for (auto* name : { "Decay", "Space", "Send EQ", "Output Gain", "Mix" })
        EXPECT_EQ (hosting::findParameter (*second.instance, name)->getCurrentValueAsText(),
                   hosting::findParameter (*first.instance, name)->getCurrentValueAsText())
            << name;
}

TEST (HostedPlugin, BypassedAudioPassesBitExact)
{
    for (int channels : { 1, 2 })
    {
        auto loaded = loadPlugin();
        auto& plugin = *loaded.instance;
        ASSERT_TRUE (hosting::useChannels (plugin, channels));
        setOrFail (plugin, "Bypass", "On");
        plugin.prepareToPlay (sampleRate, blockSize);

        // The first block carries the bypass change in; from the second on the output is the input.
        auto first = noise (channels, blockSize);
        hosting::processInBlocks (plugin, first, blockSize);

        const auto input = noise (channels, 10 * blockSize);
        auto output = input;
        hosting::processInBlocks (plugin, output, blockSize);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << channels << " channels, sample " << i;
    }
}

TEST (HostedPlugin, ProducesFiniteAudioAtEveryRateAndOddBlockSizes)
{
    for (double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
        for (int block : { 1, 37, 4096 })
        {
            auto loaded = loadPlugin();
            auto& plugin = *loaded.instance;
            plugin.prepareToPlay (rate, block);
            auto audio = noise (2, 8192);
            hosting::processInBlocks (plugin, audio, block);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << rate << " Hz, block " << block;
            plugin.releaseResources();
        }
}

TEST (HostedPlugin, AProjectWithARoomPlaysTheSameInASecondInstance)
{
    juce::TemporaryFile roomFile (".wav");
    test::writeRoomFile (roomFile.getFile());
    juce::String error;

    auto first = loadPlugin();
    ASSERT_TRUE (hosting::loadRoom (*first.instance, roomFile.getFile(), error)) << error;
    // The room's drift is a slow sine whose phase depends on how long an instance has run: hold it still.
    setOrFail (*first.instance, "Mod", "0");
    setOrFail (*first.instance, "Mix", "60");
    test::settle (*first.instance);
    EXPECT_EQ (hosting::findParameter (*first.instance, "Space")->getCurrentValueAsText(), "Room file");

    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    auto second = loadPlugin();
    second.instance->setStateInformation (state.getData(), (int) state.getSize());
    test::settle (*second.instance);

    const auto input = noise (2, 20 * blockSize);
    auto a = input, b = input;
    hosting::processInBlocks (*first.instance, a, blockSize);
    hosting::processInBlocks (*second.instance, b, blockSize);

    EXPECT_GT (test::largestDifference (a, input), 0.01f) << "the room plays";
    EXPECT_LT (test::differenceDb (a, b), -100.0f);
}

// A corrupt automation lane, a script or a buggy host can hand any parameter a normalised value
// that is not a number, infinite or outside 0..1: the plug-in must play on, and play numbers.
class HostedParameterAbuse : public testing::TestWithParam<const char*>
{
};

TEST_P (HostedParameterAbuse, PlaysFiniteAudioWhateverValueAHostSends)
{
    auto loaded = loadPlugin();
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (sampleRate, blockSize);
    auto* parameter = hosting::findParameter (plugin, GetParam());
    ASSERT_NE (parameter, nullptr);

    constexpr float inf = std::numeric_limits<float>::infinity();
    for (float value : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f })
    {
        parameter->setValue (value);
        auto audio = noise (2, (int) sampleRate);
        hosting::processInBlocks (plugin, audio, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << value << " at sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryParameter, HostedParameterAbuse,
    testing::Values ("Space", "Size", "Decay", "Pre-delay", "Early", "Bass", "Highs", "Mod", "Mix", "Send EQ",
        "Send EQ Position", "Input Gain", "Output Gain", "Bypass"),
    [] (const auto& info) { return juce::String (info.param).removeCharacters (" -").toStdString(); });
