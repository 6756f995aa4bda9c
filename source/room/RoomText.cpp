/*
 * Packs a room's samples into text as 16-bit little-endian words in base 64, unpacks them again,
 * and vets a stored sample rate.
 */
#include "room/RoomText.h"

#include "room/RoomFile.h"

#include <cmath>

namespace room
{
juce::String encodeRoomText (const std::vector<float>& samples)
{
    juce::MemoryBlock block (samples.size() * 2);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // 0.5 scales to 16383.5, which rounds to the even 16384 and is stored as bytes 0x00, 0x40.
        const auto word = (uint16_t) (int16_t) std::lrint (samples[i] * 32767.0f);
        bytes[2 * i] = (uint8_t) (word & 0xff);
        bytes[2 * i + 1] = (uint8_t) (word >> 8);
    }
    return block.toBase64Encoding();
}

std::optional<std::vector<float>> decodeRoomText (const juce::String& text)
{
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text) || block.getSize() < 4)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // An odd last byte is dropped.
    std::vector<float> samples (block.getSize() / 2);
    // The int16_t cast restores the sign: bytes 0x01, 0x80 make 0x8001, read as -32767, so exactly
    // -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (int16_t) (uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32767.0f;
    return samples;
}

double storedRoomRate (const juce::var& value)
{
    // Zero, negative, not a number, or so far out that resampling would run away with memory.
    const auto rate = value.isVoid() ? 48000.0 : (double) value;
    // NaN fails both comparisons and so also falls back.
    return rate >= roomMinimumRate && rate <= roomMaximumRate ? rate : 48000.0;
}
} // namespace room
