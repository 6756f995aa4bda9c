// The factory presets as a host plays them: each one loaded into the built VST3 as hosts' preset
// browsers load it, its reverb measured.

#include "presets/PresetState.h"
#include "room/tables/Voicing.h"
#include "support/Hosted.h"
#include "support/Measure.h"
#include "support/Presets.h"

#include <map>

namespace room
{
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the preset type. A failing row then shows the preset's name instead of a dump of the struct's
// bytes.
void PrintTo (const FactoryPreset& preset, std::ostream* out)
{
    *out << preset.name;
}
} // namespace room

namespace
{
/** Energy decay curves (Schroeder) of three bands, in dB every 10 ms, floored at -60 dB. */
struct DecayCurves
{
    // A fixed count of samples, so it equals 10 ms only while the host rate is 48 kHz.
    static constexpr int stepSamples = 480;
    std::array<std::vector<double>, 3> bandsDb;
    double middleSeconds = 0; // T30 of the middle band
    bool finite = true;
};

// Sums the squared samples from the end backwards, so each entry holds the energy still to come,
// then expresses it relative to the total. The curve therefore starts at 0 dB and never rises: {1,
// 0.1} leaves 1.01, then 0.01, about -20 dB.
std::vector<double> decayCurveDb (const std::vector<float>& signal)
{
    // The extra zero at the end lets the last sample read remaining[i + 1] like the others.
    std::vector<double> remaining (signal.size() + 1, 0.0);
    for (size_t i = signal.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) signal[i] * signal[i];
    std::vector<double> curve;
    // The inner limit keeps log10 away from zero once no energy remains. A wholly silent signal
    // divides 0 by 0, and the outer max then yields -60, because a comparison with NaN is false
    // and the first argument wins.
    for (size_t i = 0; i < signal.size(); i += DecayCurves::stepSamples)
        curve.push_back (std::max (-60.0, 10.0 * std::log10 (std::max (remaining[i] / remaining[0], 1e-30))));
    return curve;
}

/** The preset's reverb alone (Mix 100) for a click, long enough to fall by 60 dB. */
DecayCurves measure (const room::FactoryPreset& preset)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    EXPECT_TRUE (hosting::loadPreset (plugin, room::presetOf (preset)));
    juce::String error;
    // Set after the preset, which brings its own Mix and would otherwise replace the 100.
    EXPECT_TRUE (hosting::setParameter (plugin, "Mix", "100", error)) << error;

    // The controls glide from where they were: half a second of silence lets them arrive.
    plugin.prepareToPlay (test::hostRate, test::hostBlock);
    auto quiet = test::silence (2, (int) test::hostRate / 2);
    hosting::processInBlocks (plugin, quiet, test::hostBlock);

    const auto predelaySeconds = preset.values[3] / 1000.0f;
    // Values 2 and 3 are the decay in seconds and the predelay in milliseconds. With an expected
    // decay of 2 s and 20 ms of predelay the render lasts 0.02 + 3.2 + 0.4 = 3.62 s, so the fall
    // fits with room to spare.
    const auto seconds = predelaySeconds + 1.6 * room::voicing::decayStretch * preset.values[2] + 0.4;
    auto audio = test::clickAt (0, 2, (int) (seconds * test::hostRate));
    hosting::processInBlocks (plugin, audio, test::hostBlock);
    plugin.releaseResources();

    DecayCurves curves;
    // Checks both channels, while the curves and the reverb time below come from the left one
    // alone.
    curves.finite = test::allFinite (audio);
    const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    const std::pair<float, float> bands[] { { 100.0f, 400.0f }, { 500.0f, 2000.0f }, { 3000.0f, 8000.0f } };
    for (size_t b = 0; b < 3; ++b)
        curves.bandsDb[b] = decayCurveDb (measure::band (left, bands[b].first, bands[b].second, test::hostRate));
    curves.middleSeconds = measure::reverbTimeSeconds (measure::band (left, 500, 2000, test::hostRate), test::hostRate);
    return curves;
}

// Measures a preset on first request and keeps the result for the rest of the process, so either
// test can run alone or first. The name is the key, so two presets sharing one would share a
// measurement. Map entries stay put on insertion, which lets a caller hold two returned references
// at once.
const DecayCurves& curvesOf (const room::FactoryPreset& preset)
{
    static std::map<std::string, DecayCurves> measured;
    auto [where, isNew] = measured.try_emplace (preset.name);
    if (isNew)
        where->second = measure (preset);
    return where->second;
}

