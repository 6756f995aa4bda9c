// The built LV2 bundle, loaded through lilv as Linux hosts load it, against the VST3 of the same
// code: what a user sees of it and what it plays must not depend on the format.

#include "room/files/RoomText.h"
#include "support/Hosted.h"
#include "support/Presets.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

#if JUCE_PLUGINHOST_LV2

namespace
{
using test::loadLv2;

/** The plug-in's own parameters: an LV2 host adds a switch for the "enabled" port, which JUCE's
    wrapper ties to the plug-in's bypass. */
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            hosted == nullptr || hosted->getParameterID() != "sym:enabled")
            own.push_back (p);
    return own;
}

juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : ownParameters (plugin))
        if (p->getName (64) == name)
            return *p;
    throw std::runtime_error ("no parameter " + name.toStdString());
}

/** A plain value (a choice's index) through the normalised value a host sends: a VST3 host
    reaches it through the plug-in's own text, an LV2 host by the declared range. "Bypass" is the
    host's own switch, which in LV2 is the "enabled" port. */
void setPlain (juce::AudioPluginInstance& plugin, const juce::String& name, float plain)
{
    auto& p = name == "Bypass" ? *plugin.getBypassParameter() : parameter (plugin, name);
    if (p.isDiscrete())
        p.setValueNotifyingHost (plain / (float) (p.getNumSteps() - 1));
    else
        p.setValueNotifyingHost (p.getValueForText (juce::String (plain)));
}

float plainText (const juce::AudioProcessorParameter& p, float normalised)
{
    return p.getText (normalised, 32).getFloatValue();
}
} // namespace

