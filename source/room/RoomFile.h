#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace room
{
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
