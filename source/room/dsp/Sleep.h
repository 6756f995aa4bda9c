#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace room
{
/** When the reverb's wet path may stop computing, and how long a signal has stayed quiet. */
namespace sleep
{
/** Silence at the reverb's input (after Input Gain): no sample beyond 2^-24, -144.5 dBFS, the
    least step of a 24-bit sample. An absolute level, so a quiet song never counts as silence
    because something before it was loud. */
inline constexpr float silenceLevel = 0x1p-24f;

/** What a path holds has died away once its wet signal has stayed at or below -180 dBFS: cut off
    there, and woken with its memories as they were, it differs from a path that never slept by
    less than -120 dB of anything louder than -60 dBFS. */
inline constexpr float wetFloor = 1.0e-9f;
} // namespace sleep

/** Samples since the last one above a level, counted sample by sample, so that where blocks begin
    and end changes nothing. */
class QuietRun
{
public:
    explicit constexpr QuietRun (float levelAbove) noexcept
        : level (levelAbove)
        , levelBits (magnitudeBits (levelAbove))
    {
    }

    /** Nothing heard before now matters any more (the memories were silenced). */
    void forget() noexcept { samples = farPast; }

    /** As forget(), if nothing above the level came in the last samplesAgo samples. */
    void forgetIfQuietFor (int64_t samplesAgo) noexcept
    {
        if (samples >= samplesAgo)
            forget();
    }

    /** A stretch of one or two channels (second may be null); true when it held a sample above
        the level. */
    bool hear (const float* first, const float* second, int numSamples) noexcept
    {
        int last = lastAbove (first, numSamples);
        if (second != nullptr)
            last = std::max (last, lastAbove (second, numSamples));
        count (last, numSamples);
        return last >= 0;
    }

    /** The first sample of a stretch above the level, or numSamples where none is. */
    int firstAbove (const float* first, const float* second, int numSamples) const noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            if (magnitudeBits (first[i]) > levelBits || (second != nullptr && magnitudeBits (second[i]) > levelBits))
                return i;
        return numSamples;
    }

    /** A stretch of numSamples whose last sample above the level was at lastLoud (-1: none). */
    void count (int lastLoud, int numSamples) noexcept
    {
        samples = lastLoud >= 0 ? numSamples - 1 - lastLoud : std::min (samples + numSamples, farPast);
    }

    int64_t quietSamples() const noexcept { return samples; }
    float threshold() const noexcept { return level; }

private:
    static constexpr int64_t farPast = INT64_MAX / 4;

    /** A float's magnitude as its bits: ordered as the magnitudes are, with every NaN above
        infinity, and compared in integers, which vectorise without fast maths. */
    static constexpr uint32_t magnitudeBits (float x) noexcept { return std::bit_cast<uint32_t> (x) & 0x7fffffffu; }

    int lastAbove (const float* x, int numSamples) const noexcept
    {
        // The loudest first; only a stretch that holds sound is searched.
        uint32_t loudest = 0;
        for (int i = 0; i < numSamples; ++i)
            loudest = std::max (loudest, magnitudeBits (x[i]));
        if (loudest <= levelBits)
            return -1;
        int i = numSamples - 1;
        while (magnitudeBits (x[i]) <= levelBits)
            --i;
        return i;
    }

    float level;
    uint32_t levelBits;
    int64_t samples = farPast;
};
} // namespace room
