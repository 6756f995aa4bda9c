#include "room/files/RoomFile.h"

#include "support/AudioFiles.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
struct RoomFiles : ::testing::Test
{
    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    /** Writes channels of a ramp-like signal: channel c holds (c + 1) * 0.1 everywhere. */
    juce::File write (
        const juce::String& name, juce::AudioFormat& format, double rate, int channels, int samples, int bits = 24)
    {
        juce::AudioBuffer<float> audio (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.1f * (float) (c + 1), samples);
        return writeBuffer (name, format, rate, audio, bits);
    }

    juce::File writeBuffer (const juce::String& name, juce::AudioFormat& format, double rate,
        const juce::AudioBuffer<float>& audio, int bits)
    {
        return test::writeAudioFile (folder.getFile().getChildFile (name), format, audio, rate, bits);
    }

    /** A canonical WAV header with whatever rate it is told, and 16-bit data. */
    juce::File rawWav (const juce::String& name, uint32_t rate, int samples, int channels = 1)
    {
        const int frameBytes = 2 * channels;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + samples * frameBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * (uint32_t) frameBytes)); // bytes per second, wrapping as a 32-bit header field does
        out.writeShort ((short) frameBytes);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (samples * frameBytes);
        for (int i = 0; i < samples * channels; ++i)
            out.writeShort (1000);
        const auto file = folder.getFile().getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
};
} // namespace

TEST_F (RoomFiles, ALongStereoFileIsCutToTenSecondsAndFaded)
{
    juce::WavAudioFormat wav;
    const auto file = write ("Big Hall.wav", wav, 48000.0, 2, 12 * 48000);
    const auto room = room::readRoomFile (file);
    ASSERT_TRUE (room.has_value());
    EXPECT_EQ (room->name, "Big Hall");
    EXPECT_EQ (room->sampleRate, 48000.0);
    ASSERT_EQ (room->responses.size(), 2u);
    ASSERT_EQ (room->length(), 480000u);
    const int fade = 24000;
    for (const auto& [response, level] : { std::pair { room->responses[0], 0.1f }, { room->responses[1], 0.2f } })
    {
        EXPECT_NEAR (response[0], level, 1e-4f);
        EXPECT_NEAR (response[480000 - fade - 1], level, 1e-4f);
        EXPECT_NEAR (response[480000 - 1 - fade / 2], level * 0.5f, 1e-4f);
        EXPECT_EQ (response.back(), 0.0f);
    }
    EXPECT_NEAR (room::foldedToOne (room->responses)[0], 0.15f, 1e-4f); // (0.1 + 0.2) / 2
}

TEST_F (RoomFiles, AShortMonoFileIsKeptWhole)
{
    juce::WavAudioFormat wav;
    const auto room = room::readRoomFile (write ("plate.wav", wav, 44100.0, 1, 88200));
    ASSERT_TRUE (room.has_value());
    ASSERT_EQ (room->responses.size(), 1u);
    ASSERT_EQ (room->length(), 88200u);
    EXPECT_NEAR (room->responses[0].back(), 0.1f, 1e-4f);
}

TEST_F (RoomFiles, AiffAndFlacReadToo)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    EXPECT_TRUE (room::readRoomFile (write ("a.aiff", aiff, 96000.0, 2, 1000)).has_value());
    EXPECT_TRUE (room::readRoomFile (write ("b.flac", flac, 44100.0, 1, 1000, 16)).has_value());
}

