// Listing the user's presets, as the preset bar does on every step and every opening of its menu:
// a folder of fifty, ten of them carrying a ten-second true-stereo room, against the same fifty
// with no room at all.

#include "presets/UserPresets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

namespace
{
room::StoredRoom tenSecondTrueStereoRoom (int seed)
{
    constexpr int length = 480000; // ten seconds at 48 kHz
    room::StoredRoom room;
    room.name = "Hall " + juce::String (seed);
    juce::Random random (seed);
    for (int ch = 0; ch < 4; ++ch)
    {
        std::vector<float> response (length);
        for (int i = 0; i < length; ++i)
            response[(size_t) i] = (2.0f * random.nextFloat() - 1.0f) * std::exp (-6.9f * (float) i / (float) length);
        room.responses.push_back (std::move (response));
    }
    return room;
}

/** Fifty presets of the factory's values, the first roomCount of them with a room each. */
class PresetFolder
{
public:
    explicit PresetFolder (int roomCount)
    {
        scratch.getFile().createDirectory();
        for (int i = 0; i < 50; ++i)
        {
            auto preset = room::presetOf (room::factoryPresets[(size_t) i % room::factoryPresets.size()]);
            preset.name = "Preset " + juce::String (i + 1);
            if (i < roomCount)
                preset.room = tenSecondTrueStereoRoom (i);
            juce::String error;
            if (! presets.save (preset, false, error))
                throw std::runtime_error (error.toStdString());
        }
    }
    ~PresetFolder() { scratch.getFile().deleteRecursively(); }

    juce::TemporaryFile scratch;
    room::UserPresets presets { scratch.getFile() };
};

const PresetFolder& folderWith (int roomCount)
{
    static std::map<int, std::unique_ptr<PresetFolder>> folders;
    auto& folder = folders[roomCount];
    if (folder == nullptr)
        folder = std::make_unique<PresetFolder> (roomCount);
    return *folder;
}

void presetListing (benchmark::State& state)
{
    const auto& folder = folderWith ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (folder.presets.list());
}
} // namespace

BENCHMARK (presetListing)->ArgsProduct ({ { 0, 10 } })->ArgNames ({ "rooms" })->Unit (benchmark::kMicrosecond);
