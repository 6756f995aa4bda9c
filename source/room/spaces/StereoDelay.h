#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace room
{
/** Two rings written together and read a fractional number of samples back by linear
    interpolation: the pre-delay and the tail's extra delay. */
class StereoDelay
{
public:
    static constexpr int maxChunkSamples = 64; // the longest chunk playChunk() takes

    /** Allocates: room for delays of up to length - 2 samples, and for chunks of up to chunk
        samples to playChunk(). */
    void prepare (int length, int chunk = 0);
    /** Silence; the write position stays. */
    void clear() noexcept;
    /** Silence, and the write position back to the start. */
    void reset() noexcept;
    int length() const noexcept { return ringLength - chunkRoom; }

    /** The longest delay a read may ask for. */
    float maxDelay() const noexcept { return (float) (length() - 2); }

    /** Stores this sample's input; reads in the same sample then see it at a delay of 0. */
    void write (float left, float right) noexcept
    {
        rings[0][(std::size_t) writeIndex] = left;
        rings[1][(std::size_t) writeIndex] = right;
    }

    /** delaySamples behind this sample's input, 0..maxDelay(). The read is split into whole
        samples and the rest, so it depends on the delay alone and never on where the write
        position stands: a steady delay sounds the same at any time. */
    float read (int channel, float delaySamples) const noexcept
    {
        const auto& ring = rings[(std::size_t) channel];
        const auto whole = (int) delaySamples;
        const float olderWeight = delaySamples - (float) whole;
        const int newer = writeIndex >= whole ? writeIndex - whole : writeIndex - whole + ringLength;
        const int older = newer > 0 ? newer - 1 : ringLength - 1;
        return (1.0f - olderWeight) * ring[(std::size_t) newer] + olderWeight * ring[(std::size_t) older];
    }

    void advance() noexcept
    {
        if (++writeIndex >= ringLength)
            writeIndex = 0;
    }

    /** A chunk of both channels at one delay: what write, read and advance give sample by sample,
        the whole chunk written first and then read in runs, for a chunk of up to the size
        prepared. */
    void playChunk (const float* const in[2], float delaySamples, float* const out[2], int numSamples) noexcept;

private:
    std::array<std::vector<float>, 2> rings;
    int ringLength = 0;
    int chunkRoom = 0; // samples past the longest delay, so that a chunk written never overwrites what it reads
    int writeIndex = 0;
};
} // namespace room
