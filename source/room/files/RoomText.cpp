#include "room/files/RoomText.h"

#include "room/files/RoomFile.h"

#include <cmath>

namespace room
{
juce::String encodeRoomText (std::span<const std::vector<float>> channels)
{
    size_t total = 0;
    for (const auto& samples : channels)
        total += samples.size();
    juce::MemoryBlock block (total * 2);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    for (const auto& samples : channels)
    {
        for (const float x : samples)
        {
            const auto word = (uint16_t) (int16_t) std::lrint (x * 32767.0f);
            *bytes++ = (uint8_t) (word & 0xff);
            *bytes++ = (uint8_t) (word >> 8);
        }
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

namespace
{
/** FNV-1a over the room's name and its one-channel text, in hexadecimal: stable wherever the
    project is opened. A reader of one channel that stores another room writes both anew; the name
    also tells apart rooms whose folds are alike (a stereo room and its mirror image). */
juce::String hashOf (const juce::String& name, const juce::String& roomData)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const auto& text : { name, roomData })
    {
        for (const auto* c = text.toRawUTF8(); *c != 0; ++c)
            hash = (hash ^ (uint8_t) *c) * 1099511628211ULL;
        hash = (hash ^ 0xffu) * 1099511628211ULL; // a byte no UTF-8 text holds ends each part
    }
    return juce::String::toHexString ((juce::int64) hash);
}

/** The room folded to one, as a reader of one channel plays it, at a peak of 1 so that such a
    reader, which normalises what it reads, stores back the very text it read. */
std::vector<float> foldForOneChannel (const Responses& responses)
{
    Responses one;
    one.push_back (foldedToOne (responses));
    normaliseRoom (one);
    return std::move (one.front());
}
} // namespace

void writeStoredRoom (
    juce::XmlElement& state, const Responses& responses, double sampleRate, const juce::String& name, bool everyChannel)
{
    const bool oneChannel = responses.size() == 1;
    const auto fold = oneChannel ? std::vector<float> {} : foldForOneChannel (responses);
    const auto roomData = encodeRoomText (oneChannel ? std::span (responses) : std::span (&fold, 1));
    state.setAttribute (roomKeys::samples, roomData);
    state.setAttribute (roomKeys::sampleRate, sampleRate);
    state.setAttribute (roomKeys::name, name);
    if (oneChannel || ! everyChannel)
        return;

    state.setAttribute (roomKeys::channels, encodeRoomText (responses));
    state.setAttribute (roomKeys::channelCount, (int) responses.size());
    state.setAttribute (roomKeys::channelsBelongTo, hashOf (name, roomData));
}

std::optional<StoredRoom> readStoredRoom (const juce::XmlElement& state)
{
    const auto roomData = state.getStringAttribute (roomKeys::samples);
    auto fold = roomData.isEmpty() ? std::nullopt : decodeRoomText (roomData);
    if (! fold)
        return std::nullopt;

    StoredRoom room;
    room.sampleRate = storedRoomRate (state.hasAttribute (roomKeys::sampleRate)
            ? juce::var (state.getStringAttribute (roomKeys::sampleRate))
            : juce::var());
    room.name = state.getStringAttribute (roomKeys::name);

    // Read as text: JUCE's integer parsing overflows on a long run of digits.
    const auto countText = state.getStringAttribute (roomKeys::channelCount);
    const size_t count = countText == "2" ? 2 : countText == "4" ? 4 : 0;
    const auto length = fold->size();
    if (count != 0 && state.getStringAttribute (roomKeys::channelsBelongTo) == hashOf (room.name, roomData))
    {
        if (const auto all = decodeRoomText (state.getStringAttribute (roomKeys::channels));
            all && all->size() == count * length)
            for (size_t ch = 0; ch < count; ++ch)
                room.responses.emplace_back (
                    all->begin() + (std::ptrdiff_t) (ch * length), all->begin() + (std::ptrdiff_t) ((ch + 1) * length));
    }
    if (room.responses.empty())
        room.responses.push_back (std::move (*fold));
    return room;
}

double storedRoomRate (const juce::var& value)
{
    // Zero, negative, not a number, or so far out that resampling would run away with memory.
    const auto rate = value.isVoid() ? 48000.0 : (double) value;
    return rate >= roomMinimumRate && rate <= roomMaximumRate ? rate : 48000.0;
}
} // namespace room