class FactoryPreset : public testing::TestWithParam<room::FactoryPreset>
{
};
} // namespace

TEST_P (FactoryPreset, RingsForItsDecay)
{
    const auto& preset = GetParam();
    const auto& curves = curvesOf (preset);
    // Stops here on NaN or infinity, which would make the ratio below meaningless.
    ASSERT_TRUE (curves.finite);
    const double expected = room::voicing::decayStretch * preset.values[2];
    std::cout << preset.name << ": middle " << curves.middleSeconds << " s, expected " << expected << " (ratio "
              << curves.middleSeconds / expected << ")\n";
    // For an expected 2 s, anything from 1.6 to 2.4 s passes.
    EXPECT_NEAR (curves.middleSeconds / expected, 1.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P (EveryOne, FactoryPreset, testing::ValuesIn (room::factoryPresets),
    [] (const auto& row) { return test::testName (row.param.name); });

TEST (FactoryPresets, NoTwoDecayAlike)
{
    // Within 1 dB in every band at every moment, two presets would be one sound twice.
    double closest = 1e9;
    std::string closestPair;
    // Starting b after a visits each pair once and never compares a preset with itself.
    for (size_t a = 0; a < room::factoryPresets.size(); ++a)
        for (size_t b = a + 1; b < room::factoryPresets.size(); ++b)
        {
            const auto& one = curvesOf (room::factoryPresets[a]);
            const auto& other = curvesOf (room::factoryPresets[b]);
            double largest = 0;
            for (size_t band = 0; band < 3; ++band)
            {
                const auto& x = one.bandsDb[band];
                const auto& y = other.bandsDb[band];
                // Render lengths follow the decay, so the curves can differ in length. The shorter
                // one counts as -60 dB past its end: against -45 dB in the longer one that is a
                // gap of 15 dB.
                for (size_t i = 0; i < std::max (x.size(), y.size()); ++i)
                    largest
                        = std::max (largest, std::abs ((i < x.size() ? x[i] : -60.0) - (i < y.size() ? y[i] : -60.0)));
            }
            // One moment in one band more than 1 dB apart is enough to tell a pair apart.
            EXPECT_GT (largest, 1.0) << room::factoryPresets[a].name << " and " << room::factoryPresets[b].name;
            if (largest < closest)
            {
                closest = largest;
                closestPair = std::string (room::factoryPresets[a].name) + " and " + room::factoryPresets[b].name;
            }
        }
    std::cout << "closest: " << closestPair << ", " << closest << " dB apart at most\n";
}

namespace
{
/** The values a preset sets in the plug-in's own state, whatever format hosts it. */
room::PresetValues valuesIn (juce::AudioPluginInstance& plugin)
{
    room::PresetValues values {};
    // The lambda only reads the state. If the call fails, the values stay zero and the test goes
    // on to its comparison.
    EXPECT_TRUE (
        hosting::editPluginState (plugin, [&] (juce::XmlElement& xml) { values = room::valuesOfParams (xml); }));
    return values;
}

juce::File presetFile (const room::FactoryPreset& preset)
{
    return juce::File (ZEVERU_VST3_PRESETS)
        .getChildFile (room::categoryName (preset.category))
        .getChildFile (juce::String (preset.name) + ".vstpreset");
}

class FactoryPresetFile : public testing::TestWithParam<room::FactoryPreset>
{
};
} // namespace

TEST_P (FactoryPresetFile, LoadsThroughVst3HostingAsTheTableSetsIt)
{
    const auto& preset = GetParam();
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    juce::String error;
    // Set before the load, so the last check can tell a preset that leaves this control alone from
    // one that overwrites it.
    ASSERT_TRUE (hosting::setParameter (plugin, "Input Gain", "-3", error)) << error;

    juce::MemoryBlock file;
    ASSERT_TRUE (presetFile (preset).loadFileAsData (file)) << presetFile (preset).getFullPathName();
    ASSERT_TRUE (test::loadPresetFile (plugin, file));
    EXPECT_TRUE (test::sameSettings (valuesIn (plugin), preset.values));
    EXPECT_EQ (hosting::findParameter (plugin, "Input Gain")->getCurrentValueAsText(), "-3.0")
        << "a preset, not a project";
}

INSTANTIATE_TEST_SUITE_P (EveryOne, FactoryPresetFile, testing::ValuesIn (room::factoryPresets),
    [] (const auto& row) { return test::testName (row.param.name); });

TEST (FactoryPresetFiles, KeepTheMixUnderMixLock)
{
    auto loaded = test::loadVst3();
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (hosting::editPluginState (plugin,
        [] (juce::XmlElement& xml)
        {
            xml.setAttribute ("mixLock", 1);
            xml.getChildByAttribute ("id", ids::mix)->setAttribute ("value", 100);
        }));
    juce::MemoryBlock file;
    ASSERT_TRUE (presetFile (room::factoryPresets[0]).loadFileAsData (file));
    ASSERT_TRUE (test::loadPresetFile (plugin, file));
    auto expected = room::factoryPresets[0].values;
    // Every other value must come from the preset. The first preset's own mix has to differ from
    // 100, or this would pass without the lock.
    expected[room::presetMixIndex] = 100;
    EXPECT_TRUE (test::sameSettings (valuesIn (plugin), expected));
}

namespace
{
/** A factory preset as a host's own browser hands it over: the .vstpreset file, the LV2 preset. */
bool fromVstPresetFile (juce::AudioPluginInstance& plugin, const room::FactoryPreset& preset)
{
    juce::MemoryBlock file;
    return presetFile (preset).loadFileAsData (file) && test::loadPresetFile (plugin, file);
}

#if JUCE_PLUGINHOST_LV2
// Picks the program whose name equals the preset's exactly, and returns false when none does.
bool fromLv2Preset (juce::AudioPluginInstance& plugin, const room::FactoryPreset& preset)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == preset.name)
        {
            plugin.setCurrentProgram (i);
            return true;
        }
    return false;
}
#endif

struct PresetRoute : test::Row
{
    hosting::Loaded (*load)();
    bool (*choose) (juce::AudioPluginInstance&, const room::FactoryPreset&);
    // Both the state set before the preset is chosen and the one expected after it. Having both
    // rows catches a preset that forces freeze on or off.
    bool frozen;
};

const PresetRoute presetRoutes[]
{
    { "Vst3FileFrozen", test::loadVst3, fromVstPresetFile, true },
        { "Vst3FileNotFrozen", test::loadVst3, fromVstPresetFile, false },
#if JUCE_PLUGINHOST_LV2
        { "Lv2PresetFrozen", test::loadLv2, fromLv2Preset, true },
        { "Lv2PresetNotFrozen", test::loadLv2, fromLv2Preset, false },
#endif
};

class FactoryPresetRoute : public testing::TestWithParam<PresetRoute>
{
};
} // namespace

