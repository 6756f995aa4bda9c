#pragma once

#include "room/presets/PresetState.h"

#include <juce_core/juce_core.h>

#include <optional>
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

class UserPresets
{
public:
    explicit UserPresets (juce::File folder = userPresetFolder());

    const juce::File& folder() const noexcept { return where; }

    struct Listing
    {
        std::vector<juce::String> names; // sorted as a person sorts them
        juce::StringArray skipped; // one line for each file that is not a readable preset
    };

    /** Reads every ".xml" file in the folder; a file that is not a preset of this plug-in is skipped. */
    Listing list() const;

    /** The preset of this name; its name is the file's, whatever the file holds inside. */
    std::optional<Preset> load (const juce::String& name, juce::String& error) const;

    /** Writes the preset under its (sanitised) name, which it then carries. An existing preset of
        that name is replaced only when overwrite is true. The file is replaced whole or not at all. */
    bool save (Preset& preset, bool overwrite, juce::String& error) const;

    bool rename (const juce::String& from, const juce::String& to, juce::String& error) const;
    bool remove (const juce::String& name, juce::String& error) const;

    /** Larger files are not read: a preset with the largest room is about 26 MB. */
    static constexpr juce::int64 largestFileBytes = 64 * 1024 * 1024;

private:
    /** The file for a name, inside the folder; an invalid file when the name leaves nothing. */
    juce::File fileFor (const juce::String& name) const;
    std::optional<Preset> read (const juce::File& file, juce::String& error) const;

    juce::File where;
};
} // namespace room
