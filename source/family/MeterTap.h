#pragma once

#include "family/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace family
{
/** What one measuring point gathers between two readings of its meter. The audio thread merges
    into the atomics; the meter takes them with exchanges, so nothing is lost or counted twice. */
struct MeterTap final
{
    /** Audio thread: merges a block's peaks (sample peaks, or true peaks where asked), sums of
        squares and count of samples, and lights the over where the block holds one: a sample
        above full scale, the third in a row sitting flat at full scale, or a bad sample. Of the
        first two channels. */
    void feed (const juce::AudioBuffer<float>& buffer, bool truePeaks) noexcept;

    std::array<std::atomic<float>, 2> peak {};
    std::array<std::atomic<float>, 2> sumSquares {};
    std::atomic<int> samples { 0 };
    std::atomic<int> channels { 2 };
    std::atomic<bool> over { false };
    std::array<int, 2> fullScaleRun {};
    std::array<TruePeak, 2> truePeak;
};
} // namespace family
