#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetState.h"

#include <functional>
#include <optional>

/** Loads a VST3 bundle the way a host does and plays audio through it. Shared by the command-line
    host and the hosting tests: neither sees the plug-in's classes, only the VST3 interface. */
namespace hosting
{
struct Loaded
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

/** Loads the first plug-in of a .vst3 bundle, or returns the reason it could not. */
std::optional<Loaded> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

#if JUCE_PLUGINHOST_LV2
/** Loads the plug-in with this URI from an .lv2 bundle through lilv, as Linux hosts do. lilv takes
    the first bundle it finds with a URI, and it looks in ~/.lv2 before this bundle's folder. */
std::optional<Loaded> loadLv2 (
    const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize, juce::String& error);
#endif

/** A hosted VST3 shows names, not our string IDs: parameters are found by name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets a parameter from its plain value as text ("2.5", "Hall", "On"), as a host's text entry
    does. A choice or switch takes one of its names, in any case; anything else a finite number,
    which is brought into range with a note in warning. Refused input changes nothing. */
bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& plainText,
    juce::String& error, juce::String* warning = nullptr);

/** Whether a state kept by a VST3 host (as --state-out writes it) holds this plug-in family's state. */
bool isPluginState (const juce::MemoryBlock& hostState);

/** Identity, buses, tail, latency and every parameter, one per line. */
juce::String describe (const Loaded& loaded);

/** The plug-in's own state XML inside what the host keeps now (VST3 or LV2), or null. */
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin);

/** Edits the plug-in's own state XML inside what the host keeps (VST3 or LV2), and hands it back. */
bool editPluginState (juce::AudioPluginInstance& plugin, const std::function<void (juce::XmlElement&)>& edit);

/** What the host keeps of the plug-in now (VST3 or LV2), with the plug-in's own chunk in it
    replaced by these bytes, as a project edited or damaged outside the host holds it. */
std::optional<juce::MemoryBlock> hostStateWithChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk);

/** Puts a room file into the plug-in's own state XML, as loading it in the editor does: the room
    itself, "Space" at "Room file" and "Decay" at the room's length at the state's size. */
bool addRoomToState (
    juce::XmlElement& state, const juce::File& roomFile, juce::String& error, juce::String* reading = nullptr);

/** Puts a room file into the plug-in the way a project carries one: inside its state. Sets "Space"
    to "Room file" and "Decay" to the room's length at the current size, as loading it in the
    editor does. reading, when given, tells in words how the file's channels were read. */
bool loadRoom (juce::AudioPluginInstance& plugin, const juce::File& roomFile, juce::String& error,
    juce::String* reading = nullptr);

/** Hands the plug-in a preset as hosts' preset browsers do: a state marked as a preset, which
    changes only what a preset changes. */
bool loadPreset (juce::AudioPluginInstance& plugin, const room::Preset& preset);

/** Mono in and out, or stereo in and out, to match a file. */
bool useChannels (juce::AudioPluginInstance& plugin, int numChannels);

/** Runs a whole buffer through the plug-in block by block, in place. */
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

/** The rates a file to render may have: those the plug-in is tested at. */
inline constexpr double lowestRenderRate = 8000.0;
inline constexpr double highestRenderRate = 384000.0;

struct RenderOptions
{
    int blockSize = 512;
    bool appendTail = true;
    std::function<void (juce::int64 samplesDone, juce::int64 samplesTotal, double sampleRate)> progress;
    std::function<void (const juce::String&)> warning;
};

/** Plays an audio file through the plug-in into a 32-bit float WAV at the file's rate, with the
    plug-in's reported tail appended. Only the frames the file holds are played, whatever its
    header claims (with a warning); a file it cannot play is refused before the output is made.
    The plug-in's parameters and state are the caller's. */
bool render (juce::AudioPluginInstance& plugin, const juce::File& input, const juce::File& output,
    const RenderOptions& options, juce::String& error);

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);
} // namespace hosting
