#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A loaded room (an impulse response) and the shape the knobs give it before it is convolved. */
namespace room
{
/** Makes a room playable: non-finite samples become silence, then the whole is scaled to a peak
    of 1 (a silent room stays silent). */
void normaliseRoom (std::vector<float>& samples) noexcept;

/** 300 values 0..1 that draw the room: the peak of each stretch in dB over a 60 dB range. */
std::vector<float> roomEnvelope (const std::vector<float>& samples);

/** The response the convolution plays, one channel at the room's rate: the room stretched in
    time by the size factor, cut to decaySeconds (with a fade over the last fifth when cut), and
    its first 80 ms set to early / 70 of their level, ramping back over the next 80 ms. */
juce::AudioBuffer<float> reshapeRoom (
    const std::vector<float>& room, double roomSampleRate, float decaySeconds, float size, float early);

/** How long a room plays at a size: its length stretched by the size factor, within the decay's range. */
float roomDecaySeconds (size_t roomLength, double roomSampleRate, float size) noexcept;
} // namespace room
