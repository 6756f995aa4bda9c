#pragma once

#include "PluginEditor.h"

#include <optional>

/** What the room view works out from its inputs before it draws: the time span and its grid,
    where the tail starts and how loud it is, whether a loaded room is cut, the description line and
    how long the lows and highs last against the middle. */
struct RoomPicture
{
    explicit RoomPicture (const RoomAudioProcessorEditor::RoomView& view);

    const RoomAudioProcessorEditor::RoomView& view;
    float width, height;
    bool roomFile;
    double sizeScale; // the engine's size factor
    double roomLength; // a loaded room at this size, in seconds
    double played; // seconds of tail (or of the room) shown
    double predelay; // seconds
    double total; // seconds across the plot
    double tailStart; // seconds
    bool cut; // a loaded room longer than what is played
    float axisY, plotHeight;

    float x (double seconds) const { return (float) (seconds / total) * (width - 16.0f) + 8.0f; }
    double timeAt (float px) const { return (px - 8.0f) / (width - 16.0f) * total; }
    float right() const { return width - 8.0f; }

    /** The first of 0.1, 0.2, 0.5 and 1 s that splits the span into at most nine; else 2 s. */
    double gridStep() const;

    /** The tail's (or the room's) amplitude at a time, 0..1, before any jitter. */
    float tailAmplitude (double seconds) const;

    /** "Room  ·  7 × 5 m  ·  1.6 s", "Plate  ·  1.6 s", "Chapel  ·  stereo  ·  2.0 s", "Room file  ·  no
        room loaded". */
    juce::String description() const;

    /** How loud the drawn reflections are, against full height; 0 in "Room file" mode. */
    float reflectionLevel() const;

    /** When the first reflection drawn arrives, in seconds; nothing when none is drawn. */
    std::optional<double> firstReflection() const;

    /** What the picture shows, in words, from the numbers it is drawn with: for screen readers. */
    juce::String spoken() const;

    /** How long the lows and the highs last against the middle. */
    static double lowRatio (double bass);
    static double highRatio (double highs);
};
