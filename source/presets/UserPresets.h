#pragma once

#include "presets/PresetState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>
#include <vector>

/** The user's own presets: one XML file each in a per-user folder, named after the preset. Nothing
    is ever written outside that folder, whatever a name holds. */
namespace room
{
/** $XDG_DATA_HOME/Tessaly/VE Zeveru/Presets (~/.local/share when it is unset or not absolute); on
    macOS ~/Library/Application Support/Tessaly/VE Zeveru/Presets. */
juce::File userPresetFolder();

/** A preset's name as the stem of a file name: no path separators, characters file systems refuse,
    control characters or leading dots; trimmed and at most 64 characters. Empty when nothing is left. */
juce::String presetFileStem (const juce::String& name);

/** Whether a name is a factory preset's, in any case. */
bool isFactoryName (const juce::String& name);

/** The name a user's preset is listed and loaded under: its file's stem, and where that is a
    factory preset's name, the stem with " (user)" after it, so that neither hides the other. */
juce::String listedName (const juce::String& stem);

/** The preset a user's preset file holds, from the file's bytes; nothing, with the reason, when it
    holds none. The name is the caller's to give. */
std::optional<Preset> presetOfFileText (std::string_view bytes, juce::String& why);

/** Whether the first bytes of a file start a preset: a "STATE" root with a "presetName". Nothing
    when they cannot tell, because the root's start tag runs on past them. */
std::optional<bool> headStartsPreset (std::string_view head, juce::String& why);

class UserPresets
{
public:
    explicit UserPresets (juce::File folder = userPresetFolder());

    const juce::File& folder() const noexcept { return where; }

    struct Listing
    {
        std::vector<juce::String> names; // listed names, sorted as a person sorts them
        juce::StringArray skipped; // one line for each file that is not a readable preset
    };

    /** Every ".xml" file in the folder that starts as a preset does, by its listed name. Only the
        first bytes of each are read: a file is read whole when it is loaded. One that then failed
        to load is skipped with its reason until it changes. */
    Listing list() const;

    /** The preset of this listed name; its name is the file's, whatever the file holds inside. */
    std::optional<Preset> load (const juce::String& name, juce::String& error) const;

    /** Writes the preset under its (sanitised) name, and gives it its listed name. An existing
        preset of that name is replaced only when overwrite is true. The file is replaced whole or
        not at all. */
    bool save (Preset& preset, bool overwrite, juce::String& error) const;

    bool rename (const juce::String& from, const juce::String& to, juce::String& error) const;
    bool remove (const juce::String& name, juce::String& error) const;

private:
    /** The file for a listed name, inside the folder; an invalid file when the name leaves nothing. */
    juce::File fileFor (const juce::String& name) const;
    std::optional<Preset> read (const juce::File& file, juce::String& error) const;
    bool startsAsPreset (const juce::File& file, juce::String& error) const;

    juce::File where;
};
} // namespace room
