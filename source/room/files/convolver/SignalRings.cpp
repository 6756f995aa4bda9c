#include "room/files/convolver/SignalRings.h"

#include "room/files/convolver/PartitionPlan.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace room
{
SignalRings::SignalRings (const PartitionPlan& plan, int numChannels)
{
    // The input a level's transform reads ends at most one partition before now; what is still to
    // ring reaches two of the largest partitions ahead.
    const int largest = plan.largestSize();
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
        for (int i = 0; i < length; ++i)
            x[(now + i) & historyMask] = input[ch][i];
    }
}

void SignalRings::takeDue (float* const* output, int channels, int64_t now, int length) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* ring = ringing[(size_t) ch].get();
        float* y = output[ch];
        for (int i = 0; i < length; ++i)
        {
            auto& due = ring[(now + i) & outputMask];
            y[i] = due;
            due = 0.0f;
        }
    }
}
} // namespace room
