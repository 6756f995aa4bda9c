#include "ardour/Ardour.h"
#include "presets/FactoryPresets.h"
#include "support/Hosted.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include "support/PlayHead.h"

#include <gtest/gtest.h>

#include <map>

/** The plug-in in Debian's Ardour 7.3, as a Linux user meets it: a session made, the plug-in added
    and set through Ardour, exported, saved, reopened and exported again, for the VST3 and the LV2. */
namespace
{
using ardour::Session;
using ardour::Step;
using ardour::Workspace;

testing::AssertionResult sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() == 0)
        return testing::AssertionFailure() << "an export is missing or empty";
    return test::sameSamples (a, b);
}

/** A case: a format, what is set through Ardour, and the plug-in's stored values that follow. */
struct Setting : test::Row
{
    const char* format;
    juce::StringArray settings;
    bool room; // a stereo room added to the saved state, as a project from another machine brings
    std::vector<std::pair<const char*, double>> stored;
};

// Hall, Decay 3 s, Mix 40 %, Send EQ C, at the default Mod. The VST3 takes values from 0 to 1
// (a choice's index over its last); the LV2's properties take plain values.
const Setting settings[] {
    { "Vst3Hall", "vst3", { "Space=0.5", "Decay=0.619327421", "Mix=0.4", "Send EQ=0.75" }, false,
        { { "space", 2 }, { "decay", 3 }, { "mix", 40 }, { "sendEq", 3 } } },
    { "Lv2Hall", "lv2", { "prop:space=2", "prop:decay=3", "prop:mix=40", "prop:sendEq=3" }, false,
        { { "space", 2 }, { "decay", 3 }, { "mix", 40 }, { "sendEq", 3 } } },
    { "Vst3StereoRoom", "vst3", { "Mix=0.4" }, true, { { "space", 4 }, { "mix", 40 } } },
    { "Lv2StereoRoom", "lv2", { "prop:mix=40" }, true, { { "space", 4 }, { "mix", 40 } } },
};

/** The state the plug-in saves when a stereo room is loaded into a saved state, as its editor
    loads one, with every parameter's value from 0 to 1 by the VST3's parameter ID. */
struct WithRoom
{
    std::unique_ptr<juce::XmlElement> state;
    std::map<juce::String, float> vst3Values;
};

WithRoom withStereoRoom (const juce::XmlElement& saved)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (saved, chunk);
    const auto hostState = hosting::hostStateWithChunk (plugin, chunk);
    if (! hostState)
        return {};
    plugin.setStateInformation (hostState->getData(), (int) hostState->getSize());

    juce::TemporaryFile roomFile (".wav");
    test::writeRoomFile (roomFile.getFile(), 2);
    juce::String error;
    if (! hosting::loadRoom (plugin, roomFile.getFile(), error))
        return {};
    WithRoom result { hosting::pluginStateXml (plugin), {} };
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            result.vst3Values[hosted->getParameterID()] = hosted->getValue();
    return result;
}

class ArdourSession : public testing::TestWithParam<Setting>
{
};

TEST_P (ArdourSession, ExportsTheSameTwiceAndAfterReopeningAsSaved)
{
    const auto& row = GetParam();
    Workspace ardour (row.name);
    ASSERT_TRUE (ardour.scanned.done) << ardour.scanned;
    Session session (ardour, "session");
    ASSERT_TRUE (session.created.done) << session.created;

    const auto added = session.addPlugin (row.format, row.settings);
    ASSERT_TRUE (added.done) << added;
    if (row.room)
    {
        const auto set = session.pluginState();
        ASSERT_NE (set.xml, nullptr) << set.where;
        const auto room = withStereoRoom (*set.xml);
        ASSERT_NE (room.state, nullptr) << "the hosted plug-in took no room";
        ASSERT_TRUE (session.replacePluginState (*room.state, room.vst3Values))
            << "the room could not be put into the saved session";
    }
    const auto saved = session.pluginState();
    ASSERT_NE (saved.xml, nullptr) << "the plug-in's state in the saved session: " << saved.where;
    for (const auto& [id, value] : row.stored)
        EXPECT_NEAR (ardour::stateValue (*saved.xml, id), value, 1e-4) << id << " as set through Ardour";

    for (const auto* label : { "first", "second" })
    {
        const auto exported = session.exportAudio (label);
        ASSERT_TRUE (exported.done) << exported;
    }
    const auto first = session.exported ("first");
    ASSERT_TRUE (test::allFinite (first));
    EXPECT_GT (test::energyDb (test::part (first, 2400 + 480, 9600)), -60.0)
        << "the export holds the reverb: it rings after the first click";
    EXPECT_TRUE (sameBits (first, session.exported ("second"))) << "step \"export twice\"";

    const auto reopened = session.reopen();
    ASSERT_TRUE (reopened.done) << reopened;
    const auto resaved = session.pluginState();
    ASSERT_NE (resaved.xml, nullptr) << resaved.where;
    EXPECT_TRUE (resaved.xml->isEquivalentTo (saved.xml.get(), true))
        << "step \"reopen\": the state saved again after reopening differs from the one saved";

    const auto again = session.exportAudio ("after reopening");
    ASSERT_TRUE (again.done) << again;
    EXPECT_TRUE (sameBits (first, session.exported ("after reopening"))) << "step \"export after reopening\"";
}

