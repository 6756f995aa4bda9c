/*
 * Loads the built VST3 as a host does and checks what the host sees and hears: identity,
 * parameters, editor size, saved state, bypass, room files and bad parameter values. Each test
 * loads its own instance, so nothing carries over from one to the next. A parameter set from
 * outside reaches the plug-in with the next block played, so tests that save state or compare
 * audio play something in between. Audio is processed in place, which is why the comparisons keep
 * an untouched copy of the input. The state tests save from one instance, restore into a second
 * and compare the two.
 */
#include "room/files/RoomText.h"
#include "support/Hosted.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = test::hostRate;
constexpr int blockSize = test::hostBlock;
using test::hostNoise;

hosting::Loaded loadPlugin()
{
    return test::loadVst3();
}

// Takes the value as text, in the units the control shows. A failed ASSERT leaves only this
// helper: the calling test is marked as failed but runs on.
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
    EXPECT_EQ (loaded.description.version, ZEVERU_VERSION);
    EXPECT_EQ (loaded.description.category, "Fx");
    EXPECT_FALSE (loaded.description.isInstrument);

    auto& plugin = *loaded.instance;
    EXPECT_NEAR (plugin.getTailLengthSeconds(), 10.0, 1e-6);
    EXPECT_EQ (plugin.getLatencySamples(), 0);
    EXPECT_EQ (plugin.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin.getMainBusNumOutputChannels(), 2);
    // Asked last, because taking a mono layout would change the channel counts checked above.
    EXPECT_TRUE (hosting::useChannels (plugin, 1));
    EXPECT_FALSE (hosting::useChannels (plugin, 6));
}

TEST (HostedPlugin, ListsTheFourteenParametersInOrder)
{
    const auto loaded = loadPlugin();
    const auto& params = loaded.instance->getParameters();
    // Stops here on a mismatch, since the loop and params[13] below index by the expected count.
    ASSERT_EQ (params.size(), (int) std::size (test::hostedParameters));
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (64), test::hostedParameters[i].name) << "parameter " << i;

    // The plug-in names its own bypass, so the wrapper adds none, and the host sees it as such.
    EXPECT_EQ (loaded.instance->getBypassParameter(), params[13]);
}

class HostedParameterTexts : public testing::TestWithParam<test::HostedParameter>
{
};

// Normalised 0 and 1 are the two ends of the range, and the default is given on the same scale.
// The texts must match exactly, units and decimals included.
TEST_P (HostedParameterTexts, ShowTheRangeAndTheDefault)
{
    const auto& row = GetParam();
    const auto loaded = loadPlugin();
    auto* p = hosting::findParameter (*loaded.instance, row.name);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getText (0.0f, 32), row.lowest);
    EXPECT_EQ (p->getText (1.0f, 32), row.highest);
    EXPECT_EQ (p->getText (p->getDefaultValue(), 32), row.defaultText);
}

INSTANTIATE_TEST_SUITE_P (
    EveryParameter, HostedParameterTexts, testing::ValuesIn (test::hostedParameters), test::RowName());

TEST (HostedPlugin, OpensItsEditorInTheFamilyFrame)
{
    const auto loaded = loadPlugin();
    // Declared after the plug-in, so it is destroyed first: an editor must not outlive its
    // processor.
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
    // Written in lower case on purpose: the lookup must find "Pre-delay" all the same.
    setOrFail (plugin, "pre-delay", "35");

    EXPECT_EQ (hosting::findParameter (plugin, "Decay")->getCurrentValueAsText(), "2.50");
    EXPECT_EQ (hosting::findParameter (plugin, "Space")->getCurrentValueAsText(), "Hall");
    // The host sees the normalised value, and 35 has to land in the middle of the control's
    // travel.
    EXPECT_NEAR (hosting::findParameter (plugin, "Pre-delay")->getValue(), 0.5f, 1e-4f);

    juce::String error;
    // The plug-in has no parameter of this name, so setting it must report failure.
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
    auto warmUp = hostNoise (2, blockSize);
    // Has to come before the first block, and the block before the state is read, or the state
    // could miss the four values set above.
    first.instance->prepareToPlay (sampleRate, blockSize);
    hosting::processInBlocks (*first.instance, warmUp, blockSize);

    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);

    auto second = loadPlugin();
    second.instance->setStateInformation (state.getData(), (int) state.getSize());

    // Mix was never set, so it shows that an untouched value also comes through alike.
    for (auto* name : { "Decay", "Space", "Send EQ", "Output Gain", "Mix" })
        EXPECT_EQ (hosting::findParameter (*second.instance, name)->getCurrentValueAsText(),
            hosting::findParameter (*first.instance, name)->getCurrentValueAsText())
            << name;
}

class HostedBypass : public testing::TestWithParam<int>
{
};

