#pragma once

#include "room/dsp/Dispatch.h"
#include "room/tables/EarlyTaps.h"
#include "room/tables/Spec.h"

#include <array>
#include <cstddef>
#include <vector>

namespace room
{
/** The early reflections: each input is kept in three bands (full, and two ever darker ones for
    reflections of higher order), and every tap of the space reads its band at its time, scaled by
    the size factor, into its output.

    They feed nothing back, so a whole chunk of input is written first and then summed a tap at a
    time over the chunk: write() per sample, then sumChunk(). */
class EarlyReflections
{
public:
    static constexpr int maxChunk = 64;

    /** Allocates. */
    void prepare (double sampleRate);

    /** Silences the rings (a space's memory); the band filters and positions carry on. */
    void clear() noexcept;

    /** Silences everything and starts the positions over. */
    void reset() noexcept;

    /** Marks the first sample of a chunk. */
    void beginChunk() noexcept;

    /** One sample of the (pre-delayed) stereo input. */
    void write (const float in[2]) noexcept
    {
        // Three bands: full, through a 4 kHz one-pole, and through that and two 2 kHz one-poles.
        for (int c = 0; c < 2; ++c)
        {
            float* state = bandState[c];
            state[0] += (in[c] - state[0]) * coef4k;
            state[1] += (state[0] - state[1]) * coef2k;
            state[2] += (state[1] - state[2]) * coef2k;
            rings[c][0].write (ringWrite, in[c]);
            rings[c][1].write (ringWrite, state[0]);
            rings[c][2].write (ringWrite, state[2]);
        }
        if (++ringWrite >= rings[0][0].length)
            ringWrite = 0;
    }

    /** The reflections of the samples written since beginChunk(), one size factor per sample,
        into out[0] (left) and out[1] (right). */
    void sumChunk (int space, const float* sizeFactors, int length, float* const out[2]) noexcept;

    /** How far back the taps may read, in samples. */
    int reach() const noexcept { return reachSamples; }

private:
    /** A ring whose reads of a whole chunk run contiguously: its first maxChunk + 1 samples are
        mirrored past its end. */
    struct Ring
    {
        std::vector<float> memory;
        int length = 0;

        void resize (int newLength);
        void write (int index, float value) noexcept
        {
            memory[(std::size_t) index] = value;
            if (index <= maxChunk)
                memory[(std::size_t) (index + length)] = value;
        }
    };

    template<bool fused>
    ZEVERU_ALWAYS_INLINE void sumChunkWith (
        int space, const float* sizeFactors, int length, float* const out[2]) noexcept;
    void sumChunkBaseline (int space, const float* sizeFactors, int length, float* const out[2]) noexcept;
    ZEVERU_WIDE_TARGET void sumChunkWide (
        int space, const float* sizeFactors, int length, float* const out[2]) noexcept;

    double sampleRate = 0;
    bool wide = false;
    std::array<const std::vector<Tap>*, numSpaces> taps {};
    int reachSamples = 0;
    Ring rings[2][3]; // per input channel and band
    float bandState[2][3] {};
    float coef4k = 0, coef2k = 0;
    int ringWrite = 0;
    int chunkRingWrite = 0; // where the chunk's first sample was written
};
} // namespace room
