#pragma once

#include "room/files/RoomShape.h"
#include "room/tables/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace room
{
/** An audio file opened for reading, its length what the file really holds. */
struct AudioFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 headerFrames = 0; // what the header claims; more than the reader's length when the file was cut
    juce::uint32 channelMask = 0; // a WAV file's speakers, one bit each; 0 when it names none
    bool bFormat = false; // a WAV file of B-format (ambisonic) channels
};

/** Opens a WAV, AIFF or FLAC file with JUCE's readers, its length cut to the frames the file
    holds: JUCE takes the header's length on trust and reads silence past the end of the data (a
    recorder that never finished leaves a WAV claiming 4 GB). Nothing for a file JUCE cannot read,
    or whose header JUCE's readers cannot be trusted with. */
std::optional<AudioFile> openAudioFile (const juce::File& file);

/** A room as read from a file, at the file's rate, not yet normalised: one response, two
    (stereo: left to left, right to right) or four (true stereo: left to left, left to right, right
    to left, right to right), all of one length. */
struct LoadedRoom
{
    Responses responses;
    double sampleRate = 0;
    juce::String name;
    juce::String reading; // how the file's channels were read, in words

    size_t length() const noexcept { return responses.empty() ? 0 : responses.front().size(); }
};

/** The room as one response: a stereo or true-stereo room's first two responses averaged, as a
    room of those channels was read before rooms kept them apart. */
std::vector<float> foldedToOne (const Responses& responses);

inline constexpr double roomMinimumRate = 8000.0;
inline constexpr double roomMaximumRate = 768000.0;
/** The longest room a file gives: as long as Decay can play one. */
inline constexpr double roomMaximumSeconds = parameter (ids::decay).end;
inline constexpr int roomMinimumLength = 64; // samples

/** A room of two or four channels above this rate is resampled to it when read: a project
    carries the room, and four channels at 768 kHz would make it 100 MB of text. Nothing above 96 kHz
    that a room holds is lost. A room too short to keep roomMinimumLength samples so keeps its rate. */
inline constexpr double roomMaximumChannelsRate = 192000.0;

/** Reads a WAV, AIFF or FLAC room: at most its first ten seconds, the last 5 % faded out when
    the file was cut. One, two and four channels are kept as the responses of a mono, stereo and
    true-stereo room, unless a WAV file names its four channels as speakers (quadraphonic, say) or
    as B-format; those, three channels and more than four are folded to one, their first two
    averaged. Rooms of two or four channels above 192 kHz are resampled to 192 kHz. Nothing for a
    file that cannot be read, has fewer than 64 samples, or a rate outside 8 kHz..768 kHz. Never
    throws. */
std::optional<LoadedRoom> readRoomFile (const juce::File& file);
} // namespace room
