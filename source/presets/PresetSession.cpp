/*
 * Moves the sound between the live parameters and room, the two A/B slots and the project's XML.
 * The active slot is never stored: it is whatever plays now, and captureSlot() reads it on demand,
 * while otherSlot holds the one set aside. Public instance methods take the session lock, and the
 * private helpers count on their caller holding it. A save goes through snapshot() under the lock,
 * then write() on that copy without it; read() is the way back.
 */
#include "presets/PresetSession.h"

namespace room
{
namespace
{
// On the project's root. Versions that know none of them keep them as they are.
constexpr const char* mixLockKey = "mixLock";
constexpr const char* activeSlotKey = "abSlot";
constexpr const char* markNameKey = "loadedPreset";
constexpr const char* markValuesKey = "loadedPresetValues";
constexpr const char* otherSlotTag = "SLOT"; // a child of the root

/** Whether two values are the same setting: within half a step (a choice: the same index). */
bool sameSetting (int i, float a, float b)
{
    // Live values pass through the 0 to 1 range and back, so exact equality would be too strict.
    // With a step of 0.1, 20 and 20.04 are the same setting, 20 and 20.06 are not.
    return std::abs (a - b) < 0.5f * presetParameter (i).step;
}

juce::String valuesText (const PresetValues& values)
{
    juce::StringArray words;
    for (const float v : values)
        words.add (juce::String (v));
    return words.joinIntoString (" ");
}

std::optional<PresetValues> valuesFromText (const juce::String& text)
{
    // A mark saved by 1.8.1 holds the values it knew of; the others stand at their defaults.
    const auto words = juce::StringArray::fromTokens (text, " ", "");
    // Values are matched by position alone, so their order must stay fixed and new ones may only
    // go at the end. A missing attribute gives no words and ends here too, as no mark.
    if (words.size() != numPresetValues && words.size() != numPresetValuesOf181)
        return std::nullopt;
    PresetValues values {};
    for (int i = 0; i < numPresetValues; ++i)
        values[(size_t) i] = presetParameter (i).defaultValue;
    for (int i = 0; i < words.size(); ++i)
    {
        const double v = words[i].getDoubleValue();
        // getDoubleValue() gives 0 for text that is no number, so a word without a digit is
        // refused rather than taken as a setting of 0.
        if (! std::isfinite (v) || ! words[i].containsAnyOf ("0123456789"))
            return std::nullopt;
        values[(size_t) i] = presetParameter (i).clamp ((float) v);
    }
    return values;
}

using Mark = PresetSession::Mark;

void writeMark (juce::XmlElement& e, const std::optional<Mark>& m)
{
    if (m)
    {
        e.setAttribute (markNameKey, m->name);
        e.setAttribute (markValuesKey, valuesText (m->values));
    }
}

std::optional<Mark> readMark (const juce::XmlElement& e)
{
    const auto values = valuesFromText (e.getStringAttribute (markValuesKey));
    if (! values || ! e.hasAttribute (markNameKey))
        return std::nullopt;
    return Mark { e.getStringAttribute (markNameKey), *values };
}

bool sameMark (const std::optional<Mark>& a, const std::optional<Mark>& b)
{
    return a.has_value() == b.has_value() && (! a || (a->name == b->name && a->values == b->values));
}
} // namespace

PresetSession::PresetSession (juce::AudioProcessorValueTreeState& parameterState, Room& playing)
    : parameters (parameterState)
    , room (playing)
{
    // Both slots start out alike. This already reads every preset parameter and asks for the
    // loaded room, so both must be ready before a session is built.
    otherSlot = captureSlot();
}

PresetValues PresetSession::values() const
{
    PresetValues result {};
    for (int i = 0; i < numPresetValues; ++i)
    {
        const auto* p = parameters.getParameter (presetIds[(size_t) i]);
        const float v = p->convertFrom0to1 (p->getValue());
        // A value that is not finite would pass into slots, marks and saves, so the default stands
        // in for it.
        result[(size_t) i] = std::isfinite (v) ? presetParameter (i).clamp (v) : presetParameter (i).defaultValue;
    }
    return result;
}

void PresetSession::setValues (const PresetValues& newValues, bool keepMix)
{
    for (int i = 0; i < numPresetValues; ++i)
    {
        if (keepMix && i == presetMixIndex)
            continue;
        auto* p = parameters.getParameter (presetIds[(size_t) i]);
        const float target = p->convertTo0to1 (newValues[(size_t) i]);
        // A control already at its target gets no gesture, so the host hears only of those that
        // move.
        if (p->getValue() == target)
            continue;
        // As a hand on the control: the host records one change, for its undo and automation.
        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }
}

void PresetSession::apply (const Preset& preset)
{
    const juce::ScopedLock hold (sessionLock);
    setValues (preset.values, mixLock);
    if (preset.room)
        room.setRoom (preset.room->responses, preset.room->sampleRate, preset.room->name);
    // The mark takes the preset's own values, not those read back. With mix locked at 50, a preset
    // whose mix is 30 still matches, as matches() skips mix under the lock; once unlocked, 50 is
    // compared with 30 and it counts as edited.
    mark = Mark { preset.name, preset.values };
}

Preset PresetSession::current (const juce::String& presetName) const
{
    const juce::ScopedLock hold (sessionLock);
    Preset preset { presetName, values(), std::nullopt };
    const auto playing = room.loadedRoom();
    if (playing != nullptr && playsRoomFile (preset.values[presetSpaceIndex]))
        preset.room = StoredRoom { playing->responses, playing->sampleRate, playing->name };
    return preset;
}

juce::String PresetSession::name() const
{
    const juce::ScopedLock hold (sessionLock);
    return mark ? mark->name : juce::String();
}

bool PresetSession::matches() const
{
    const juce::ScopedLock hold (sessionLock);
    if (! mark)
        return false;
    const auto now = values();
    for (int i = 0; i < numPresetValues; ++i)
        if (! (mixLock && i == presetMixIndex) && ! sameSetting (i, now[(size_t) i], mark->values[(size_t) i]))
            return false;
    return true;
}

void PresetSession::setName (const juce::String& newName)
{
    const juce::ScopedLock hold (sessionLock);
    // Only the name in the mark changes, so matches() goes on comparing with the same values.
    // Without a mark there is nothing to rename, and a new name is ignored.
    if (newName.isEmpty())
        mark.reset();
    else if (mark)
        mark->name = newName;
}

bool PresetSession::mixLocked() const
{
    const juce::ScopedLock hold (sessionLock);
    return mixLock;
}

void PresetSession::setMixLocked (bool locked)
{
    const juce::ScopedLock hold (sessionLock);
    mixLock = locked;
}

bool PresetSession::slotBActive() const
{
    const juce::ScopedLock hold (sessionLock);
    return bActive;
}

//==============================================================================
PresetSession::Slot PresetSession::captureSlot() const
{
    return { values(), room.loadedRoom(), mark };
}

void PresetSession::restoreSlot (const Slot& slot)
{
    // Mix lock applies to loading presets, not to slots: each slot brings back its own mix.
    setValues (slot.values, false);
    // Rooms are compared by pointer, so slots sharing one room switch without installing it again.
    if (slot.room != nullptr && slot.room != room.loadedRoom())
        room.setRoom (slot.room->responses, slot.room->sampleRate, slot.room->name);
    mark = slot.mark;
}

void PresetSession::switchSlot()
{
    const juce::ScopedLock hold (sessionLock);
    // The sound must be captured before restoreSlot() overwrites it, or both slots would end up
    // the same. With A playing mix 20 and B holding 60, the switch leaves 60 playing, 20 in
    // otherSlot and B active.
    auto leaving = captureSlot();
    const auto arriving = otherSlot; // restoring notifies the host, which may look at it
    restoreSlot (arriving);
    otherSlot = std::move (leaving);
    bActive = ! bActive;
}

void PresetSession::copySlot (bool aToB)
{
    const juce::ScopedLock hold (sessionLock);
    // The two differ exactly when the source is the active slot: A to B while A plays is true
    // against false, so the live sound is captured. A to B while B plays is true against true, so
    // A's kept sound is loaded into the controls. It is passed as a copy because the host may call
    // back during the restore.
    if (aToB != bActive)
        otherSlot = captureSlot(); // from the active slot into the other
    else
        restoreSlot (Slot (otherSlot)); // into the active slot
}

PresetSession::Snapshot PresetSession::snapshot() const
{
    const juce::ScopedLock hold (sessionLock);
    // The parameter tree is a copy and the rooms are shared as const, so write() can use the
    // result after the lock is released.
    return { parameters.copyState(), captureSlot(), otherSlot, mark, bActive, mixLock };
}

//==============================================================================
void PresetSession::write (juce::XmlElement& state, const Snapshot& snapshot, bool withSlot, bool everyChannel)
{
    // Defaults are left out, so read() must take a missing attribute as its default: mix unlocked,
    // slot A active, no mark.
    if (snapshot.mixLock)
        state.setAttribute (mixLockKey, 1);
    if (snapshot.bActive)
        state.setAttribute (activeSlotKey, "B");
    writeMark (state, snapshot.mark);

    // The other slot; its room only when it is not the room that plays.
    const auto& active = snapshot.active;
    const auto& other = snapshot.other;
    if (! withSlot
        || (other.values == active.values && other.room == active.room && sameMark (other.mark, active.mark)))
        return;

    // This supplies the parameter children and the layout attribute that valuesOfParams() relies
    // on. The tag is changed and the name dropped because a slot is not a preset; what it was
    // loaded from goes in its mark.
    auto slot = presetToXml ({ "", other.values, std::nullopt });
    slot->setTagName (otherSlotTag);
    slot->removeAttribute (presetKeys::name);
    writeMark (*slot, other.mark);
    if (other.room != nullptr && other.room != active.room)
        Reverb::writeRoomState (*slot, *other.room, everyChannel);
    state.addChildElement (slot.release());
}

void PresetSession::removeFrom (juce::ValueTree& state)
{
    for (const auto* key : { mixLockKey, activeSlotKey, markNameKey, markValuesKey })
        state.removeProperty (key, nullptr);
    // Counting down keeps the remaining indices valid, as removing a child shifts those after it.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (otherSlotTag))
            state.removeChild (i, nullptr);
}

void PresetSession::read (const juce::XmlElement& state)
{
    const juce::ScopedLock hold (sessionLock);
    mixLock = state.getIntAttribute (mixLockKey) == 1;
    bActive = state.getStringAttribute (activeSlotKey) == "B";
    // Must come before captureSlot() below, which copies the mark into the other slot.
    mark = readMark (state);

    // Starting from what plays fills in whatever the save left out: without a slot child both
    // slots are alike, and a slot child without a room shares the playing one.
    otherSlot = captureSlot();
    if (const auto* slot = state.getChildByName (otherSlotTag))
    {
        otherSlot.values = valuesOfParams (*slot);
        otherSlot.mark = readMark (*slot);
        // The stored room becomes an object of its own, so its pointer differs from the playing
        // room's and switching slots will install it.
        if (auto stored = Reverb::readRoomState (*slot))
            otherSlot.room = std::make_shared<const InstalledRoom> (
                InstalledRoom { std::move (stored->responses), {}, stored->sampleRate, stored->name });
    }
}
} // namespace room
