/*
 * Moves audio between the caller's straight buffers and two rings per channel, both addressed by
 * absolute sample time. One ring keeps the input so that it can be read back later; the other
 * gives up its samples once, zeroed as they are read. No read or write position is kept, so the
 * caller's times alone decide what lines up.
 */
#include "room/files/convolver/SignalRings.h"

#include "room/dsp/RingStretches.h"

#include "room/files/convolver/PartitionPlan.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace room
{
namespace
{
/** The stretches of length samples from time first on in a ring of mask + 1 samples. */
template<typename Run> void inStretches (int64_t first, int length, int mask, Run&& run) noexcept
{
    // Masking wraps times before zero too: with a mask of 4095, time 5000 lands at 904 and time -1
    // at 4095.
    inRingStretches ((int) (first & mask), length, mask + 1, run);
}
} // namespace

SignalRings::SignalRings (const PartitionPlan& plan, int numChannels)
{
    // The input a level's transform reads ends at most one partition before now; what is still to
    // ring reaches two of the largest partitions ahead.
    const int largest = plan.largestSize();
    // With a largest partition of 1024 the ringing takes exactly 4096 samples, while any head taps
    // push the history to 8192 or more.
    const int historyLength = juce::nextPowerOfTwo (4 * largest + PartitionPlan::headTaps);
    const int outputLength = juce::nextPowerOfTwo (4 * largest);
    for (int c = 0; c < numChannels; ++c)
    {
        history.push_back (allocateAligned ((size_t) historyLength));
        ringing.push_back (allocateAligned ((size_t) outputLength));
    }
    historyMask = historyLength - 1;
    outputMask = outputLength - 1;
}

void SignalRings::clear() noexcept
{
    for (auto& b : history)
        std::fill_n (b.get(), historyMask + 1, 0.0f);
    for (auto& b : ringing)
        std::fill_n (b.get(), outputMask + 1, 0.0f);
}

void SignalRings::record (const float* const* input, int channels, int64_t now, int length) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = history[(size_t) ch].get();
        const float* in = input[ch];
        inStretches (
            now, length, historyMask, [&] (int at, int from, int count) { std::copy_n (in + from, count, x + at); });
    }
}

void SignalRings::takeDue (float* const* output, int channels, int64_t now, int length) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* ring = ringing[(size_t) ch].get();
        float* y = output[ch];
        inStretches (now, length, outputMask,
            [&] (int at, int from, int count)
            {
                std::copy_n (ring + at, count, y + from);
                // This place next stands for a time one whole ring later; samples left here would
                // still be in it then.
                std::fill_n (ring + at, count, 0.0f);
            });
    }
}

void SignalRings::readHistory (int channel, int64_t first, int length, float* out) const noexcept
{
    const float* x = history[(size_t) channel].get();
    inStretches (
        first, length, historyMask, [&] (int at, int from, int count) { std::copy_n (x + at, count, out + from); });
}
} // namespace room
