#pragma once

#include "room/files/RoomShape.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <vector>

/** How a room travels inside a project: 16-bit little-endian samples in JUCE's base-64 text. */
namespace room
{
/** The attributes of the state's root under which a project carries its room. Projects saved by
    every version depend on them: never rename. */
namespace roomKeys
{
inline constexpr const char* samples = "roomData";
inline constexpr const char* sampleRate = "roomSr";
inline constexpr const char* name = "roomName";

// A room of two or four channels carries them all here, one after the other, and its channels
// folded to one in "roomData" for readers of one channel. The channels belong to the "roomData"
// whose text has the hash beside them: a reader that knows only "roomData" keeps the others as
// they were when it stores another room there.
inline constexpr const char* channels = "roomChannels";
inline constexpr const char* channelCount = "roomChannelCount";
inline constexpr const char* channelsBelongTo = "roomChannelsOf";
} // namespace roomKeys

/** Channels of samples in -1..1, one after another, as x * 32767 rounded half to even, two bytes
    each, in MemoryBlock base-64 text. */
juce::String encodeRoomText (std::span<const std::vector<float>> channels);

/** The samples back (word / 32767), or nothing when the text does not decode to at least 4 bytes.
    A trailing odd byte is ignored. */
std::optional<std::vector<float>> decodeRoomText (const juce::String& text);

/** A stored rate the convolution can resample from; anything else reads as the 48 kHz default. */
double storedRoomRate (const juce::var& value);

/** A room as a project carries it. */
struct StoredRoom
{
    Responses responses;
    double sampleRate = 48000;
    juce::String name;
};

/** Sets the attributes that carry a normalised room on a state's root. everyChannel false writes
    a room of several channels as readers of one channel read it, folded, and nothing more. */
void writeStoredRoom (juce::XmlElement& state, const Responses& responses, double sampleRate, const juce::String& name,
    bool everyChannel = true);

/** The room a state's root carries, or nothing when its "roomData" is absent or does not decode.
    Channels that do not decode, do not fit, or belong to another "roomData" are left out: the
    room then plays its channels folded to one, as readers of one channel play it. */
std::optional<StoredRoom> readStoredRoom (const juce::XmlElement& state);

/** Every attribute of the room, for a state that must not keep them live. */
inline constexpr const char* roomDataKeys[] { roomKeys::samples, roomKeys::channels, roomKeys::channelCount,
    roomKeys::channelsBelongTo };
} // namespace room
