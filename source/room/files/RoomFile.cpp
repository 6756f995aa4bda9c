#include "room/files/RoomFile.h"

#include "room/files/Resample.h"

#include <algorithm>
#include <cstring>

namespace room
{
namespace
{
int chunkId (const char* name)
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

/** What the chunks of a RIFF (WAV), RF64 or AIFF file say before the audio. */
struct Header
{
    juce::int64 audioStart = 0; // where the audio starts; 0 for any other file
    juce::uint32 channelMask = 0; // an extensible WAV format's speakers
    bool bFormat = false; // an extensible WAV format of the ambisonic kind
};

/** The header of a RIFF (WAV), RF64 or AIFF file, found by walking its chunks as JUCE's readers
    do; an empty one for any other file. Nothing when a chunk other than the audio promises
    more bytes than the file holds, or an AIFF comment or marker chunk more entries than its
    bytes: JUCE's readers trust both (found by fuzzing: a "bext" chunk claiming 2 GB overflowed the
    WAV reader's arithmetic; a "COMT" chunk claiming 58,000 notes in a 172-byte file kept the AIFF
    reader busy for over a second). */
std::optional<Header> readHeader (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return Header {};
    const auto magic = in.readInt();
    const bool riff = magic == chunkId ("RIFF") || magic == chunkId ("RF64"), aiff = magic == chunkId ("FORM");
    if (! riff && ! aiff)
        return Header {};

    Header header;
    in.setPosition (12);
    while (in.getNumBytesRemaining() >= 8)
    {
        const auto type = in.readInt();
        const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const auto chunkStart = in.getPosition();
        const bool audio = type == chunkId (riff ? "data" : "SSND");
        if (! audio && size > in.getNumBytesRemaining())
            return std::nullopt;

        // An AIFF's sound chunk begins with the offset of its first frame and a block size.
        if (audio)
            header.audioStart = riff ? chunkStart : chunkStart + 8 + in.readIntBigEndian();

        // WAVE_FORMAT_EXTENSIBLE: the speaker mask at byte 20, then the sub-format's identifier,
        // whose second and third fields tell the ambisonic kind from PCM and float.
        if (riff && type == chunkId ("fmt ") && size >= 40 && (juce::uint16) in.readShort() == 0xfffe)
        {
            in.setPosition (chunkStart + 20);
            header.channelMask = (juce::uint32) in.readInt();
            in.skipNextBytes (4);
            const auto second = (juce::uint16) in.readShort(), third = (juce::uint16) in.readShort();
            header.bFormat = second == 0x0721 && third == 0x11d3;
        }

        // Each note or marker takes at least 8 bytes after the 2-byte count, which JUCE reads
        // even from a chunk too short to hold it.
        if (aiff && (type == chunkId ("COMT") || type == chunkId ("MARK"))
            && 8 * (juce::int64) (juce::uint16) in.readShortBigEndian() > size - 2)
            return std::nullopt;

        in.setPosition (chunkStart + size + (size & 1));
    }
    return header;
}

/** A FLAC stream's length in frames as its STREAMINFO tells it (0 for "not known"), and where in
    the file those 36 bits start: in the low half of one byte and the four bytes after it. */
struct FlacLength
{
    juce::int64 frames = 0;
    juce::int64 at = 0;
};

/** The length of a FLAC file whose STREAMINFO comes first, as the format requires, after any
    ID3v2 tag (libFLAC skips one); nothing for any other file. */
std::optional<FlacLength> flacLength (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::uint8 bytes[26] {};
    juce::int64 start = 0;
    if (in.read (bytes, 10) == 10 && std::memcmp (bytes, "ID3", 3) == 0)
        start = 10 + ((bytes[5] & 0x10) != 0 ? 10 : 0) // a footer
            + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 | (bytes[9] & 0x7f));

    // "fLaC", then the STREAMINFO block's header (type 0) and its 34 bytes, the length at 13.
    if (! in.setPosition (start) || in.read (bytes, 26) != 26 || std::memcmp (bytes, "fLaC", 4) != 0
        || (bytes[4] & 0x7f) != 0)
        return std::nullopt;
    return FlacLength { (juce::int64) (bytes[21] & 0x0f) << 32 | juce::ByteOrder::bigEndianInt (bytes + 22),
        start + 21 };
}

/** A FLAC file read with the length in its STREAMINFO cleared to "not known": JUCE's reader then
    decodes the stream once to count the frames, so a file that was cut is as long as what is left
    of it, rather than what its header promised. */
class FlacWithoutLength final : public juce::FileInputStream
{
public:
    FlacWithoutLength (const juce::File& flacFile, juce::int64 lengthStart)
        : juce::FileInputStream (flacFile)
        , lengthAt (lengthStart)
    {
    }

    int read (void* destination, int bytes) override
    {
        const auto from = getPosition();
        const int got = juce::FileInputStream::read (destination, bytes);
        for (auto at = std::max (from, lengthAt); at < std::min (from + got, lengthAt + 5); ++at)
            static_cast<juce::uint8*> (destination)[at - from] &= at == lengthAt ? 0xf0 : 0x00;
        return got;
    }

private:
    const juce::int64 lengthAt;
};

std::vector<float> averaged (const float* left, const float* right, size_t length)
{
    std::vector<float> folded (length);
    for (size_t i = 0; i < length; ++i)
        folded[i] = (left[i] + right[i]) / 2.0f;
    return folded;
}

/** The room's responses at another rate. */
void keepAt (LoadedRoom& room, double rate)
{
    juce::AudioBuffer<float> buffer ((int) room.responses.size(), (int) room.length());
    for (size_t ch = 0; ch < room.responses.size(); ++ch)
        buffer.copyFrom ((int) ch, 0, room.responses[ch].data(), (int) room.length());
    const auto changed = resampled (buffer, room.sampleRate, rate);
    for (size_t ch = 0; ch < room.responses.size(); ++ch)
        room.responses[ch].assign (
            changed.getReadPointer ((int) ch), changed.getReadPointer ((int) ch) + changed.getNumSamples());
    room.sampleRate = rate;
}

juce::String describeReading (int fileChannels, bool kept, bool bFormat)
{
    if (kept && fileChannels == 1)
        return layoutName (1);
    if (kept && fileChannels == 2)
        return juce::String (layoutName (2)) + ": left to left, right to right";
    if (kept)
        return juce::String (layoutName (4)) + ": left to left, left to right, right to left, right to right";
    const auto what = fileChannels != 4 ? juce::String ("channels")
        : bFormat                       ? "B-format channels"
                                        : "speaker channels";
    return juce::String (fileChannels) + " " + what + ": the first two folded to one";
}
} // namespace

