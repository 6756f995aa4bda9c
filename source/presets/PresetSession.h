#pragma once

#include "presets/PresetState.h"
#include "room/Reverb.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace room
{
/** The presets of one instance: loading one as a hand on the controls would, the preset last
    loaded and whether the sound still is it, mix lock, the two A/B slots, and how the project
    keeps them. The processor owns one and its panel's preset bar works on it; it reaches the
    processor only through the parameters and Room. Message thread, but for a save's snapshot,
    which may come from any thread. */
class PresetSession final
{
public:
    /** The room that plays, as the presets take it and put it back. */
    struct Room
    {
        virtual ~Room() = default;
        virtual std::shared_ptr<const InstalledRoom> loadedRoom() const = 0;
        virtual void setRoom (Responses responses, double sampleRate, const juce::String& name) = 0;
    };

    PresetSession (juce::AudioProcessorValueTreeState& parameters, Room& room);

    /** Loads a preset as moving each control by hand would: each value in a gesture of its own,
        so the knobs glide, the space crossfades and the host records it. Mix stays as it is under
        mix lock; the gains, the bypass and the theme are never a preset's. A preset with a room
        installs it without setting Decay to its length. */
    void apply (const Preset& preset);

    /** The sound now as a preset of this name: the values of presetIds, and in "Room file" mode
        the room. */
    Preset current (const juce::String& name) const;

    /** The preset last loaded ("" when none), and whether the sound still is that preset. */
    juce::String name() const;
    bool matches() const;

    /** The preset last loaded goes by a new name (its file was renamed), or with "" is forgotten
        (its file was deleted). The sound stays as it is, and so does whether it still matches. */
    void setName (const juce::String& name);

    bool mixLocked() const;
    void setMixLocked (bool locked);

    /** Two settings to flip between: the active one is what plays, the other is kept aside. */
    bool slotBActive() const;
    void switchSlot();
    void copySlot (bool aToB);

    //==============================================================================
    // The project

    struct Mark
    {
        juce::String name;
        PresetValues values;
    };

    struct Slot
    {
        PresetValues values {};
        std::shared_ptr<const InstalledRoom> room;
        std::optional<Mark> mark;
    };

    /** Everything a save writes, taken at one moment. */
    struct Snapshot
    {
        juce::ValueTree parameters;
        Slot active;
        Slot other;
        std::optional<Mark> mark;
        bool bActive = false;
        bool mixLock = false;
    };
    Snapshot snapshot() const;

    /** What the presets keep with a project, onto its saved root: only what differs from a fresh
        instance, so an instance that never used them saves as before. The other slot is left out
        without withSlot, and its room is folded to one channel without everyChannel. */
    static void write (juce::XmlElement& state, const Snapshot& snapshot, bool withSlot, bool everyChannel);

    /** Once a project's parameters and room are restored: what its root keeps of the presets. A
        project from before the slots has both slots hold what it plays. */
    void read (const juce::XmlElement& state);

    /** Takes the presets' attributes and children off a restored tree: they are never kept live. */
    static void removeFrom (juce::ValueTree& state);

    /** Held while the presets or the sound they describe change, and while a save takes its
        snapshot, so a save on another thread sees both whole; a restore holds it throughout.
        Recursive: a host may save from inside the notification of a change. Never taken on the
        audio thread. */
    juce::CriticalSection& lock() const noexcept { return sessionLock; }

private:
    /** The values of presetIds, each in its range. */
    PresetValues values() const;
    void setValues (const PresetValues& values, bool keepMix);
    Slot captureSlot() const;
    void restoreSlot (const Slot& slot);

    juce::AudioProcessorValueTreeState& parameters;
    Room& room;

    mutable juce::CriticalSection sessionLock;
    std::optional<Mark> mark;
    Slot otherSlot;
    bool bActive = false;
    bool mixLock = false;
};
} // namespace room
