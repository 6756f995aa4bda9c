// The processor's presets: loading one as a hand on the controls would, the name it shows, mix
// lock and the two A/B slots, and how the project keeps them.

#include "PluginProcessor.h"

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
    // Strictly less than half a step: with a step of 0.1, 0.50 and 0.54 are the same setting, 0.50
    // and 0.56 are not. The slack takes up rounding on the way through the host's 0 to 1 scale.
    return std::abs (a - b) < 0.5f * room::presetParameter (i).step;
}

juce::String valuesText (const room::PresetValues& values)
{
    juce::StringArray words;
    for (const float v : values)
        words.add (juce::String (v));
    return words.joinIntoString (" ");
}

std::optional<room::PresetValues> valuesFromText (const juce::String& text)
{
    const auto words = juce::StringArray::fromTokens (text, " ", "");
    // The words are told apart only by their place, so a list of another length is refused. A
    // missing attribute gives no words and ends here too.
    if (words.size() != room::numPresetValues)
        return std::nullopt;
    room::PresetValues values {};
    for (int i = 0; i < room::numPresetValues; ++i)
    {
        const double v = words[i].getDoubleValue();
        // A word without a number reads as 0, which is finite; asking for a digit tells a real "0"
        // from "abc".
        if (! std::isfinite (v) || ! words[i].containsAnyOf ("0123456789"))
            return std::nullopt;
        values[(size_t) i] = room::presetParameter (i).clamp ((float) v);
    }
    return values;
}
} // namespace

room::PresetValues RoomAudioProcessor::currentValues() const
{
    room::PresetValues values {};
    for (int i = 0; i < room::numPresetValues; ++i)
    {
        const auto* p = parameters.getParameter (room::presetIds[(size_t) i]);
        const float v = p->convertFrom0to1 (p->getValue());
        // A NaN or infinite reading takes the default instead of being clamped, so it gets into no
        // preset, slot or mark.
        values[(size_t) i]
            = std::isfinite (v) ? room::presetParameter (i).clamp (v) : room::presetParameter (i).defaultValue;
    }
    return values;
}

void RoomAudioProcessor::setValues (const room::PresetValues& values, bool keepMix)
{
    for (int i = 0; i < room::numPresetValues; ++i)
    {
        if (keepMix && i == room::presetMixIndex)
            continue;
        auto* p = parameters.getParameter (room::presetIds[(size_t) i]);
        const float target = p->convertTo0to1 (values[(size_t) i]);
        // Compared on the host's scale, after the same conversion. Skipping equal values keeps
        // gestures without a change out of the host's undo list.
        if (p->getValue() == target)
            continue;
        // As a hand on the control: the host records one change, for its undo and automation.
        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }
}

void RoomAudioProcessor::applyPreset (const room::Preset& preset)
{
    // JUCE's lock is re-entrant: a host that answers setValues() on this thread by asking for
    // presetName() gets in, while other threads wait until values, room and mark are all set.
    const juce::ScopedLock hold (sessionLock);
    setValues (preset.values, session.mixLock);
    if (preset.room)
        setRoom (preset.room->responses, preset.room->sampleRate, preset.room->name);
    // Holds the preset's own Mix even when the lock kept the old one. While the lock is on a
    // differing Mix still matches; once it is off, presetMatches() compares it again.
    session.mark = PresetMark { preset.name, preset.values };
}

room::Preset RoomAudioProcessor::currentPreset (const juce::String& name) const
{
    const juce::ScopedLock hold (sessionLock);
    room::Preset preset { name, currentValues(), std::nullopt };
    // The room is saved along only when the space that plays it is chosen; an installed room
    // behind another space stays out of the preset.
    if (const auto current = loadedRoom(); current != nullptr && spaceIndex() == room::roomFileSpace)
        preset.room = room::StoredRoom { current->responses, current->sampleRate, current->name };
    return preset;
}

juce::String RoomAudioProcessor::presetName() const
{
    const juce::ScopedLock hold (sessionLock);
    return session.mark ? session.mark->name : juce::String();
}

bool RoomAudioProcessor::presetMatches() const
{
    const juce::ScopedLock hold (sessionLock);
    const auto& mark = session.mark;
    if (! mark)
        return false;
    const auto now = currentValues();
    for (int i = 0; i < room::numPresetValues; ++i)
        if (! (session.mixLock && i == room::presetMixIndex)
            && ! sameSetting (i, now[(size_t) i], mark->values[(size_t) i]))
            return false;
    return true;
}

// An empty name drops the mark. Another name only relabels an existing mark, whose values stay;
// without a mark there is nothing to rename.
void RoomAudioProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock hold (sessionLock);
    if (name.isEmpty())
        session.mark.reset();
    else if (session.mark)
        session.mark->name = name;
}

bool RoomAudioProcessor::mixLocked() const
{
    const juce::ScopedLock hold (sessionLock);
    return session.mixLock;
}

void RoomAudioProcessor::setMixLocked (bool locked)
{
    const juce::ScopedLock hold (sessionLock);
    session.mixLock = locked;
}

bool RoomAudioProcessor::slotBActive() const
{
    const juce::ScopedLock hold (sessionLock);
    return session.bActive;
}

//==============================================================================
RoomAudioProcessor::Slot RoomAudioProcessor::captureSlot() const
{
    // The room goes in as a shared pointer, so a slot costs no copy of the samples and pointer
    // equality tells whether two slots share a room.
    return { currentValues(), loadedRoom(), session.mark };
}

