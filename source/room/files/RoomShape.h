#pragma once

#include "room/tables/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A loaded room (an impulse response) and the shape the knobs give it before it is convolved. */
namespace room
{
/** A room's responses, all of one length: one (mono), two (stereo: left to left, right to right)
    or four (true stereo: left to left, left to right, right to left, right to right). */
using Responses = std::vector<std::vector<float>>;

/** "mono", "stereo" or "true stereo", for a room of 1, 2 or 4 responses. */
constexpr const char* layoutName (size_t responses) noexcept
{
    return responses == 4 ? "true stereo" : responses == 2 ? "stereo" : "mono";
}

/** Makes a room playable: non-finite samples become silence, then the whole is scaled to a peak
    of 1 by one gain for every response, so that their balance stays (a silent room stays silent). */
void normaliseRoom (Responses& responses) noexcept;

/** 300 values 0..1 that draw the room as the listener hears it: the peak of each stretch, over
    every response, in dB over a 60 dB range. */
std::vector<float> roomEnvelope (const Responses& responses);

/** What "early" does to a room: its first part plays at early / roomEarlyNeutral of its level,
    ramping back to full over as long again. Positions count in any unit, given per second
    (samples at a rate, or seconds with 1). Gain is the precision the ramp is worked out in: float
    for the response the convolution plays, as rooms have always been shaped; double for pictures. */
template<typename Gain> struct EarlyRamp
{
    EarlyRamp (float early, double unitsPerSecond) noexcept
        : gain (early / voicing::roomEarlyNeutral)
        , end (voicing::roomEarlySeconds * unitsPerSecond)
    {
    }

    double gainAt (double position) const noexcept
    {
        if (position < end)
            return gain;
        if (position < 2.0 * end)
            return gain + (position - end) * (Gain (1) - gain) / end;
        return 1.0;
    }

    Gain gain; // over the first part
    double end; // where the first part ends
};

/** A room cut short by the decay fades out over the last fifth of what is played, so that it
    ends in silence, not a click. */
inline constexpr double cutFadeShare = 0.2;

/** The cut's fade at beforeEnd before the end of what is played, for a fade fadeLength long (in
    samples or seconds): 1 until the fade begins, then down in a straight line to 0 at the end. */
template<typename T> constexpr T cutFadeGain (T beforeEnd, T fadeLength) noexcept
{
    return beforeEnd < fadeLength ? beforeEnd / fadeLength : T (1);
}

/** What the convolution plays, one channel per response at the room's rate: each response
    stretched in time by the size factor, cut to decaySeconds (with the cut's fade when cut), and
    its first part shaped by early (EarlyRamp<float>), all alike. */
juce::AudioBuffer<float> reshapeRoom (
    const Responses& room, double roomSampleRate, float decaySeconds, float size, float early);

/** How long a room plays at a size: its length stretched by the size factor, within the decay's range. */
float roomDecaySeconds (size_t roomLength, double roomSampleRate, float size) noexcept;
} // namespace room