TEST_P (FactoryPresetRoute, SetsTheNarrowWidthAndLeavesFreezeAsItIs)
{
    const auto& row = GetParam();
    auto loaded = row.load();
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (hosting::editPluginState (plugin,
        [&] (juce::XmlElement& xml)
        { xml.getChildByAttribute ("id", ids::freeze)->setAttribute ("value", row.frozen ? 1 : 0); }));

    // The result is dereferenced directly, so the table must keep a preset of exactly this name.
    // The string views compare text, not pointers.
    const auto narrow = *std::ranges::find (room::factoryPresets, std::string_view ("Narrow Drum Room"),
        [] (const auto& p) { return std::string_view (p.name); });
    constexpr auto widthIndex = room::presetIndexOf (ids::width);
    // A fresh instance would already show the default width, so the preset's must differ for the
    // later check to prove that it was applied.
    ASSERT_LT (narrow.values[widthIndex], room::defaultOf (ids::width));
    ASSERT_TRUE (row.choose (plugin, narrow));

    room::PresetValues values {};
    double freeze = -1;
    ASSERT_TRUE (hosting::editPluginState (plugin,
        [&] (juce::XmlElement& xml)
        {
            values = room::valuesOfParams (xml);
            freeze = xml.getChildByAttribute ("id", ids::freeze)->getDoubleAttribute ("value");
        }));
    EXPECT_FLOAT_EQ (values[widthIndex], narrow.values[widthIndex]);
    EXPECT_EQ (freeze, row.frozen ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P (Routes, FactoryPresetRoute, testing::ValuesIn (presetRoutes), test::RowName());