void RoomAudioProcessor::restoreSlot (const Slot& slot)
{
    // The mix lock does not apply here: a slot brings back its own Mix.
    setValues (slot.values, false);
    if (slot.room != nullptr && slot.room != loadedRoom())
        setRoom (slot.room->responses, slot.room->sampleRate, slot.room->name);
    session.mark = slot.mark;
}

void RoomAudioProcessor::switchSlot()
{
    const juce::ScopedLock hold (sessionLock);
    // Captured before restoreSlot() overwrites the live values. With A active, A is kept aside, B
    // becomes live, A goes into otherSlot and bActive turns true.
    auto leaving = captureSlot();
    const auto arriving = session.otherSlot; // restoring notifies the host, which may look at it
    restoreSlot (arriving);
    session.otherSlot = std::move (leaving);
    session.bActive = ! session.bActive;
}

void RoomAudioProcessor::copySlot (bool aToB)
{
    const juce::ScopedLock hold (sessionLock);
    // Equal flags mean the active slot is the target. A to B with A active captures the live
    // state; A to B with B active restores from the other slot, through a copy because host
    // callbacks may reach the session meanwhile.
    if (aToB != session.bActive)
        session.otherSlot = captureSlot(); // from the active slot into the other
    else
        restoreSlot (Slot (session.otherSlot)); // into the active slot
}

// One lock spans all three parts, so parameters, room and slots belong to the same moment and can
// be written out later without it.
RoomAudioProcessor::Snapshot RoomAudioProcessor::snapshot()
{
    const juce::ScopedLock hold (sessionLock);
    return { parameters.copyState(), captureSlot(), session };
}

//==============================================================================
void RoomAudioProcessor::writeSessionState (juce::XmlElement& state, const Snapshot& snapshot, Keep keep)
{
    // Only what differs from a fresh instance: an instance that never used them saves as before.
    const auto& session = snapshot.session;
    if (session.mixLock)
        state.setAttribute (mixLockKey, 1);
    if (session.bActive)
        state.setAttribute (activeSlotKey, "B");
    const auto writeMark = [] (juce::XmlElement& e, const std::optional<PresetMark>& m)
    {
        if (m)
        {
            e.setAttribute (markNameKey, m->name);
            e.setAttribute (markValuesKey, valuesText (m->values));
        }
    };
    writeMark (state, session.mark);

    // The other slot; its room only when it is not the room that plays.
    const auto& active = snapshot.active;
    const auto& other = session.otherSlot;
    const auto sameMark = [] (const std::optional<PresetMark>& a, const std::optional<PresetMark>& b)
    { return a.has_value() == b.has_value() && (! a || (a->name == b->name && a->values == b->values)); };
    // Marks and values are compared exactly here, not within half a step. An equal slot can be
    // left out, since readSessionState() fills a missing one from the active slot.
    if (keep == Keep::noSlot || keep == Keep::parameters
        || (other.values == active.values && other.room == active.room && sameMark (other.mark, active.mark)))
        return;

    auto slot = room::presetToXml ({ "", other.values, std::nullopt });
    slot->setTagName (otherSlotTag);
    slot->removeAttribute (room::presetKeys::name);
    writeMark (*slot, other.mark);
    if (other.room != nullptr && other.room != active.room)
        room::writeStoredRoom (
            *slot, other.room->responses, other.room->sampleRate, other.room->name, keep == Keep::everything);
    state.addChildElement (slot.release());
}

// Run before the tree goes live: writeSessionState() adds the session afresh to each save, so old
// copies must not ride along with the parameters.
void RoomAudioProcessor::removeSessionState (juce::ValueTree& state)
{
    for (const auto* key : { mixLockKey, activeSlotKey, markNameKey, markValuesKey })
        state.removeProperty (key, nullptr);
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (otherSlotTag))
            state.removeChild (i, nullptr);
}

// Call it after the parameters and the room are restored, because captureSlot() below reads both
// live.
void RoomAudioProcessor::readSessionState (const juce::XmlElement& state)
{
    const juce::ScopedLock hold (sessionLock);
    session.mixLock = state.getIntAttribute (mixLockKey) == 1;
    session.bActive = state.getStringAttribute (activeSlotKey) == "B";
    const auto readMark = [] (const juce::XmlElement& e) -> std::optional<PresetMark>
    {
        const auto values = valuesFromText (e.getStringAttribute (markValuesKey));
        if (! values || ! e.hasAttribute (markNameKey))
            return std::nullopt;
        return PresetMark { e.getStringAttribute (markNameKey), *values };
    };
    session.mark = readMark (state);

    // A project from before the slots: both hold what it plays.
    auto& otherSlot = session.otherSlot;
    // Taken after the mark is read, so the fallback carries it too. A stored slot then replaces
    // values and mark, and the room only if it has one of its own.
    otherSlot = captureSlot();
    if (const auto* slot = state.getChildByName (otherSlotTag))
    {
        otherSlot.values = room::valuesOfParams (*slot);
        otherSlot.mark = readMark (*slot);
        if (auto stored = room::readStoredRoom (*slot))
            otherSlot.room = std::make_shared<const LoadedRoom> (
                LoadedRoom { std::move (stored->responses), {}, stored->sampleRate, stored->name });
    }
}