namespace
{
/** What a WAV file's format chunk says of its channels: its speaker mask and its sub-format. */
enum class Named
{
    asWritten,
    noSpeakers,
    quadraphonic,
    bFormat
};

struct ChannelRow : test::Row
{
    bool aiff;
    int channels;
    Named named;
    size_t responses; // 1: the first two folded
    const char* reading;
};

const ChannelRow channelRows[] {
    { { "MonoWav" }, false, 1, Named::asWritten, 1, "mono" },
    { { "StereoWav" }, false, 2, Named::asWritten, 2, "stereo" },
    { { "FourInAiff" }, true, 4, Named::asWritten, 4, "true stereo" },
    { { "FourWavWithoutSpeakers" }, false, 4, Named::noSpeakers, 4, "true stereo" },
    { { "QuadWav" }, false, 4, Named::quadraphonic, 1, "4 speaker channels" },
    { { "BFormatWav" }, false, 4, Named::bFormat, 1, "4 B-format channels" },
    { { "ThreeChannels" }, false, 3, Named::asWritten, 1, "3 channels" },
    { { "FiveChannels" }, false, 5, Named::asWritten, 1, "5 channels" },
    { { "EightChannels" }, false, 8, Named::asWritten, 1, "8 channels" },
};

/** An extensible WAV's format chunk: the tag, and the mask and sub-format at bytes 20 and 24. */
void nameChannels (juce::MemoryBlock& bytes, Named named)
{
    if (named == Named::asWritten)
        return;
    const size_t format = test::chunkAt (bytes, "fmt ") + 8;
    if ((juce::uint16) juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + format)
        != 0xfffe)
        throw std::runtime_error ("not an extensible format");
    test::putLittleEndian32 (bytes, format + 20, named == Named::quadraphonic ? 0x33u : 0u);
    if (named == Named::bFormat) // KSDATAFORMAT_SUBTYPE_AMBISONIC_B_FORMAT_PCM
    {
        const juce::uint8 guidTail[] { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
        bytes.copyFrom (guidTail, (int) format + 28, sizeof (guidTail));
    }
}

struct RoomChannels : RoomFiles, testing::WithParamInterface<ChannelRow>
{
};
} // namespace

TEST_P (RoomChannels, KeepsMonoStereoAndTrueStereoAndFoldsTheRest)
{
    const auto& row = GetParam();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto written = write (
        row.aiff ? "room.aiff" : "room.wav", row.aiff ? (juce::AudioFormat&) aiff : wav, 48000.0, row.channels, 1000);
    const auto file = test::editedCopy (written, written.getSiblingFile ("named" + written.getFileExtension()),
        [&] (juce::MemoryBlock& bytes) { nameChannels (bytes, row.named); });

    const auto room = room::readRoomFile (file);
    ASSERT_TRUE (room.has_value());
    ASSERT_EQ (room->responses.size(), row.responses);
    EXPECT_TRUE (room->reading.startsWith (row.reading)) << room->reading;
    for (size_t k = 0; k < row.responses; ++k)
    {
        const float level = row.responses == 1 && row.channels > 1 ? 0.15f : 0.1f * (float) (k + 1);
        ASSERT_EQ (room->responses[k].size(), 1000u);
        EXPECT_NEAR (room->responses[k][10], level, 1e-4f) << "response " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryLayout, RoomChannels, testing::ValuesIn (channelRows), test::RowName());

TEST_F (RoomFiles, ARoomOfSeveralChannelsAbove192kHzIsKeptAt192kHz)
{
    // Four channels at 768 kHz would make a project 100 MB; one channel keeps its rate as it always has.
    juce::AiffAudioFormat aiff; // whose four channels name no speakers
    for (const int channels : { 1, 2, 4 })
    {
        const auto room
            = room::readRoomFile (write ("fast" + juce::String (channels) + ".aiff", aiff, 384000.0, channels, 38400));
        ASSERT_TRUE (room.has_value());
        const bool resampled = channels > 1;
        EXPECT_EQ (room->sampleRate, resampled ? 192000.0 : 384000.0) << channels;
        EXPECT_EQ (room->length(), resampled ? 19200u : 38400u) << channels;
        EXPECT_EQ (room->reading.contains ("resampled from 384.0 kHz to 192 kHz"), resampled) << room->reading;
        for (size_t k = 0; k < room->responses.size(); ++k)
            EXPECT_NEAR (room->responses[k][9600], 0.1f * (float) (k + 1), 1e-3f) << "channel " << k;
    }

    // Found by fuzzing: a room that would keep fewer than 64 samples at 192 kHz keeps its rate.
    const auto tiny = room::readRoomFile (write ("tiny.aiff", aiff, 384000.0, 2, 100));
    ASSERT_TRUE (tiny.has_value());
    EXPECT_EQ (tiny->sampleRate, 384000.0);
    EXPECT_EQ (tiny->length(), 100u);
}

TEST_F (RoomFiles, NonFiniteSamplesReadAsSilence)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> audio (1, 100);
    audio.clear();
    audio.setSample (0, 3, 0.5f);
    audio.setSample (0, 4, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 5, std::numeric_limits<float>::infinity());
    const auto room = room::readRoomFile (writeBuffer ("nan.wav", wav, 48000.0, audio, 32));
    ASSERT_TRUE (room.has_value());
    EXPECT_FLOAT_EQ (room->responses[0][3], 0.5f);
    EXPECT_EQ (room->responses[0][4], 0.0f);
    EXPECT_EQ (room->responses[0][5], 0.0f);
}

