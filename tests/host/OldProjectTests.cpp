#include "support/AudioFiles.h"
#include "support/Hosted.h"

#include <gtest/gtest.h>

// Projects saved by 1.8.1, as a VST3 host and an LV2 host (lilv) keep them, open and play as they
// did then, to the bit: every value away from its default, in an algorithmic space, with
// modulation on. Later versions add parameters; these states must keep opening as they were.
namespace
{
const juce::File fixtures (ZEVERU_TEST_FIXTURES);

struct Saved : test::Row
{
    hosting::Loaded (*load)();
    const char* state; // what the host keeps of the plug-in
    const char* sound; // what it played, two channels of floats one after the other
};

class OldProject : public testing::TestWithParam<Saved>
{
};

const std::pair<const char*, const char*> everyValue[] { { "Space", "Hall" }, { "Size", "62" }, { "Decay", "2.4" },
    { "Pre-delay", "20" }, { "Early", "55" }, { "Bass", "15" }, { "Highs", "40" }, { "Mod", "35" }, { "Mix", "45" },
    { "Send EQ", "C" }, { "Send EQ Position", "Post" }, { "Input Gain", "-1.5" }, { "Output Gain", "2" } };

juce::AudioBuffer<float> playState (const Saved& saved, const juce::MemoryBlock& state)
{
    auto loaded = saved.load();
    auto& plugin = *loaded.instance;
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    plugin.prepareToPlay (test::hostRate, test::hostBlock);
    auto audio = test::noise (2, 48000, 31, 0.3f);
    hosting::processInBlocks (plugin, audio, test::hostBlock);
    return audio;
}

/** Writes the fixtures with the plug-in as it stands: run once, before the state's format changes. */
void writeFixtures (const Saved& saved)
{
    auto loaded = saved.load();
    auto& plugin = *loaded.instance;
    juce::String error;
    for (const auto& [name, value] : everyValue)
        ASSERT_TRUE (hosting::setParameter (plugin, name, value, error)) << error;
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    fixtures.getChildFile (saved.state).replaceWithData (state.getData(), state.getSize());

    test::writeRawFloats (fixtures.getChildFile (saved.sound), playState (saved, state));
}
} // namespace

TEST_P (OldProject, OpensAndPlaysAsItDid)
{
    const auto& saved = GetParam();
    if (std::getenv ("ZEVERU_WRITE_FIXTURES") != nullptr)
        writeFixtures (saved);

    juce::MemoryBlock state, sound;
    ASSERT_TRUE (fixtures.getChildFile (saved.state).loadFileAsData (state));
    ASSERT_TRUE (fixtures.getChildFile (saved.sound).loadFileAsData (sound));
    const auto played = playState (saved, state);
    ASSERT_EQ (sound.getSize(), sizeof (float) * 2 * (size_t) played.getNumSamples());

    const auto then = test::readRawFloats (sound, 2);
    EXPECT_TRUE (test::sameSamples (played, then));
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P (Version181, OldProject,
    testing::Values (Saved { { "Vst3" }, test::loadVst3, "v1.8.1-vst3.state", "v1.8.1-vst3.f32" },
        Saved { { "Lv2" }, test::loadLv2, "v1.8.1-lv2.state", "v1.8.1-lv2.f32" }),
    test::RowName());
#else
INSTANTIATE_TEST_SUITE_P (Version181, OldProject,
    testing::Values (Saved { { "Vst3" }, test::loadVst3, "v1.8.1-vst3.state", "v1.8.1-vst3.f32" }), test::RowName());
#endif
