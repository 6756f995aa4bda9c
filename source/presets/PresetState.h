#pragma once

#include "presets/FactoryPresets.h"
#include "room/files/RoomText.h"
#include "safe/Xml.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** A preset as it travels: in the user's preset files, in the preset files of hosts' browsers and
    between the command-line host and the plug-in. It is written as the plug-in's own state is
    (root "STATE", "layout", one "PARAM" per value) so a state a host hands back is read one way,
    and marked with its name so that restoring it changes only what a preset changes. */
namespace room
{
namespace stateKeys
{
/** The root of every state of the plug-in: a project's, a preset's. */
inline constexpr const char* root = "STATE";
/** One child per parameter, its "id" and its "value" in the parameter's own units. */
inline constexpr const char* param = "PARAM";
} // namespace stateKeys

namespace presetKeys
{
/** On a state's root: the state is a preset of this name, not a whole project. */
inline constexpr const char* name = "presetName";
/** The layout of the stored choice indexes, as in a project. */
inline constexpr const char* layout = "layout";
} // namespace presetKeys

/** The layout of "space" indexes this version writes: five spaces, the room file last. States
    without it come from before, when 3 and 4 were both plates and 5 the room file. */
inline constexpr int stateLayout = 2;

/** A stored "space" index read in today's layout. */
int spaceIndexOfLayout (int stored, bool hasLayout) noexcept;

struct Preset
{
    juce::String name;
    PresetValues values {};
    std::optional<StoredRoom> room; // a preset made in "Room file" mode carries its room
};

Preset presetOf (const FactoryPreset& factory);

/** The preset's state: what the plug-in restores as a preset. */
std::unique_ptr<juce::XmlElement> presetToXml (const Preset& preset);

/** The preset a state holds, or nothing when it is not a preset of this plug-in: another root,
    no name, a value missing or not a finite number. A preset of 1.8.1 lacks the values added
    since, which read as their defaults. Values are brought into their ranges. */
std::optional<Preset> presetFromXml (const juce::XmlElement& state);

/** The values of presetIds a project's "PARAM" children hold, in preset order; a missing one
    reads as its parameter's default. */
PresetValues valuesOfParams (const juce::XmlElement& parent);

/** The same state as the plug-in's binary chunk (JUCE's XML-in-binary wrapper), as hosts keep it. */
juce::MemoryBlock presetChunk (const Preset& preset);
} // namespace room