namespace
{
/** A file no room can come from, made in one, two or four channels where it has any. */
struct Unreadable : test::Row
{
    juce::File (*make) (RoomFiles&, int channels);
};

class UnreadableRoomFile : public RoomFiles, public testing::WithParamInterface<std::tuple<Unreadable, int>>
{
};

juce::File child (RoomFiles& f, const char* name)
{
    return f.folder.getFile().getChildFile (name);
}

const Unreadable unreadable[] {
    { "Missing", [] (RoomFiles& f, int) { return child (f, "missing.wav"); } },
    { "Empty",
        [] (RoomFiles& f, int)
        {
            child (f, "empty.wav").create();
            return child (f, "empty.wav");
        } },
    { "Text",
        [] (RoomFiles& f, int)
        {
            child (f, "text.wav").replaceWithText ("this is not a room, whatever its name says");
            return child (f, "text.wav");
        } },
    { "CutInsideTheHeader",
        [] (RoomFiles& f, int channels)
        {
            juce::MemoryBlock bytes;
            f.rawWav ("whole.wav", 48000, 4000, channels).loadFileAsData (bytes);
            child (f, "truncated.wav").replaceWithData (bytes.getData(), 30);
            return child (f, "truncated.wav");
        } },
    { "ZeroRate", [] (RoomFiles& f, int channels) { return f.rawWav ("zero-rate.wav", 0, 1000, channels); } },
    { "RateOf4k", [] (RoomFiles& f, int channels) { return f.rawWav ("4k.wav", 4000, 1000, channels); } },
    { "HugeRate", [] (RoomFiles& f, int channels) { return f.rawWav ("huge-rate.wav", 2000000000u, 1000, channels); } },
    { "Only63Samples",
        [] (RoomFiles& f, int channels)
        {
            juce::WavAudioFormat wav;
            return f.write ("63.wav", wav, 48000.0, channels, 63);
        } },
    { "AFolder", [] (RoomFiles& f, int) { return f.folder.getFile(); } },
    // Found by fuzzing: a header claiming thousands of channels and a huge data chunk in an
    // 86-byte file kept the reader busy for seconds producing padding. Nothing usable is in it.
    { "ClaimsThousandsOfChannels",
        [] (RoomFiles& f, int)
        {
            const char* found
                = "UklGRsQAAABXQVZFZm10IBAAAAABAJhEAIQAAAB3AQACABQAZGF0YSRJSUlJSUlJSUlJSUlJSUlJSUlJSUlJSUdp"
                  "SUlcXFxcXFxcXFz///9rXFxcXFw=";
            juce::MemoryOutputStream hostile;
            juce::Base64::convertFromBase64 (hostile, found);
            child (f, "claims-too-much.wav").replaceWithData (hostile.getData(), hostile.getDataSize());
            return child (f, "claims-too-much.wav");
        } },
};
} // namespace

namespace
{
/** A row of a table crossed with one, two and four channels, named by both. */
struct RowAndChannels
{
    template<typename Info> std::string operator() (const Info& info) const
    {
        return test::testName (std::get<0> (info.param).name) + "_" + std::to_string (std::get<1> (info.param))
            + "Channels";
    }
};
} // namespace

TEST_P (UnreadableRoomFile, GivesNothing)
{
    const auto& [row, channels] = GetParam();
    EXPECT_FALSE (room::readRoomFile (row.make (*this, channels)).has_value());
}

INSTANTIATE_TEST_SUITE_P (UnreadableAndHostile, UnreadableRoomFile,
    testing::Combine (testing::ValuesIn (unreadable), testing::Values (1, 2, 4)), RowAndChannels());

TEST_F (RoomFiles, SixtyFourSamplesAreEnoughForARoom)
{
    juce::WavAudioFormat wav;
    EXPECT_TRUE (room::readRoomFile (write ("64.wav", wav, 48000.0, 1, 64)).has_value());
}

TEST_F (RoomFiles, AHeaderThatPromisesMoreThanTheFileHoldsReadsWhatIsThere)
{
    juce::MemoryBlock bytes;
    rawWav ("whole.wav", 48000, 4000).loadFileAsData (bytes);
    const auto file = folder.getFile().getChildFile ("short-data.wav");
    file.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto partial = room::readRoomFile (file);
    ASSERT_TRUE (partial.has_value());

    // Half of 4000 16-bit samples after the 44-byte header: 1989 are there, and the reader is not
    // sent past what the file's bytes could hold.
    const size_t there = (bytes.getSize() / 2 - 44) / 2;
    ASSERT_GE (partial->length(), there);
    EXPECT_LE (partial->length(), bytes.getSize() / 2 / 2);
    for (size_t i = 0; i < partial->length(); ++i)
        ASSERT_EQ (partial->responses[0][i], i < there ? 1000.0f / 32768.0f : 0.0f) << i;
}

