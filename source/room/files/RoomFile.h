#pragma once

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
};

/** Opens a WAV, AIFF or FLAC file with JUCE's readers, its length cut to the frames the file
    holds: JUCE takes the header's length on trust and reads silence past the end of the data (a
    recorder that never finished leaves a WAV claiming 4 GB). Nothing for a file JUCE cannot read,
    or whose header JUCE's readers cannot be trusted with. */
std::optional<AudioFile> openAudioFile (const juce::File& file);

/** A room as read from a file: one channel at the file's rate, not yet normalised. */
struct LoadedRoom
{
    std::vector<float> samples;
    double sampleRate = 0;
    juce::String name;
};

inline constexpr double roomMinimumRate = 8000.0;
inline constexpr double roomMaximumRate = 768000.0;
inline constexpr double roomMaximumSeconds = 10.0;

/** Reads a WAV, AIFF or FLAC room: at most its first ten seconds, the first two channels
    averaged, the last 5 % faded out when the file was cut. Nothing for a file that cannot be
    read, has fewer than 64 samples, or a rate outside 8 kHz..768 kHz. Never throws. */
std::optional<LoadedRoom> readRoomFile (const juce::File& file);
} // namespace room
