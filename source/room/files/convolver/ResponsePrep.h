#pragma once

#include "room/files/Fft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace room
{
struct PartitionPlan;

/** A response ready to play: per channel of the room, the head's taps and each level's partition
    spectra, split into real and imaginary parts and scaled for the inverse transform. */
struct PreparedResponse final
{
    struct Partitions
    {
        int count = 0; // the same for every channel
        std::vector<AlignedFloats> re, im; // per channel: count x (size + 1)
    };

    int channels = 1; // 1, 2 or 4, as the room's responses
    int length = 0; // samples at the plan's rate
    std::vector<std::vector<float>> heads; // per channel
    std::vector<Partitions> levels;
};

/** A room made ready to play by the plan: resampled to the plan's rate, normalised as JUCE's
    convolution does with one gain for all channels, and cut into the plan's head and partitions.
    A room of any count of channels but 2 and 4 plays its first. Allocates; off the audio thread. */
std::unique_ptr<PreparedResponse> prepareResponse (
    const PartitionPlan& plan, const juce::AudioBuffer<float>& room, double sampleRate);
} // namespace room
