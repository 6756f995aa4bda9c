#include "room/spaces/EarlyReflections.h"

#include "room/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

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
    for (int k = 0; k < numSpaces; ++k)
    {
        taps[(size_t) k] = &earlyTaps (k);
        // The latest reflection at the largest size factor.
        reachSamples = std::max (
            reachSamples, (int) std::ceil ((double) spec (k).earlyWindowMs * 0.001 * maxSizeFactor * sr) + 8);
    }

    // A chunk longer than the reach, so that writing a whole chunk before reading it loses nothing.
    for (auto& channel : rings)
        for (auto& band : channel)
            band.resize (reachSamples + maxChunk);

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
    std::fill (&bandState[0][0], &bandState[0][0] + 6, 0.0f);
    ringWrite = chunkRingWrite = 0;
}

void EarlyReflections::beginChunk() noexcept
{
    chunkRingWrite = ringWrite;
}

namespace
{
/** A tap's read d samples back, split into whole samples and the rest: the older neighbour sits
    whole + 1 samples back and the newer one takes the weight 1 - rest. It depends on the delay
    alone, never on where the write position stands, so a steady reverb is the same at any time. */
struct TapRead
{
    int olderAge;
    float newWeight;
};

inline TapRead tapRead (float d) noexcept
{
    const auto whole = (int) d;
    return { whole + 1, 1.0f - (d - (float) whole) };
}

/** Where a chunk's taps read in the rings. */
struct ChunkReads
{
    float sampleRate, maxDelay;
    int ringLength, firstRingWrite; // where the chunk's first sample was written

    TapRead read (const Tap& tap, float sizeFactor) const noexcept
    {
        return tapRead (std::clamp (tap.time * sizeFactor * sampleRate, 0.0f, maxDelay));
    }

    /** The ring index of the sample olderAge behind the chunk's sample n. */
    int ringIndex (int n, int olderAge) const noexcept
    {
        const int index = firstRingWrite + n - olderAge;
        return index < 0 ? index + ringLength : index;
    }
};

/** Reflections of higher order sound darker. */
inline int bandOf (const Tap& tap) noexcept
{
    return tap.order == 1 ? 0 : (tap.order <= 3 ? 1 : 2);
}

/** sum plus the read between two neighbours, scaled by the tap's gain. */
template<bool fused>
ZEVERU_ALWAYS_INLINE float addRead (float sum, float older, float newer, float newWeight, float gain) noexcept
{
    if constexpr (fused)
        // The gain folded into the weights: two multiply-adds a sample.
        return multiplyAdd<fused> ((1.0f - newWeight) * gain, older, multiplyAdd<fused> (newWeight * gain, newer, sum));
    else
        return sum + ((1.0f - newWeight) * older + newWeight * newer) * gain;
}

/** The taps of one output whose delays hold still over the chunk, each with one read position and
    its weights for all of it. The mirror past a ring's end keeps a chunk's reads contiguous. */
struct SteadyTaps
{
    static constexpr int most = 4 * 64; // taps of a space, at most

    const float* src[most];
    float olderWeight[most], newWeight[most], gain[most];
    int count = 0;
};

/** sum[n] += tap t's read at n for every tap in turn, as addRead does it. Where the compiler has
    vectors, runs of samples stay in registers over all the taps rather than being stored and
    reloaded for each; each sample adds its taps in the same order either way (in the wide build
    the compiler fuses each a b + c, as the scalar multiplyAdd does). */
template<bool fused> ZEVERU_ALWAYS_INLINE void addSteadyTaps (float* sum, const SteadyTaps& taps, int length) noexcept
{
    constexpr int runLanes = 4;
    const int first = addInRuns<runLanes> (sum, length,
        [&] ([[maybe_unused]] auto* acc, [[maybe_unused]] int from)
        {
#if ZEVERU_LANES
            for (int t = 0; t < taps.count; ++t)
            {
                const float* src = taps.src[t] + from;
                [[maybe_unused]] const float olderGain = taps.olderWeight[t] * taps.gain[t];
                [[maybe_unused]] const float newGain = taps.newWeight[t] * taps.gain[t];
                for (int v = 0; v < runLanes; ++v)
                {
                    const Lanes older = loadLanes (src + v * lanesWidth), newer = loadLanes (src + v * lanesWidth + 1);
                    if constexpr (fused)
                        acc[v] = olderGain * older + (newGain * newer + acc[v]);
                    else
                        acc[v] = acc[v] + (taps.olderWeight[t] * older + taps.newWeight[t] * newer) * taps.gain[t];
                }
            }
#endif
        });
    for (int t = 0; t < taps.count; ++t)
        for (int n = first; n < length; ++n)
            sum[n] = addRead<fused> (sum[n], taps.src[t][n], taps.src[t][n + 1], taps.newWeight[t], taps.gain[t]);
}

/** A tap whose delay glides with the size: every sample has its own read, all placed before any is
    summed. */
template<bool fused>
ZEVERU_ALWAYS_INLINE void addGlidingTap (float* sum, const float* ring, const ChunkReads& reads, const Tap& tap,
    const float* sizeFactors, int length) noexcept
{
    alignas (16) float weight[EarlyReflections::maxChunk];
    alignas (16) int index[EarlyReflections::maxChunk];
    for (int n = 0; n < length; ++n)
    {
        const auto read = reads.read (tap, sizeFactors[n]);
        weight[n] = read.newWeight;
        index[n] = reads.ringIndex (n, read.olderAge);
    }
    for (int n = 0; n < length; ++n)
        sum[n] = addRead<fused> (sum[n], ring[index[n]], ring[index[n] + 1], weight[n], tap.gain);
}
} // namespace

template<bool fused>
void EarlyReflections::sumChunkWith (int space, const float* sizes, int length, float* const out[2]) noexcept
{
    for (int c = 0; c < 2; ++c)
        std::fill (out[c], out[c] + length, 0.0f);

    const ChunkReads reads { (float) sampleRate, (float) (reachSamples - 2), rings[0][0].length, chunkRingWrite };
    const bool steadySize = std::all_of (sizes, sizes + length, [s = sizes[0]] (float v) { return v == s; });

    if (! steadySize)
    {
        for (const auto& tap : *taps[(size_t) space])
            addGlidingTap<fused> (
                out[tap.path & 1], rings[tap.path >> 1][bandOf (tap)].memory.data(), reads, tap, sizes, length);
        return;
    }

    // Each output's taps in their order: the outputs' sums never meet.
    SteadyTaps steady[2];
    for (const auto& tap : *taps[(size_t) space])
    {
        auto& into = steady[tap.path & 1];
        if (into.count == SteadyTaps::most)
            continue;
        const auto read = reads.read (tap, sizes[0]);
        const int t = into.count++;
        into.src[t] = rings[tap.path >> 1][bandOf (tap)].memory.data() + reads.ringIndex (0, read.olderAge);
        into.olderWeight[t] = 1.0f - read.newWeight;
        into.newWeight[t] = read.newWeight;
        into.gain[t] = tap.gain;
    }
    for (int c = 0; c < 2; ++c)
        addSteadyTaps<fused> (out[c], steady[c], length);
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
