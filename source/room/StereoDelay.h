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
    /** Allocates: room for delays of up to length - 2 samples. */
    void prepare (int length);
    /** Silence; the write position stays, so reads round as before. */
    void clear() noexcept;
    /** Silence, and the write position back to the start. */
    void reset() noexcept;
    int length() const noexcept { return ringLength; }

    /** The longest delay a read may ask for. */
    float maxDelay() const noexcept { return (float) (ringLength - 2); }

    /** Stores this sample's input; reads in the same sample then see it at a delay of 0. */
    void write (float left, float right) noexcept
    {
        rings[0][(std::size_t) writeIndex] = left;
        rings[1][(std::size_t) writeIndex] = right;
    }

    /** delaySamples behind this sample's input, 0..maxDelay(). */
    float read (int channel, float delaySamples) const noexcept
    {
        const auto& ring = rings[(std::size_t) channel];
        float pos = (float) writeIndex - delaySamples;
        if (pos < 0.0f)
            pos += (float) ringLength;
        int i0 = (int) pos;
        const float f = pos - (float) i0;
        if (i0 >= ringLength) // a position a hair below zero can round up to the length itself
            i0 -= ringLength;
        const int i1 = i0 + 1 >= ringLength ? 0 : i0 + 1;
        return (1.0f - f) * ring[(std::size_t) i0] + f * ring[(std::size_t) i1];
    }

    void advance() noexcept
    {
        if (++writeIndex >= ringLength)
            writeIndex = 0;
    }

private:
    std::array<std::vector<float>, 2> rings;
    int ringLength = 0;
    int writeIndex = 0;
};
} // namespace room
