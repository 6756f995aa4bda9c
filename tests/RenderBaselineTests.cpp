#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetState.h"
#include "support/Processor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

// What the plug-in plays, held fixed while its code is reorganised: offline renders of every
// space, "Room file" through a mono, a stereo and a true-stereo room, and every factory preset,
// at blocks of 64 and 333 samples, each against the digest recorded before. A change meant to
// keep the sound must keep every digest; one meant to change it records them again with
// ZEVERU_RECORD_RENDERS=1 and says why in its commit.
namespace
{
constexpr double rate = 48000.0;
const juce::File digestsFile = juce::File (ZEVERU_TEST_FIXTURES).getChildFile ("render-digests.txt");

struct Render
{
    juce::String name;
    std::function<void (RoomAudioProcessor&)> set; // before prepareToPlay
    int roomChannels = 0; // a room for "Room file", handed over after prepareToPlay
};

std::vector<Render> renders()
{
    std::vector<Render> all;
    const char* const spaces[] { "Room", "Chamber", "Hall", "Plate" };
    for (int space = 0; space < (int) std::size (spaces); ++space)
        all.push_back ({ spaces[space], [space] (auto& p) { test::setPlain (p.parameters, "space", (float) space); } });
    for (const auto& [name, channels] :
        { std::pair { "RoomFileMono", 1 }, { "RoomFileStereo", 2 }, { "RoomFileTrueStereo", 4 } })
        all.push_back (
            { name, [] (auto& p) { test::setPlain (p.parameters, "space", (float) room::roomFileSpace); }, channels });
    for (const auto& factory : room::factoryPresets)
        all.push_back ({ juce::String ("Preset ") + factory.name,
            [&factory] (auto& p) { p.presets.apply (room::presetOf (factory)); } });
    return all;
}

/** Half a second of noise of a quarter of full scale, a click a second later, and the tail. */
juce::AudioBuffer<float> input()
{
    auto audio = test::silence (2, (int) (2.5 * rate));
    const auto burst = test::noise (2, (int) (0.5 * rate), 21, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
    {
        audio.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
        audio.setSample (ch, (int) (1.5 * rate), 0.5f);
    }
    return audio;
}

room::Responses roomOf (int channels)
{
    room::Responses responses;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto decaying = test::decayingNoise ((int) (0.8 * rate), 40 + ch);
        responses.emplace_back (decaying.getReadPointer (0), decaying.getReadPointer (0) + decaying.getNumSamples());
    }
    return responses;
}

juce::String digestOf (const Render& render, int blockSize)
{
    RoomAudioProcessor processor;
    processor.setNonRealtime (true);
    render.set (processor);
    processor.prepareToPlay (rate, blockSize);
    if (render.roomChannels > 0)
        processor.setRoom (roomOf (render.roomChannels), rate, "room");
    auto audio = input();
    test::processInBlocks (processor, audio, blockSize);

    // FNV-1a over every sample's bits: any change of any bit shows.
    juce::uint64 digest = 14695981039346656037ull;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            digest = (digest ^ std::bit_cast<juce::uint32> (audio.getSample (ch, i))) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) digest);
}

/** FFTW picks its code by the processor's vector units, and with it the last bits of a room's
    render: those digests hold on processors with the units of the one that recorded them. */
juce::String vectorUnits()
{
    return juce::String ("avx2=") + (juce::SystemStats::hasAVX2() ? "1" : "0")
        + ",avx512f=" + (juce::SystemStats::hasAVX512F() ? "1" : "0");
}

juce::String keyOf (const Render& render, int blockSize)
{
    return render.name.replaceCharacter (' ', '_') + "@" + juce::String (blockSize);
}
} // namespace

TEST (RenderBaseline, EveryRenderPlaysAsRecorded)
{
    juce::StringPairArray recorded;
    for (const auto& line : juce::StringArray::fromLines (digestsFile.loadFileAsString()))
        if (line.containsChar (' '))
            recorded.set (
                line.upToFirstOccurrenceOf (" ", false, false), line.fromFirstOccurrenceOf (" ", false, false));

    const bool recording = std::getenv ("ZEVERU_RECORD_RENDERS") != nullptr;
    const bool sameUnits = recorded["vector-units"] == vectorUnits();
    juce::StringArray lines { "vector-units " + vectorUnits() };
    for (const auto& render : renders())
        for (const int blockSize : { 64, 333 })
        {
            const auto key = keyOf (render, blockSize);
            const auto digest = digestOf (render, blockSize);
            lines.add (key + " " + digest);
            if (! recording && (sameUnits || render.roomChannels == 0))
            {
                EXPECT_EQ (digest, recorded[key]) << key << " plays otherwise than recorded";
            }
        }
    if (recording)
    {
        ASSERT_TRUE (digestsFile.replaceWithText (lines.joinIntoString ("\n") + "\n"));
        GTEST_SKIP() << "recorded " << lines.size() - 1 << " digests into " << digestsFile.getFullPathName();
    }
    if (! sameUnits)
        std::cout << "the rooms' renders were recorded on a processor with " << recorded["vector-units"]
                  << ", this one has " << vectorUnits() << ": they are not compared\n";
}
