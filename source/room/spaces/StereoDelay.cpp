#include "room/spaces/StereoDelay.h"

#include "room/dsp/RingStretches.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace room
{
void StereoDelay::prepare (int length, int chunk)
{
    chunkRoom = chunk;
    ringLength = length + chunk;
    for (auto& ring : rings)
        ring.assign ((size_t) ringLength, 0.0f);
    writeIndex = 0;
}

void StereoDelay::clear() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);
}

void StereoDelay::reset() noexcept
{
    clear();
    writeIndex = 0;
}

void StereoDelay::playChunk (const float* const in[2], float delaySamples, float* const out[2], int numSamples) noexcept
{
    jassert (numSamples <= std::min (maxChunkSamples, chunkRoom)); // the run below, and the ring's room for it
    const auto whole = (int) delaySamples;
    const float olderWeight = delaySamples - (float) whole;
    // Sample i reads the ring's samples first + i (older) and first + i + 1 (newer).
    int first = writeIndex - whole - 1;
    first += first < 0 ? ringLength : 0;
    for (int c = 0; c < 2; ++c)
    {
        float* ring = rings[(std::size_t) c].data();
        inRingStretches (writeIndex, numSamples, ringLength,
            [&] (int at, int from, int n) { std::copy_n (in[c] + from, n, ring + at); });

        // The numSamples + 1 samples read, laid out in one run.
        float run[maxChunkSamples + 1];
        inRingStretches (first, numSamples + 1, ringLength,
            [&] (int at, int from, int n) { std::copy_n (ring + at, n, run + from); });
        for (int i = 0; i < numSamples; ++i)
            out[c][i] = (1.0f - olderWeight) * run[i + 1] + olderWeight * run[i];
    }
    writeIndex += numSamples;
    writeIndex -= writeIndex >= ringLength ? ringLength : 0;
}

} // namespace room