INSTANTIATE_TEST_SUITE_P (Ardour, ArdourSession, testing::ValuesIn (settings), test::RowName());

/** The plug-in hosted here as a VST3, set as the sessions below set it (Mod at its default),
    playing the input offline (as an export does) from a timeline position, or stopped. */
juce::AudioBuffer<float> renderFrom (std::optional<juce::int64> start)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    for (const auto& [name, value] :
        { std::pair { "Space", 0.5f }, { "Decay", 0.619327421f }, { "Mix", 0.4f }, { "Send EQ", 0.75f } })
        hosting::findParameter (plugin, name)->setValue (value);
    test::PlayHead head;
    head.playing = start.has_value();
    head.position = start.value_or (0);
    plugin.setPlayHead (&head);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (ardour::sessionRate, 1024);

    juce::AudioBuffer<float> audio (2, ardour::exportSamples);
    audio.clear();
    audio.copyFrom (0, 0, ardour::inputSignal(), 0, 0, ardour::regionSamples);
    audio.copyFrom (1, 0, ardour::inputSignal(), 1, 0, ardour::regionSamples);
    juce::MidiBuffer midi;
    for (int at = 0; at < audio.getNumSamples(); at += 1024)
    {
        juce::AudioBuffer<float> block (
            audio.getArrayOfWritePointers(), 2, at, std::min (1024, audio.getNumSamples() - at));
        plugin.processBlock (block, midi);
        head.position += block.getNumSamples();
    }
    plugin.releaseResources();
    return audio;
}

/** Where each format's export started to play, as the plug-in heard it: the first of these starts
    whose render matches the export to the bit. */
juce::String startHeard (const juce::AudioBuffer<float>& exported)
{
    for (const auto start : { std::optional<juce::int64> (0), std::optional<juce::int64> (768),
             std::optional<juce::int64> (1776), std::optional<juce::int64>() })
        if (test::sameSamples (exported, renderFrom (start)))
            return start ? "timeline sample " + juce::String (*start) : juce::String ("a stopped transport");
    return "none of 0, 768, 1776 or a stopped transport";
}

TEST (ArdourFormats, AgreeWithoutModulationAndHearWherePlayStarts)
{
    Workspace ardour ("Formats");
    ASSERT_TRUE (ardour.scanned.done) << ardour.scanned;
    std::map<juce::String, juce::AudioBuffer<float>> exports;
    for (const auto& [format, mod] :
        { std::pair { "vst3", "Mod=0" }, { "vst3", "" }, { "lv2", "prop:mod=0" }, { "lv2", "" } })
    {
        const juce::String name = juce::String (format) + (juce::String (mod).isEmpty() ? "-mod" : "-mod0");
        Session session (ardour, name);
        ASSERT_TRUE (session.created.done) << session.created;
        auto chosen = juce::String (format) == "vst3" ? settings[0].settings : settings[1].settings;
        if (juce::String (mod).isNotEmpty())
            chosen.add (mod);
        const auto added = session.addPlugin (format, chosen);
        ASSERT_TRUE (added.done) << added;
        const auto exported = session.exportAudio ("export");
        ASSERT_TRUE (exported.done) << exported;
        exports[name] = session.exported ("export");
        ASSERT_GT (exports[name].getNumSamples(), 0) << name;
    }
    EXPECT_LT (test::differenceDb (exports["vst3-mod0"], exports["lv2-mod0"]), -100.0f)
        << "at Mod 0 the VST3's and the LV2's exports of one session agree";

    // With modulation, what the plug-in plays depends on where the host says playing starts.
    // Ardour 7.3 starts a VST3's export with one or two silent blocks told "playing at 0" (1,024
    // and 752 samples, or 768), then tells 0 again at the export's first sample; the plug-in
    // starts an offline render again where its play head jumps while nothing rings, so the VST3
    // plays from 0, as the LV2, which is told 0 once.
    const auto vst3Start = startHeard (exports["vst3-mod"]);
    const auto lv2Start = startHeard (exports["lv2-mod"]);
    std::cout << "Ardour's export starts the VST3 at " << vst3Start << " and the LV2 at " << lv2Start << "\n";
    EXPECT_EQ (vst3Start, "timeline sample 0");
    EXPECT_EQ (lv2Start, "timeline sample 0");
    EXPECT_LT (test::differenceDb (exports["vst3-mod"], exports["lv2-mod"]), -100.0f)
        << "with modulation too, the two formats' exports agree";
}