TEST_P (HostedBypass, PassesTheAudioBitExact)
{
    const int channels = GetParam();
    auto loaded = loadPlugin();
    auto& plugin = *loaded.instance;
    // The layout is chosen before prepareToPlay, which sets the plug-in up for the channels in
    // force at that moment.
    ASSERT_TRUE (hosting::useChannels (plugin, channels));
    setOrFail (plugin, "Bypass", "On");
    plugin.prepareToPlay (sampleRate, blockSize);

    // The first block carries the bypass change in; from the second on the output is the input.
    auto first = hostNoise (channels, blockSize);
    hosting::processInBlocks (plugin, first, blockSize);

    const auto input = hostNoise (channels, 10 * blockSize);
    auto output = input;
    hosting::processInBlocks (plugin, output, blockSize);
    EXPECT_TRUE (test::sameSamples (output, input));
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, HostedBypass, testing::Values (1, 2),
    [] (const auto& row) { return row.param == 1 ? std::string ("Mono") : std::string ("Stereo"); });

// The parameter is the number of channels in the room file.
class HostedRoomOf : public testing::TestWithParam<int>
{
};

TEST_P (HostedRoomOf, AProjectWithARoomPlaysTheSameInASecondInstance)
{
    // Deletes its file when destroyed. Declared first, it outlasts both instances.
    juce::TemporaryFile roomFile (".wav");
    test::writeRoomFile (roomFile.getFile(), GetParam());
    juce::String error;

    auto first = loadPlugin();
    ASSERT_TRUE (hosting::loadRoom (*first.instance, roomFile.getFile(), error)) << error;
    // The room's drift is a slow sine whose phase depends on how long an instance has run: hold it still.
    setOrFail (*first.instance, "Mod", "0");
    setOrFail (*first.instance, "Mix", "60");
    // The settings above must have reached the plug-in before its state is read below.
    test::settle (*first.instance);
    EXPECT_EQ (hosting::findParameter (*first.instance, "Space")->getCurrentValueAsText(), "Room file");

    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    auto second = loadPlugin();
    second.instance->setStateInformation (state.getData(), (int) state.getSize());
    test::settle (*second.instance);

    const auto input = hostNoise (2, 20 * blockSize);
    // Both instances get the same noise, each in its own copy, so any difference comes from the
    // plug-ins.
    auto a = input, b = input;
    hosting::processInBlocks (*first.instance, a, blockSize);
    hosting::processInBlocks (*second.instance, b, blockSize);

    // Without this check, two instances that both passed the input through would agree perfectly
    // and the test would prove nothing.
    EXPECT_GT (test::largestDifference (a, input), 0.01f) << "the room plays";
    // -100 dB is a hundred-thousandth in amplitude, which leaves room for rounding but not for a
    // different room.
    EXPECT_LT (test::differenceDb (a, b), -100.0f);

    // The project the second instance keeps still carries every channel.
    int channels = -1;
    // A state without the attribute counts as one channel. The -1 above remains only if the
    // callback never ran.
    ASSERT_TRUE (hosting::editPluginState (*second.instance,
        [&] (juce::XmlElement& xml) { channels = xml.getIntAttribute (room::roomKeys::channelCount, 1); }));
    EXPECT_EQ (channels, GetParam());
}

INSTANTIATE_TEST_SUITE_P (OneAndTwoChannels, HostedRoomOf, testing::Values (1, 2),
    [] (const auto& row) { return row.param == 1 ? std::string ("Mono") : std::string ("Stereo"); });

// A corrupt automation lane, a script or a buggy host can hand any parameter a normalised value
// that is not a number, infinite or outside 0..1: the plug-in must play on, and play numbers.
namespace
{
struct BadValue : test::Row
{
    // Handed to setValue as it is, where a host should send 0 to 1.
    float normalised;
};

constexpr float infinity = std::numeric_limits<float>::infinity();
const BadValue badValues[] { { "NaN", std::numeric_limits<float>::quiet_NaN() }, { "PlusInfinity", infinity },
    { "MinusInfinity", -infinity }, { "MinusOne", -1.0f }, { "Two", 2.0f } };

class HostedParameterAbuse : public testing::TestWithParam<std::tuple<test::HostedParameter, BadValue>>
{
};
} // namespace

// Asks only that the output stays finite, not which value the plug-in settles on. Each parameter
// meets each bad value in an instance of its own, so one case cannot hide another.
TEST_P (HostedParameterAbuse, PlaysFiniteAudioWhateverValueAHostSends)
{
    const auto& [row, bad] = GetParam();
    auto loaded = loadPlugin();
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (sampleRate, blockSize);
    auto* parameter = hosting::findParameter (plugin, row.name);
    ASSERT_NE (parameter, nullptr);

    parameter->setValue (bad.normalised);
    // As many samples as the rate has per second, so one second of noise: long enough for a bad
    // number to build up in the reverb's feedback.
    auto audio = hostNoise (2, (int) sampleRate);
    hosting::processInBlocks (plugin, audio, blockSize);
    EXPECT_TRUE (test::allFinite (audio));
}

// GoogleTest accepts only letters, digits and underscores in these names, so the parameter's name
// goes through testName. The bad values' names already fit, as in "Decay_NaN".
INSTANTIATE_TEST_SUITE_P (EveryParameter, HostedParameterAbuse,
    testing::Combine (testing::ValuesIn (test::hostedParameters), testing::ValuesIn (badValues)),
    [] (const auto& row)
    { return test::testName (std::get<0> (row.param).name) + "_" + std::get<1> (row.param).name; });
