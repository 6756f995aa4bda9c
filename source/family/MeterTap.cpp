#include "family/MeterTap.h"

#include "family/IoStage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace family
{
namespace
{
/** Lock-free max for a value another thread may take (exchange with 0) at any moment. */
void mergeMax (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

/** Where a sample counts as sitting flat at full scale. */
constexpr float fullScaleLevel = 0.9995f;

/** The over rule: above full scale, or the third sample in a row sitting flat at full scale. */
bool isOver (float magnitude, int& fullScaleRun) noexcept
{
    if (magnitude > 1.0f)
        return true;

    if (magnitude >= fullScaleLevel)
        return fullScaleRun++ >= 2;

    fullScaleRun = 0;
    return false;
}

/** What a meter takes of a sample: a bad one (a bypassed host signal may hold one) lights the
    over and counts as silence, so the meter's sums and its interpolator stay finite. */
float measurable (float x, bool& overSeen) noexcept
{
    if (! IoStage::isBadSample (x))
        return x;
    overSeen = true;
    return 0.0f;
}

/** True when every sample is exactly zero (a sleeping reverb's silence): the block then adds
    nothing to a peak or a sum and ends any run at full scale. */
bool allZero (const float* x, int numSamples) noexcept
{
    // In integers, which vectorise: a zero of either sign has no bits but its sign's.
    uint32_t bits = 0;
    for (int i = 0; i < numSamples; ++i)
        bits |= std::bit_cast<uint32_t> (x[i]) & 0x7fffffffu;
    return bits == 0;
}

/** A stereo block's sample peaks and sums of squares in one pass, where no sample comes near
    full scale (the usual case): the over rule then finds nothing and ends any run at full
    scale, and each sum adds its squares in the same order as sample by sample. The two sums side
    by side keep two chains of additions going at once. False, with nothing to use, where a
    sample does come near, or is not a number. */
bool gatherQuietPair (const float* left, const float* right, int numSamples, float peak[2], float sum[2]) noexcept
{
    bool below = true;
    float peakL = 0.0f, peakR = 0.0f, sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = std::abs (left[i]), b = std::abs (right[i]);
        below = below & (a < fullScaleLevel) & (b < fullScaleLevel);
        peakL = std::max (peakL, a);
        peakR = std::max (peakR, b);
        sumL += left[i] * left[i];
        sumR += right[i] * right[i];
    }
    peak[0] = peakL;
    peak[1] = peakR;
    sum[0] = sumL;
    sum[1] = sumR;
    return below;
}
} // namespace

void MeterTap::feed (const juce::AudioBuffer<float>& buffer, bool truePeaks) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int measured = std::min (numChannels, 2);
    channels.store (measured, std::memory_order_relaxed);

    // Silence costs no more than a look at it.
    bool silent = numSamples > 0;
    for (int ch = 0; ch < measured; ++ch)
        silent = silent && allZero (buffer.getReadPointer (ch), numSamples)
            && (! truePeaks || truePeak[(size_t) ch].isSilent());
    if (silent)
    {
        fullScaleRun = {};
        samples.fetch_add (numSamples, std::memory_order_relaxed);
        return;
    }

    float quietPeak[2], quietSum[2];
    const bool quiet = ! truePeaks && measured == 2 && numSamples > 0
        && gatherQuietPair (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples, quietPeak, quietSum);

    bool overSeen = false;
    for (int ch = 0; ch < measured; ++ch)
    {
        const float* channelSamples = buffer.getReadPointer (ch);
        int& run = fullScaleRun[(size_t) ch];
        float blockPeak = 0.0f;
        float blockSum = 0.0f;

        if (quiet)
        {
            blockPeak = quietPeak[ch];
            blockSum = quietSum[ch];
            run = 0;
        }
        else if (truePeaks)
        {
            auto& interpolator = truePeak[(size_t) ch];
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = measurable (channelSamples[i], overSeen);
                const float a = std::abs (x);
                blockPeak = std::max ({ blockPeak, interpolator.push (x), a });
                overSeen = isOver (a, run) || overSeen;
                blockSum += x * x;
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = measurable (channelSamples[i], overSeen);
                const float a = std::abs (x);
                overSeen = isOver (a, run) || overSeen;
                blockPeak = std::max (blockPeak, a);
                blockSum += x * x;
            }
        }

        if (numSamples > 0)
        {
            mergeMax (peak[(size_t) ch], blockPeak);
            sumSquares[(size_t) ch].fetch_add (blockSum, std::memory_order_relaxed);
        }
    }

    samples.fetch_add (numSamples, std::memory_order_relaxed);
    if (overSeen)
        over.store (true, std::memory_order_relaxed);
}
} // namespace family
