#include "room/EarlyReflections.h"

#include "room/OnePole.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace room
{
void EarlyReflections::Ring::resize (int newLength)
{
    length = newLength;
    memory.assign ((size_t) (newLength + maxChunk + 1), 0.0f);
}

void EarlyReflections::prepare (double sr)
{
    sampleRate = sr;
    wide = wideVectors();
    reachSamples = 0;
    size_t mostTaps = 0;
    for (int k = 0; k < numSpaces; ++k)
    {
        taps[(size_t) k] = &earlyTaps (k);
        mostTaps = std::max (mostTaps, earlyTaps (k).size());
        // The latest reflection at the largest size factor, 1.9.
        reachSamples
            = std::max (reachSamples, (int) std::ceil ((double) spec (k).earlyWindowMs * 0.001 * 1.9 * sr) + 8);
    }

    // A chunk longer than the reach, so that writing a whole chunk before reading it loses nothing.
    for (auto& channel : rings)
        for (auto& band : channel)
            band.resize (reachSamples + maxChunk);

    heldRuns.assign (mostTaps, {});
    coef4k = onePoleCoefficient (4000.0f, sr);
    coef2k = onePoleCoefficient (2000.0f, sr);
    reset();
}

void EarlyReflections::clear() noexcept
{
    for (auto& channel : rings)
        for (auto& band : channel)
            std::fill (band.memory.begin(), band.memory.end(), 0.0f);
}

void EarlyReflections::reset() noexcept
{
    clear();
    heldSpace = -1; // the positions start over
    std::fill (&bandState[0][0], &bandState[0][0] + 6, 0.0f);
    reachWrite = ringWrite = chunkWrite = chunkRingWrite = 0;
}

void EarlyReflections::beginChunk() noexcept
{
    chunkWrite = reachWrite;
    chunkRingWrite = ringWrite;
}

namespace
{
/** Where a tap reads, in the single-precision arithmetic of a plain per-sample read: the position
    write - d on a ring of the reach's length, its older neighbour's age, and the weight of the
    newer one. Rounding the position in float moves the weight by up to half a float step; keeping
    that rounding keeps the engine sample for sample with the plain version. */
struct TapRead
{
    int olderAge; // samples behind the write position
    float newWeight; // 0..1
};

TapRead tapRead (int write, float d, int reach) noexcept
{
    const float unwrapped = (float) write - d;
    const float pos = unwrapped < 0.0f ? unwrapped + (float) reach : unwrapped;
    const int older = std::min ((int) pos, reach - 1); // a position rounded up to the length reads index 0 as the newer
    return { write >= older ? write - older : write - older + reach, pos - (float) older };
}

/** The first sample after n whose position rounds differently. x = write - d exactly, at sample n.
    The float rounding of a position depends only on the binades its arithmetic passes through,
    so the weight holds until x (or x + reach, where x is negative) crosses a power of two or zero. */
inline int roundingRunEnd (double x, int n, int reach) noexcept
{
    // Rounding of values that are never negative, by conversion: without SSE4.1 std::ceil and
    // std::floor are library calls, and this runs for every tap of every chunk.
    const auto ceilOf = [] (double v)
    {
        const auto i = (int) v;
        return (double) (i + ((double) i < v ? 1 : 0));
    };
    const auto floorOf = [] (double v) { return (double) (int) v; };

    // For v >= 1: the power of two that ends v's binade, read off its exponent bits.
    const auto binadeEnd = [] (double v)
    {
        const auto exponent = (int) ((std::bit_cast<uint64_t> (v) >> 52) & 0x7ff) - 1023;
        return std::bit_cast<double> ((uint64_t) (exponent + 1 + 1023) << 52);
    };
    const auto after = [n] (double samples) { return n + std::max (1, (int) samples); };

    if (x < 1.0 && x >= 0.0)
        return n + 1;
    if (x >= 1.0)
        return after (ceilOf (binadeEnd (x) - x));

    const double magnitude = -x, pos = x + reach;
    if (magnitude < 1.0)
        return n + 1;
    return std::min ({ after (floorOf (magnitude - binadeEnd (magnitude) / 2.0) + 1.0), // |x| leaves its binade
        after (ceilOf (binadeEnd (pos) - pos)), // x + reach enters the next
        after (ceilOf (magnitude)) }); // x reaches zero
}
} // namespace

template<bool fused>
void EarlyReflections::sumChunkWith (int space, const float* sizes, int length, float* const out[2]) noexcept
{
    for (int c = 0; c < 2; ++c)
        std::fill (out[c], out[c] + length, 0.0f);

    const float sr = (float) sampleRate;
    const int earlyBufferLength = reachSamples;
    const float maxDelay = (float) (earlyBufferLength - 2);
    const int ringLength = rings[0][0].length;
    const int firstWrite = chunkWrite, firstRingWrite = chunkRingWrite;
    const bool steadySize = std::all_of (sizes, sizes + length, [s = sizes[0]] (float v) { return v == s; });
    const int writeWrapsAt = earlyBufferLength - firstWrite; // the first sample whose write index is 0 again

    const auto writeAt = [&] (int n)
    { return firstWrite + n < earlyBufferLength ? firstWrite + n : firstWrite + n - earlyBufferLength; };

    struct
    {
        alignas (16) int write[maxChunk];
        alignas (16) int ringWrite[maxChunk];
        alignas (16) float writePosition[maxChunk];
    } glide;
    if (! steadySize)
        for (int n = 0; n < length; ++n)
        {
            glide.write[n] = writeAt (n);
            glide.writePosition[n] = (float) glide.write[n];
            glide.ringWrite[n] = firstRingWrite + n < ringLength ? firstRingWrite + n : firstRingWrite + n - ringLength;
        }
    const auto source = [&] (const float* ring, int n, int olderAge)
    {
        int index = firstRingWrite + n - olderAge;
        index = index >= ringLength ? index - ringLength : (index < 0 ? index + ringLength : index);
        return ring + index; // the mirror past the end keeps a chunk's run contiguous
    };

    // Mixes one run of a tap: samples from..to of the chunk, read at the same weights.
    const auto mixRun = [] (float* sum, const float* src, int from, int to, float newWeight, float gain)
    {
        if constexpr (fused)
        {
            // The gain folded into the weights: two multiply-adds a sample.
            const float newer = newWeight * gain, older = (1.0f - newWeight) * gain;
            for (int k = from; k < to; ++k)
                sum[k] = multiplyAdd<fused> (older, src[k], multiplyAdd<fused> (newer, src[k + 1], sum[k]));
        }
        else
        {
            const float newer = newWeight, older = 1.0f - newer;
            for (int k = from; k < to; ++k)
                sum[k] += (older * src[k] + newer * src[k + 1]) * gain;
        }
    };

    const auto& spaceTaps = *taps[(size_t) space];
    if (! steadySize || space != heldSpace)
    {
        // A run held over from the last chunk is only known to go on while the delays hold still.
        for (auto& held : heldRuns)
            held.delay = -1.0f;
        heldSpace = space;
    }

    for (size_t t = 0; t < spaceTaps.size(); ++t)
    {
        const auto& tap = spaceTaps[t];
        const int band = tap.order == 1 ? 0 : (tap.order <= 3 ? 1 : 2); // later reflections sound darker
        const float* ring = rings[tap.path >> 1][band].memory.data();
        float* sum = out[tap.path & 1];

        if (steadySize)
        {
            // The delay holds still, so the neighbours' weights hold for runs of samples: each run
            // reads the ring contiguously. Most runs outlast many chunks: the one the last chunk
            // ended in is kept, and a chunk inside it needs no search.
            const float d = std::clamp (tap.time * sizes[0] * sr, 0.0f, maxDelay);
            auto& held = heldRuns[t];
            if (held.delay == d && held.samplesLeft >= length)
            {
                mixRun (sum, source (ring, 0, held.olderAge), 0, length, held.newWeight, tap.gain);
                held.samplesLeft -= length;
                continue;
            }

            for (int n = 0; n < length;)
            {
                const int write = writeAt (n);
                const int wrapEnd = n < writeWrapsAt ? writeWrapsAt : writeWrapsAt + earlyBufferLength;
                const int runEnd = std::min (wrapEnd, roundingRunEnd ((double) write - d, n, earlyBufferLength));
                const int end = std::min (length, runEnd);
                const auto read = tapRead (write, d, earlyBufferLength);
                mixRun (sum, source (ring, n, read.olderAge) - n, n, end, read.newWeight, tap.gain);
                if (end == length)
                    held = { d, read.olderAge, read.newWeight, runEnd - length };
                n = end;
            }
        }
        else
        {
            // The size glides: every sample has its own delay. The same reads as tapRead(), laid
            // out so that the arithmetic runs four samples at a time.
            alignas (16) float weight[maxChunk];
            alignas (16) int index[maxChunk];
            const int reach = earlyBufferLength;
            const auto reachF = (float) reach;
            for (int n = 0; n < length; ++n)
            {
                const float d = std::clamp (tap.time * sizes[n] * sr, 0.0f, maxDelay);
                const float unwrapped = glide.writePosition[n] - d;
                const float pos = unwrapped + (unwrapped < 0.0f ? reachF : 0.0f);
                const int older = std::min ((int) pos, reach - 1);
                const int age = glide.write[n] - older + (glide.write[n] >= older ? 0 : reach);
                const int at = glide.ringWrite[n] - age;
                weight[n] = pos - (float) older;
                index[n] = at + (at < 0 ? ringLength : 0);
            }
            for (int n = 0; n < length; ++n)
            {
                if constexpr (fused)
                {
                    const float newer = weight[n] * tap.gain, older = (1.0f - weight[n]) * tap.gain;
                    sum[n] = multiplyAdd<fused> (
                        older, ring[index[n]], multiplyAdd<fused> (newer, ring[index[n] + 1], sum[n]));
                }
                else
                {
                    sum[n] += ((1.0f - weight[n]) * ring[index[n]] + weight[n] * ring[index[n] + 1]) * tap.gain;
                }
            }
        }
    }
}

void EarlyReflections::sumChunk (int space, const float* sizes, int length, float* const out[2]) noexcept
{
    if (wide)
        sumChunkWide (space, sizes, length, out);
    else
        sumChunkBaseline (space, sizes, length, out);
}

void EarlyReflections::sumChunkBaseline (int space, const float* sizes, int length, float* const out[2]) noexcept
{
    sumChunkWith<false> (space, sizes, length, out);
}

ZEVERU_WIDE_TARGET void EarlyReflections::sumChunkWide (
    int space, const float* sizes, int length, float* const out[2]) noexcept
{
    sumChunkWith<true> (space, sizes, length, out);
}

} // namespace room