TEST (Lv2Plugin, IsFoundWithTheIdentityAndBusesOfTheVst3)
{
    const auto lv2 = loadLv2();
    EXPECT_EQ (lv2.description.pluginFormatName, "LV2");
    EXPECT_EQ (lv2.description.name, "VE Zeveru");
    EXPECT_EQ (lv2.description.manufacturerName, "Tessaly");
    EXPECT_FALSE (lv2.description.isInstrument);
    EXPECT_EQ (lv2.instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (lv2.instance->getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (lv2.instance->getLatencySamples(), 0);
    EXPECT_NE (lv2.instance->getBypassParameter(), nullptr);
}

TEST (Lv2Plugin, OffersAsManyParametersAsAVst3HostShows)
{
    const auto vst3 = test::loadVst3();
    const auto lv2 = loadLv2();
    EXPECT_EQ (ownParameters (*lv2.instance).size(), (size_t) vst3.instance->getParameters().size());
}

class Lv2Parameter : public testing::TestWithParam<test::HostedParameter>
{
};

TEST_P (Lv2Parameter, IsOfferedAsAVst3HostShowsIt)
{
    const auto vst3 = test::loadVst3();
    const auto lv2 = loadLv2();
    auto* shown = hosting::findParameter (*vst3.instance, GetParam().name);
    ASSERT_NE (shown, nullptr);
    auto& offered = parameter (*lv2.instance, GetParam().name);
    EXPECT_EQ (offered.isDiscrete(), shown->isDiscrete());
    if (shown->isDiscrete())
    {
        EXPECT_EQ (offered.getNumSteps(), shown->getNumSteps());
        EXPECT_EQ (offered.getDefaultValue(), shown->getDefaultValue());
    }
    else
    {
        // The same range and default in plain units; LV2 has no skew, so the normalised
        // values differ, and no step, so a host shows what it was sent.
        EXPECT_FLOAT_EQ (plainText (offered, 0.0f), plainText (*shown, 0.0f));
        EXPECT_FLOAT_EQ (plainText (offered, 1.0f), plainText (*shown, 1.0f));
        EXPECT_NEAR (
            plainText (offered, offered.getDefaultValue()), plainText (*shown, shown->getDefaultValue()), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryParameter, Lv2Parameter, testing::ValuesIn (test::hostedParameters), test::RowName());

class Lv2Choice : public testing::TestWithParam<const char*>
{
};

TEST_P (Lv2Choice, NamesEachChoiceAsTheVst3Does)
{
    const auto vst3 = test::loadVst3();
    const auto lv2 = loadLv2();
    auto* shown = hosting::findParameter (*vst3.instance, GetParam());
    ASSERT_NE (shown, nullptr);
    ASSERT_TRUE (shown->isDiscrete());
    auto& offered = parameter (*lv2.instance, GetParam());
    for (int i = 0; i < shown->getNumSteps(); ++i)
    {
        const float value = (float) i / (float) (shown->getNumSteps() - 1);
        EXPECT_EQ (offered.getText (value, 32), shown->getText (value, 32)) << "choice " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryChoiceParameter, Lv2Choice,
    testing::Values ("Space", "Send EQ", "Send EQ Position", "Bypass"),
    [] (const auto& row) { return test::testName (row.param); });

// Settings as a host sends them once playing has begun, played through both formats.
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

void PrintTo (const Setting& setting, std::ostream* out)
{
    *out << setting.name;
}

class Lv2Render : public testing::TestWithParam<Setting>
{
};

TEST_P (Lv2Render, PlaysWhatTheVst3Plays)
{
    const auto render = [] (hosting::Loaded loaded)
    {
        auto& plugin = *loaded.instance;
        plugin.prepareToPlay (test::hostRate, test::hostBlock);
        for (const auto& [name, plain] : GetParam().values)
            setPlain (plugin, name, plain);

        auto audio = test::hostNoise (2, (int) test::hostRate);
        for (int ch = 0; ch < 2; ++ch) // a burst, then the tail
            audio.applyGainRamp (ch, 0, audio.getNumSamples(), 1.0f, 0.0f);
        hosting::processInBlocks (plugin, audio, test::hostBlock);
        return audio;
    };

    const auto vst3 = render (test::loadVst3());
    const auto lv2 = render (loadLv2());
    EXPECT_LT (test::differenceDb (vst3, lv2), -100.0f);
}

INSTANTIATE_TEST_SUITE_P (Settings, Lv2Render,
    testing::Values (Setting { "Defaults", {} },
        Setting { "LongWetHall", { { "Space", 2.0f }, { "Decay", 4.5f }, { "Pre-delay", 35.0f }, { "Mix", 60.0f } } },
        Setting { "DarkPlateWithPostEq",
            { { "Space", 3.0f }, { "Send EQ", 4.0f }, { "Send EQ Position", 1.0f }, { "Bass", -40.0f },
                { "Highs", 80.0f }, { "Output Gain", -6.5f } } },
        Setting { "Bypassed", { { "Bypass", 1.0f } } },
        Setting { "Gains", { { "Input Gain", 7.5f }, { "Output Gain", -6.5f } } }),
    test::RowName());

TEST (Lv2Plugin, AProjectWithARoomReopensWithIt)
{
    juce::TemporaryFile roomFile (".wav");
    test::writeRoomFile (roomFile.getFile());

    auto first = loadLv2();
    juce::String error;
    ASSERT_TRUE (hosting::loadRoom (*first.instance, roomFile.getFile(), error)) << error;
    setPlain (*first.instance, "Mod", 0.0f); // holds the room's drift still, whatever each instance has played
    setPlain (*first.instance, "Mix", 60.0f);
    test::settle (*first.instance);

    // What an LV2 host keeps in its project: lilv's preset text, read back into a new instance.
    juce::MemoryBlock project;
    first.instance->getStateInformation (project);
    EXPECT_TRUE (project.toString().contains ("pset:Preset"));
    auto second = loadLv2();
    second.instance->setStateInformation (project.getData(), (int) project.getSize());
    test::settle (*second.instance);

    juce::String roomName;
    ASSERT_TRUE (hosting::editPluginState (
        *second.instance, [&] (juce::XmlElement& xml) { roomName = xml.getStringAttribute (room::roomKeys::name); }));
    EXPECT_EQ (roomName, roomFile.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (parameter (*second.instance, "Space").getValue(), 1.0f) << "the last choice, \"Room file\"";

    const auto input = test::hostNoise (2, 20 * test::hostBlock);
    auto a = input, b = input;
    hosting::processInBlocks (*first.instance, a, test::hostBlock);
    hosting::processInBlocks (*second.instance, b, test::hostBlock);

    EXPECT_GT (test::largestDifference (a, input), 0.01f) << "the room plays";
    EXPECT_LT (test::differenceDb (a, b), -100.0f);
}

TEST (Lv2Plugin, ListsTheFactoryPresetsToLv2info)
{
    // lv2info reads the bundle as every lilv host does; the hosting tests' home holds no other copy.
    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (
        juce::StringArray { "env", "LV2_PATH=" + juce::File (ZEVERU_LV2_BUNDLE).getParentDirectory().getFullPathName(),
            "lv2info", ZEVERU_LV2_URI }));
    const auto listed = lv2info.readAllProcessOutput();
    for (const auto& preset : room::factoryPresets)
        EXPECT_TRUE (listed.contains (" " + juce::String (preset.name) + "\n")) << preset.name;
}

TEST (Lv2Plugin, LoadsAFactoryPresetThroughLilvAsTheTableSetsIt)
{
    auto loaded = loadLv2();
    auto& plugin = *loaded.instance;
    setPlain (plugin, "Output Gain", -2.0f);
    plugin.prepareToPlay (test::hostRate, test::hostBlock); // an LV2 plug-in hears of it in its next block
    auto quiet = test::silence (2, test::hostBlock);
    hosting::processInBlocks (plugin, quiet, test::hostBlock);
    ASSERT_EQ (plugin.getNumPrograms(), (int) room::factoryPresets.size() + 1) << "ours and JUCE's one program";

    for (const auto& preset : room::factoryPresets)
    {
        int program = -1;
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            if (plugin.getProgramName (i) == preset.name)
                program = i;
        ASSERT_GE (program, 0) << preset.name;
        plugin.setCurrentProgram (program);

        room::PresetValues values {};
        float outputGain = 0;
        ASSERT_TRUE (hosting::editPluginState (plugin,
            [&] (juce::XmlElement& xml)
            {
                values = room::valuesOfParams (xml);
                outputGain = (float) xml.getChildByAttribute ("id", ids::outGain)->getDoubleAttribute ("value");
            }));
        EXPECT_TRUE (test::sameSettings (values, preset.values)) << preset.name;
        EXPECT_FLOAT_EQ (outputGain, -2.0f) << preset.name;
    }
}

#endif