namespace
{
constexpr int claimFrames = 48000;

/** One second of noise at 16 bits, written as a room file would be, then its header or its length
    edited. Every block of noise takes about the same bytes, so a FLAC cut in half keeps about half
    its frames. */
struct Claim : test::Row
{
    const char* extension;
    void (*edit) (juce::MemoryBlock&, int channels);
    int framesThere; // 0: a cut FLAC, which keeps the whole blocks before the cut
};

class HeaderClaimingMore : public RoomFiles, public testing::WithParamInterface<std::tuple<Claim, int>>
{
protected:
    const juce::AudioBuffer<float> noise = test::noise (std::get<1> (GetParam()), claimFrames, 7);
};

/** A header claiming twice the audio it has; a WAV that a recorder never finished claims 4 GB. */
const Claim claims[] {
    { "WavDataOfAllOnes", ".wav",
        [] (juce::MemoryBlock& b, int) { test::putLittleEndian32 (b, test::chunkAt (b, "data") + 4, 0xffffffffu); },
        claimFrames },
    { "WavClaimingTwiceItsFrames", ".wav",
        [] (juce::MemoryBlock& b, int)
        { test::putLittleEndian32 (b, test::chunkAt (b, "data") + 4, 2 * test::wavDataBytes (b)); },
        claimFrames },
    { "AiffClaimingTwiceItsFrames", ".aiff",
        [] (juce::MemoryBlock& b, int channels)
        {
            // COMM: size, channels, then the frames; SSND: its size in bytes.
            test::putBigEndian32 (b, test::chunkAt (b, "COMM") + 10, 2 * claimFrames);
            test::putBigEndian32 (b, test::chunkAt (b, "SSND") + 4, (juce::uint32) (8 + 4 * channels * claimFrames));
        },
        claimFrames },
    { "AiffCutAfterAQuarter", ".aiff",
        [] (juce::MemoryBlock& b, int channels)
        { b.setSize (test::chunkAt (b, "SSND") + 16 + (size_t) (channels * claimFrames / 2)); },
        claimFrames / 4 },
    { "FlacClaimingTwiceItsFrames", ".flac",
        [] (juce::MemoryBlock& b, int) { test::putFlacLength (b, 2 * claimFrames); }, claimFrames },
    { "FlacCutInHalf", ".flac", [] (juce::MemoryBlock& b, int) { b.setSize (b.getSize() / 2); }, 0 },
};
} // namespace

