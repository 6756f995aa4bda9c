#pragma once

#include <juce_core/juce_core.h>

#include <optional>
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
} // namespace roomKeys

/** Samples in -1..1 as x * 32767 rounded half to even, two bytes each, as MemoryBlock base-64 text. */
juce::String encodeRoomText (const std::vector<float>& samples);

/** The samples back (word / 32767), or nothing when the text does not decode to at least 4 bytes.
    A trailing odd byte is ignored. */
std::optional<std::vector<float>> decodeRoomText (const juce::String& text);

/** A stored rate the convolution can resample from; anything else reads as the 48 kHz default. */
double storedRoomRate (const juce::var& value);
} // namespace room