/** A session Ardour 7.3 saved with the plug-in of its day, every value away from its default, and
    those values in the plug-in's units. */
struct Fixture : test::Row
{
    std::vector<std::pair<const char*, double>> values;
};

const Fixture fixtures[] {
    { "vst3-every-value",
        { { "space", 3 }, { "size", 80 }, { "decay", 0.62 }, { "predelay", 35 }, { "early", 20 }, { "bass", 40 },
            { "highs", 30 }, { "mod", 60 }, { "mix", 55 }, { "sendEq", 2 }, { "sendEqPost", 1 }, { "inGain", 4.8 },
            { "outGain", -4.8 }, { "bypass", 1 } } },
    // An LV2's bypass follows the host's "Enabled" port, which JUCE's wrapper reads at every
    // block: the session saved the property on, and Ardour's port (enabled) turns it off again.
    { "lv2-every-value",
        { { "space", 3 }, { "size", 80 }, { "decay", 4.5 }, { "predelay", 60 }, { "early", 20 }, { "bass", 40 },
            { "highs", 30 }, { "mod", 60 }, { "mix", 55 }, { "sendEq", 2 }, { "sendEqPost", 1 }, { "inGain", 4.8 },
            { "outGain", -4.8 }, { "bypass", 0 } } },
};

class ArdourFixture : public testing::TestWithParam<Fixture>
{
};

// Later versions add parameters: these sessions must keep opening with every value as saved.
TEST_P (ArdourFixture, ReopensWithEveryValueAsSaved)
{
    const auto& row = GetParam();
    Workspace ardour (row.name);
    ASSERT_TRUE (ardour.scanned.done) << ardour.scanned;
    Session session (ardour, juce::File (ZEVERU_ARDOUR_FIXTURES).getChildFile (row.name));
    ASSERT_TRUE (session.created.done) << session.created;

    const auto reopened = session.reopen();
    ASSERT_TRUE (reopened.done) << reopened;
    const auto resaved = session.pluginState();
    ASSERT_NE (resaved.xml, nullptr) << resaved.where;
    for (const auto& [id, value] : row.values)
        EXPECT_NEAR (ardour::stateValue (*resaved.xml, id), value, 1e-3)
            << id << ", step \"reopen\": as the session saved it";
}

INSTANTIATE_TEST_SUITE_P (Ardour, ArdourFixture, testing::ValuesIn (fixtures), test::RowName());

TEST (ArdourLv2, LoadsAFactoryPresetAsThePresetSetsIt)
{
    Workspace ardour ("Lv2FactoryPreset");
    Session session (ardour, "session", false);
    ASSERT_TRUE (session.created.done) << session.created;
    const auto added = session.addPlugin ("lv2", { "preset=Vocal Plate" });
    ASSERT_TRUE (added.done) << added;

    const auto state = session.pluginState();
    ASSERT_NE (state.xml, nullptr) << state.where;
    const auto preset = std::find_if (room::factoryPresets.begin(), room::factoryPresets.end(),
        [] (const auto& p) { return juce::String (p.name) == "Vocal Plate"; });
    ASSERT_NE (preset, room::factoryPresets.end());
    for (int i = 0; i < room::numPresetValues; ++i)
        EXPECT_NEAR (ardour::stateValue (*state.xml, room::presetIds[(size_t) i]), preset->values[(size_t) i], 1e-4)
            << room::presetIds[(size_t) i];
}
} // namespace
