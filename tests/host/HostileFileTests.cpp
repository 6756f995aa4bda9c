// Files anyone can hand a user: a project, a preset file for a host's browser, a preset in the
// user's own folder. Whatever they hold, no process goes down with them, and the plug-in keeps
// what it had and plays on.

#include "hosting/PluginHost.h"
#include "support/CommandLine.h"
#include "support/Hosted.h"
#include "support/HostileXml.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
/** A text as the plug-in's chunk: JUCE's XML-in-binary wrapper around it. */
juce::MemoryBlock chunkOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) safe::xmlBinaryMagic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A .vstpreset of the plug-in's class whose component state is these bytes: the header of a
    factory preset's file, the bytes, and a list of one chunk. */
juce::MemoryBlock vstPresetHolding (const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock factory;
    const auto files = juce::File (ZEVERU_VST3_PRESETS).findChildFiles (juce::File::findFiles, true, "*.vstpreset");
    if (files.isEmpty() || ! files[0].loadFileAsData (factory) || factory.getSize() < 48)
        throw std::runtime_error ("no factory .vstpreset in " ZEVERU_VST3_PRESETS);

    constexpr juce::int64 headerBytes = 4 + 4 + 32 + 8; // "VST3", the version, the class ID, the list's place
    juce::MemoryOutputStream out;
    out.write (factory.getData(), 40);
    out.writeInt64 (headerBytes + (juce::int64) chunk.getSize());
    out << chunk;
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerBytes);
    out.writeInt64 ((juce::int64) chunk.getSize());
    return out.getMemoryBlock();
}

/** What a host shows of every parameter. */
juce::StringArray shownValues (juce::AudioPluginInstance& plugin)
{
    juce::StringArray shown;
    for (auto* p : plugin.getParameters())
        shown.add (p->getName (64) + ": " + p->getCurrentValueAsText());
    return shown;
}

/** Settings a host would have to lose to show the restore did something. */
void setKnownValues (juce::AudioPluginInstance& plugin)
{
    juce::String error;
    ASSERT_TRUE (hosting::setParameter (plugin, "Decay", "4.4", error)) << error;
    ASSERT_TRUE (hosting::setParameter (plugin, "Mix", "61", error)) << error;
}

/** A second of noise through the plug-in: every sample finite, and the reverb still rings. */
void expectPlaysOn (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (test::hostRate, test::hostBlock);
    auto audio = test::hostNoise (2, (int) test::hostRate);
    hosting::processInBlocks (plugin, audio, test::hostBlock);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << "channel " << ch << ", sample " << i;
    EXPECT_GT (audio.getRMSLevel (0, audio.getNumSamples() / 2, audio.getNumSamples() / 2), 0.01f);
}

class HostileProject : public testing::TestWithParam<std::tuple<test::HostFormat, test::HostileXml>>
{
};
} // namespace

TEST_P (HostileProject, ChangesNothingAndPlaysOn)
{
    const auto& [format, hostile] = GetParam();
    auto loaded = format.load();
    auto& plugin = *loaded.instance;
    setKnownValues (plugin);
    const auto before = shownValues (plugin);

    const auto project = hosting::hostStateWithChunk (plugin, chunkOf (hostile.text()));
    ASSERT_TRUE (project.has_value());
    plugin.setStateInformation (project->getData(), (int) project->getSize());

    EXPECT_EQ (shownValues (plugin), before);
    expectPlaysOn (plugin);
}

INSTANTIATE_TEST_SUITE_P (Files, HostileProject,
    testing::Combine (testing::ValuesIn (test::hostFormats), testing::ValuesIn (test::hostileXml)),
    [] (const auto& row)
    { return test::testName (juce::String (std::get<0> (row.param).name) + "_" + std::get<1> (row.param).name); });

namespace
{
class HostilePresetFile : public testing::TestWithParam<test::HostileXml>
{
};
} // namespace

TEST_P (HostilePresetFile, ThroughAVst3BrowserChangesNothing)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    setKnownValues (plugin);
    const auto before = shownValues (plugin);

    test::loadPresetFile (plugin, vstPresetHolding (chunkOf (GetParam().text())));

    EXPECT_EQ (shownValues (plugin), before);
    expectPlaysOn (plugin);
}

TEST_P (HostilePresetFile, IsSkippedByTheCommandLineHostWhichStopsInOrder)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    const auto presets = folder.getChildFile ("data/Tessaly/VE Zeveru/Presets");
    ASSERT_TRUE (presets.createDirectory());
    const auto text = GetParam().text();
    ASSERT_TRUE (presets.getChildFile ("Hostile.xml").replaceWithData (text.data(), text.size()));
    const juce::StringArray environment { "XDG_DATA_HOME=" + folder.getChildFile ("data").getFullPathName() };

    const auto listed = test::runHost ({ "presets" }, environment);
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (listed.output.contains ("warning: Hostile.xml: ")) << listed.output;
    EXPECT_FALSE (listed.output.contains ("User: Hostile")) << listed.output;

    juce::String error;
    const auto dry = folder.getChildFile ("dry.wav");
    ASSERT_TRUE (hosting::writeWav (dry, test::hostNoise (2, 4800), test::hostRate, error)) << error;
    const auto wet = folder.getChildFile ("wet.wav");
    const auto byName = test::runHost (
        { "render", dry.getFullPathName(), wet.getFullPathName(), "--preset", "Hostile" }, environment);
    EXPECT_NE (byName.exitCode, 0) << byName.output;
    EXPECT_TRUE (byName.output.contains ("no preset named \"Hostile\"")) << byName.output;
    EXPECT_FALSE (wet.exists());

    // The same text as the plug-in's state in a project file that --state-in reads.
    auto loaded = test::loadVst3();
    const auto project = hosting::hostStateWithChunk (*loaded.instance, chunkOf (text));
    ASSERT_TRUE (project.has_value());
    const auto stateFile = folder.getChildFile ("hostile.state");
    ASSERT_TRUE (stateFile.replaceWithData (project->getData(), project->getSize()));
    const auto restored = test::runHost (
        { "render", dry.getFullPathName(), wet.getFullPathName(), "--state-in", stateFile.getFullPathName() },
        environment);
    EXPECT_NE (restored.exitCode, 0) << restored.output;
    EXPECT_TRUE (restored.output.contains ("is not a state of VE Zeveru")) << restored.output;
    EXPECT_FALSE (wet.exists());
}

INSTANTIATE_TEST_SUITE_P (Files, HostilePresetFile, testing::ValuesIn (test::hostileXml), test::RowName());