std::optional<AudioFile> openAudioFile (const juce::File& file)
{
    const auto header = readHeader (file);
    if (! header)
        return std::nullopt;

    AudioFile opened;
    opened.channelMask = header->channelMask;
    opened.bFormat = header->bFormat;
    juce::int64 held = 0;
    if (const auto flac = flacLength (file))
    {
        auto stream = std::make_unique<FlacWithoutLength> (file, flac->at);
        if (! stream->openedOk())
            return std::nullopt;
        opened.reader.reset (juce::FlacAudioFormat().createReaderFor (stream.release(), true));
        if (opened.reader == nullptr)
            return std::nullopt;
        held = opened.reader->lengthInSamples;
        opened.headerFrames = flac->frames != 0 ? flac->frames : held;
    }
    else
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        opened.reader.reset (formats.createReaderFor (file));
        if (opened.reader == nullptr)
            return std::nullopt;

        auto& reader = *opened.reader;
        held = opened.headerFrames = reader.lengthInSamples;
        const auto formatName = reader.getFormatName();
        if (formatName == "WAV file" || formatName == "AIFF file")
        {
            // Found by fuzzing: JUCE's AIFF reader divides by the bytes of a frame (zero below 8
            // bits) and stalls when one frame is larger than its buffer. No audio file looks like that.
            if (reader.bitsPerSample < 8 || reader.bitsPerSample > 64 || reader.numChannels > 64)
                return std::nullopt;

            // JUCE reads silence past the end of the file, for as long as the header says.
            const auto bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;
            held = std::max<juce::int64> (0, file.getSize() - header->audioStart)
                / std::max<juce::int64> (1, bytesPerFrame);
        }
        else if (formatName == "FLAC file")
        {
            return std::nullopt; // one whose length we could not find to clear
        }
    }

    const auto frames = std::max<juce::int64> (0, std::min (opened.headerFrames, held));
    if (frames != opened.reader->lengthInSamples)
        opened.reader = std::make_unique<juce::AudioSubsectionReader> (opened.reader.release(), 0, frames, true);
    return opened;
}

std::vector<float> foldedToOne (const Responses& responses)
{
    if (responses.size() < 2)
        return responses.empty() ? std::vector<float> {} : responses.front();

    return averaged (responses[0].data(), responses[1].data(), responses[0].size());
}

std::optional<LoadedRoom> readRoomFile (const juce::File& file)
{
    try
    {
        const auto opened = openAudioFile (file);
        if (! opened)
            return std::nullopt;
        auto* reader = opened->reader.get();

        // The rate comes from the header: a hostile one must not make us allocate gigabytes, so
        // the rate is bounded as well as the duration.
        const double rate = reader->sampleRate;
        const auto available = (long long) reader->lengthInSamples;
        if (! (rate >= roomMinimumRate && rate <= roomMaximumRate) || available < roomMinimumLength
            || reader->numChannels < 1)
            return std::nullopt;

        const auto length = (int) std::min<long long> (available, (long long) (rate * roomMaximumSeconds));
        const int fileChannels = (int) reader->numChannels;
        const bool namedChannels = opened->channelMask != 0 || opened->bFormat;
        const bool kept = fileChannels <= 2 || (fileChannels == 4 && ! namedChannels);
        const int channels = kept ? fileChannels : 2;
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        reader->read (&buffer, 0, length, 0, true, channels > 1);

        LoadedRoom room;
        if (kept)
        {
            for (int ch = 0; ch < channels; ++ch)
                room.responses.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
        }
        else
        {
            room.responses.push_back (averaged (buffer.getReadPointer (0), buffer.getReadPointer (1), (size_t) length));
        }
        room.reading = describeReading (fileChannels, kept, opened->bFormat);

        for (auto& response : room.responses)
        {
            for (auto& x : response)
                x = std::isfinite (x) ? x : 0.0f;

            // Cut at ten seconds: the last 5 % ramps down to an exact zero instead of stopping dead.
            if (length < available && length >= 20)
            {
                const int fadeLength = length / 20;
                for (int j = 0; j < fadeLength; ++j)
                    response[(size_t) (length - 1 - j)] *= (float) j / (float) fadeLength;
            }
        }

        room.sampleRate = rate;
        if (room.responses.size() > 1 && rate > roomMaximumChannelsRate
            && (double) room.length() * roomMaximumChannelsRate / rate >= roomMinimumLength)
        {
            keepAt (room, roomMaximumChannelsRate);
            room.reading << ", resampled from " << juce::String (rate / 1000.0, 1) << " kHz to "
                         << juce::String (roomMaximumChannelsRate / 1000.0, 0) << " kHz";
        }
        room.name = file.getFileNameWithoutExtension();
        return room;
    }
    catch (const std::exception&)
    {
        return std::nullopt; // out of memory, or a codec that gave up: the room stays as it was
    }
}
} // namespace room
