#include "room/RoomFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace room
{
namespace
{
/** Whether a RIFF (WAV) or AIFF file's chunks other than the audio promise no more bytes than the
    file holds, and an AIFF comment or marker chunk no more entries than its bytes. JUCE's readers
    trust both (found by fuzzing: a "bext" chunk claiming 2 GB overflowed the WAV reader's
    arithmetic; a "COMT" chunk claiming 58,000 notes in a 172-byte file kept the AIFF reader busy
    for over a second). Anything else passes. */
bool chunksFitTheFile (const juce::File& file)
{
    const auto id = [] (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); };
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true;
    const auto magic = in.readInt();
    const bool riff = magic == id ("RIFF"), aiff = magic == id ("FORM");
    if (! riff && ! aiff)
        return true;

    in.setPosition (12);
    while (in.getNumBytesRemaining() >= 8)
    {
        const auto type = in.readInt();
        const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const auto start = in.getPosition();
        if (type != id (riff ? "data" : "SSND") && size > in.getNumBytesRemaining())
            return false;

        // Each note or marker takes at least 8 bytes after the 2-byte count, which JUCE reads
        // even from a chunk too short to hold it.
        if (aiff && (type == id ("COMT") || type == id ("MARK"))
            && 8 * (juce::int64) (juce::uint16) in.readShortBigEndian() > size - 2)
            return false;

        in.setPosition (start + size + (size & 1));
    }
    return true;
}
} // namespace

std::optional<LoadedRoom> readRoomFile (const juce::File& file)
{
    try
    {
        if (! chunksFitTheFile (file))
            return std::nullopt;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return std::nullopt;

        // The rate and length come from the header: a hostile one must not make us allocate
        // gigabytes, so the rate is bounded as well as the duration.
        const double rate = reader->sampleRate;
        auto available = (long long) reader->lengthInSamples;

        // An uncompressed file cannot hold more frames than its bytes allow, whatever its header
        // claims; reading the claimed length would be all padding, and slow.
        const auto formatName = reader->getFormatName();
        if (formatName == "WAV file" || formatName == "AIFF file")
        {
            // Found by fuzzing: JUCE's AIFF reader divides by the bytes of a frame (zero below 8
            // bits) and stalls when one frame is larger than its buffer. No room looks like that.
            if (reader->bitsPerSample < 8 || reader->bitsPerSample > 64 || reader->numChannels > 64)
                return std::nullopt;
            const auto bytesPerFrame = (long long) reader->numChannels * std::max (1u, reader->bitsPerSample / 8);
            available = std::min (available, file.getSize() / std::max (1LL, bytesPerFrame));
        }
        if (! (rate >= roomMinimumRate && rate <= roomMaximumRate) || available < 64 || reader->numChannels < 1)
            return std::nullopt;

        const auto length = (int) std::min<long long> (available, (long long) (rate * roomMaximumSeconds));
        const int channels = (int) std::min (reader->numChannels, 2u);
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        reader->read (&buffer, 0, length, 0, true, channels > 1);

        LoadedRoom room;
        room.samples.resize ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += buffer.getSample (ch, i);
            const float folded = sum / (float) channels;
            room.samples[(size_t) i] = std::isfinite (folded) ? folded : 0.0f;
        }

        // Cut at ten seconds: the last 5 % ramps down to an exact zero instead of stopping dead.
        if (length < available && length >= 20)
        {
            const int fadeLength = length / 20;
            for (int j = 0; j < fadeLength; ++j)
                room.samples[(size_t) (length - 1 - j)] *= (float) j / (float) fadeLength;
        }

        room.sampleRate = rate;
        room.name = file.getFileNameWithoutExtension();
        return room;
    }
    catch (const std::exception&)
    {
        return std::nullopt; // out of memory, or a codec that gave up: the room stays as it was
    }
}
} // namespace room