TEST_P (HeaderClaimingMore, ReadsTheFramesThatAreThereAndNoPadding)
{
    const auto& [row, channels] = GetParam();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const juce::String extension (row.extension);
    const auto written
        = writeBuffer ("honest" + extension, *formats.findFormatForFileExtension (extension), 48000.0, noise, 16);
    const auto file = test::editedCopy (written, folder.getFile().getChildFile ("edited" + extension),
        [&] (juce::MemoryBlock& bytes)
        {
            // JUCE writes four WAV channels as speakers; a true-stereo room names none.
            if (extension == ".wav" && channels == 4)
                nameChannels (bytes, Named::noSpeakers);
            row.edit (bytes, channels);
        });

    const auto room = room::readRoomFile (file);
    ASSERT_TRUE (room.has_value());
    if (row.framesThere > 0)
        EXPECT_EQ (room->length(), (size_t) row.framesThere);
    else
        EXPECT_NEAR ((double) room->length(), claimFrames / 2, 8192) << "the whole blocks before the cut";

    ASSERT_EQ (room->responses.size(), (size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
        for (size_t i = 0; i < room->length(); ++i)
            ASSERT_NEAR (room->responses[(size_t) ch][i], noise.getSample (ch, (int) i), 1.0f / 32768.0f)
                << "channel " << ch << ", frame " << i;
}

INSTANTIATE_TEST_SUITE_P (Table, HeaderClaimingMore,
    testing::Combine (testing::ValuesIn (claims), testing::Values (1, 2, 4)), RowAndChannels());

TEST_F (RoomFiles, AMetadataChunkLargerThanTheFileIsRefused)
{
    // Found by fuzzing: a "bext" chunk claiming 2 GB sent JUCE's WAV reader into a signed overflow.
    juce::MemoryBlock bytes;
    rawWav ("plain.wav", 48000, 4000).loadFileAsData (bytes);
    const auto withChunk = [&] (const char* name, juce::uint32 claimedSize, int actualSize)
    {
        juce::MemoryOutputStream out;
        out.write (bytes.getData(), 36); // RIFF header and fmt chunk
        out.write (name, 4);
        out.writeInt ((int) claimedSize);
        for (int i = 0; i < actualSize; ++i)
            out.writeByte (' ');
        out.write (juce::addBytesToPointer (bytes.getData(), 36), bytes.getSize() - 36);
        const auto file = folder.getFile().getChildFile (juce::String (name) + juce::String (claimedSize) + ".wav");
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };
    EXPECT_FALSE (room::readRoomFile (withChunk ("bext", 0x80000180u, 64)).has_value());
    EXPECT_FALSE (room::readRoomFile (withChunk ("LIST", 100000u, 4)).has_value());
    EXPECT_TRUE (room::readRoomFile (withChunk ("LIST", 4u, 4)).has_value()) << "an honest chunk reads";
}

TEST_F (RoomFiles, AnAiffCommentOrMarkerChunkClaimingMoreEntriesThanItHoldsIsRefused)
{
    // Found by fuzzing: a "COMT" chunk claiming 58,000 notes in a few bytes kept JUCE's AIFF
    // reader busy for over a second, reading notes that are not there.
    juce::AiffAudioFormat aiff;
    juce::MemoryBlock bytes;
    write ("plain.aiff", aiff, 48000.0, 1, 4000, 16).loadFileAsData (bytes);
    const auto withChunk = [&] (const char* name, juce::uint16 entries, int entryBytes, int claimedSize = -1)
    {
        juce::MemoryOutputStream out;
        out.write (bytes.getData(), 12); // FORM header
        out.write (name, 4);
        out.writeIntBigEndian (claimedSize >= 0 ? claimedSize : 2 + entryBytes);
        out.writeShortBigEndian ((short) entries);
        for (int i = 0; i < entryBytes; ++i)
            out.writeByte (0);
        out.write (juce::addBytesToPointer (bytes.getData(), 12), bytes.getSize() - 12);
        const auto file = folder.getFile().getChildFile (
            juce::String (name) + juce::String (entries) + "-" + juce::String (claimedSize) + ".aiff");
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };
    EXPECT_FALSE (room::readRoomFile (withChunk ("COMT", 58671, 2)).has_value());
    EXPECT_FALSE (room::readRoomFile (withChunk ("MARK", 65535, 8)).has_value());
    EXPECT_FALSE (room::readRoomFile (withChunk ("COMT", 50898, 0, 0)).has_value())
        << "an empty chunk, its count read past it";
    EXPECT_TRUE (room::readRoomFile (withChunk ("COMT", 1, 8)).has_value()) << "one empty note, honestly told";
    EXPECT_TRUE (room::readRoomFile (withChunk ("MARK", 0, 0)).has_value());
}

TEST_F (RoomFiles, AnAiffHeaderWithFramesOfNoBytesIsRefused)
{
    // Found by fuzzing: a second COMM chunk left JUCE's AIFF reader dividing by a frame of 0 bytes.
    const char* found
        = "Rk9STQAAAO5BSUZGQ09NTQAAABIAAQAAAGAAEEAOu4AAAAAAAABTU04BAAAARAAAAMgAAOMAAAAAAAB1MAAAU1NORAAAAMgAAAAA"
          "AAAAAHUw02rVlmTdZAAAANmg239W0N744JVK1dXV1dXVAO5BSUZGQ09NTQAAABIAAQAqAGAAB0AOu4AAAAAAAABTU04BAAAARAAA"
          "AMgAAAAAAAAAAHUwAABTU05E8AAAAMgAAAAAAAAEdTDTatWWZN1kAAAA2aDbf1bQ3vjglUrV1dXV1dXV1dXV1dXV1dXV1dXV1dXV"
          "1dXV1dXVuOOS5PVAUOeI6EwA/////7k3Wurx6/gvpe3gbf90AU3/gv/V1dXV1dXV1dXV1dXV1dXV1dXV1dXVuOOS5PVAbf90AU3/"
          "gv+IAR7/k/+Z";
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, found));
    const auto file = folder.getFile().getChildFile ("no-bytes.aiff");
    file.replaceWithData (bytes.getData(), bytes.getDataSize());
    EXPECT_FALSE (room::readRoomFile (file).has_value());
}
