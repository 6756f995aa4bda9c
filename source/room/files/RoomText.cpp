#include "room/files/RoomText.h"

#include "room/files/RoomFile.h"

#include <cmath>

namespace room
{
juce::String encodeRoomText (const std::vector<float>& samples)
{
    juce::MemoryBlock block (samples.size() * 2);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto word = (uint16_t) (int16_t) std::lrint (samples[i] * 32767.0f);
        bytes[2 * i] = (uint8_t) (word & 0xff);
        bytes[2 * i + 1] = (uint8_t) (word >> 8);
    }
    return block.toBase64Encoding();
}

std::optional<std::vector<float>> decodeRoomText (const juce::String& text)
{
    // The byte count before the dot may not promise more than the characters after it hold (six
    // bits each, a last byte begun counting whole): JUCE's reader sets aside the count first and
    // leaves what is missing as zeros (found by fuzzing: "22718208." alone made 11 million
    // samples of silence).
    const int dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    if (dot <= 0 || dot > 11 || ! count.containsOnly ("0123456789")) // past 11 digits JUCE's parsing overflows
        return std::nullopt;
    const auto presentBits = 6 * (juce::int64) (text.length() - dot - 1);
    if (count.getLargeIntValue() > (presentBits + 7) / 8)
        return std::nullopt;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text) || block.getSize() < 4)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    std::vector<float> samples (block.getSize() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (int16_t) (uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32767.0f;
    return samples;
}

double storedRoomRate (const juce::var& value)
{
    // Zero, negative, not a number, or so far out that resampling would run away with memory.
    const auto rate = value.isVoid() ? 48000.0 : (double) value;
    return rate >= roomMinimumRate && rate <= roomMaximumRate ? rate : 48000.0;
}
} // namespace room
