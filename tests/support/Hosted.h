#pragma once

#include "hosting/PluginHost.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

/** What the hosting tests share: a plug-in loaded as a host loads it, and what it plays. */
namespace test
{
inline constexpr double hostRate = 48000.0;
inline constexpr int hostBlock = 512;

/** A parameter as a host lists it: its name and its text at the ends of its range and at its default. */
struct HostedParameter : Row
{
    const char* lowest;
    const char* highest;
    const char* defaultText;
};

/** The parameters in the order a host lists them. */
inline const HostedParameter hostedParameters[] {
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
    { "Width", "0", "200", "100" },
    { "Pre-delay Sync", "Off", "1/2 triplet", "Off" },
    { "Duck", "0", "100", "0" },
    { "Freeze", "Off", "On", "Off" },
};

inline hosting::Loaded loadVst3()
{
    juce::String error;
    auto loaded = hosting::load (juce::File (ZEVERU_VST3_BUNDLE), hostRate, hostBlock, error);
    if (! loaded)
        throw std::runtime_error (error.toStdString());
    return std::move (*loaded);
}

#if JUCE_PLUGINHOST_LV2
inline hosting::Loaded loadLv2()
{
    juce::String error;
    auto loaded = hosting::loadLv2 (juce::File (ZEVERU_LV2_BUNDLE), ZEVERU_LV2_URI, hostRate, hostBlock, error);
    if (! loaded)
        throw std::runtime_error (error.toStdString());
    return std::move (*loaded);
}
#endif

/** A format a host loads the plug-in in, for tables of cases that hold for both. */
struct HostFormat : Row
{
    hosting::Loaded (*load)();
};

#if JUCE_PLUGINHOST_LV2
inline const HostFormat hostFormats[] { { "Vst3", loadVst3 }, { "Lv2", loadLv2 } };
#else
inline const HostFormat hostFormats[] { { "Vst3", loadVst3 } };
#endif

/** Hands a .vstpreset file to the plug-in as a VST3 host's preset browser does. */
inline bool loadPresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f)
            : file (f)
        {
        }
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
        const juce::MemoryBlock& file;
        bool loaded = false;
    } visitor { file };
    plugin.getExtensions (visitor);
    return visitor.loaded;
}

/** What the hosting tests play: noise of a quarter of full scale, the same in every run. */
inline juce::AudioBuffer<float> hostNoise (int channels, int samples)
{
    return noise (channels, samples, 3, 0.25f);
}

/** Half a second of decaying noise at the host's rate: a small room. */
/** A room of decaying noise, each channel its own (two: a stereo room). */
inline void writeRoomFile (const juce::File& file, int channels = 1)
{
    juce::AudioBuffer<float> room (channels, 24000);
    for (int ch = 0; ch < channels; ++ch)
        room.copyFrom (ch, 0, decayingNoise (24000, 12 + ch, 6.0f), 0, 0, 24000);
    juce::String error;
    if (! hosting::writeWav (file, room, hostRate, error))
        throw std::runtime_error (error.toStdString());
}

/** Prepares the plug-in and plays it silence for about 100 blocks of real time, in which the
    convolution prepares a room in the background. */
inline void settle (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (hostRate, hostBlock);
    for (int i = 0; i < 200; ++i)
    {
        auto quiet = silence (2, hostBlock);
        hosting::processInBlocks (plugin, quiet, hostBlock);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }
}
} // namespace test
