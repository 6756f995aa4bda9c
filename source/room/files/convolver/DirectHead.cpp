#include "room/files/convolver/DirectHead.h"

#include "room/dsp/Dispatch.h"

#include "room/files/convolver/PartitionPlan.h"
#include "room/files/convolver/ResponsePrep.h"
#include "room/files/convolver/Routes.h"
#include "room/files/convolver/SignalRings.h"

#include <algorithm>

namespace room
{
namespace
{
constexpr int headTaps = PartitionPlan::headTaps;
constexpr int segmentLength = 1 << PartitionPlan::firstLevelOrder;
constexpr int pastLength = headTaps - 1 + segmentLength;

/** sum += the head's taps over the past input, tap by tap, so that the loop over the segment's
    samples runs vectorised. Where the compiler has vectors, runs of samples stay in registers over
    all the taps rather than being stored and reloaded for each; every sample adds its taps in the
    same order either way. */
ZEVERU_ALWAYS_INLINE void addTaps (const float* taps, const float* past, float* sum, int length) noexcept
{
    constexpr int runLanes = 4;
    const int first = addInRuns<runLanes> (sum, length,
        [&] ([[maybe_unused]] auto* acc, [[maybe_unused]] int from)
        {
#if ZEVERU_LANES
            for (int j = 0; j < headTaps; ++j)
            {
                const float* x = past + headTaps - 1 - j + from;
                for (int v = 0; v < runLanes; ++v)
                    acc[v] += taps[j] * loadLanes (x + v * lanesWidth);
            }
#endif
        });
    for (int j = 0; j < headTaps; ++j)
    {
        const float tap = taps[j];
        const float* x = past + headTaps - 1 - j;
        for (int i = first; i < length; ++i)
            sum[i] += tap * x[i];
    }
}

void addTapsBaseline (const float* taps, const float* past, float* sum, int length) noexcept
{
    addTaps (taps, past, sum, length);
}

/** Eight samples at a time, each rounded as the baseline rounds it (nothing fused). */
ZEVERU_WIDE_UNFUSED_TARGET void addTapsWide (const float* taps, const float* past, float* sum, int length) noexcept
{
    addTaps (taps, past, sum, length);
}
} // namespace

void DirectHead::prepare (int numChannels)
{
    input.assign ((size_t) (numChannels * pastLength), 0.0f);
}

void DirectHead::reset() noexcept
{
    fade = 1.0f;
    from = nullptr;
}

void DirectHead::fadeFrom (const PreparedResponse* previous) noexcept
{
    from = previous;
    fade = 0.0f;
}

void DirectHead::gather (const SignalRings& rings, int channels, int64_t now, int length) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        rings.readHistory (ch, now - (headTaps - 1), headTaps - 1 + length, input.data() + ch * pastLength);
}

void DirectHead::convolve (
    const PreparedResponse& response, int out, float* sum, int channels, int length) const noexcept
{
    // Each output adds up the paths that reach it.
    std::fill_n (sum, length, 0.0f);
    Routes routes;
    const int count = routesOf (response.channels, channels, routes);
    for (int r = 0; r < count; ++r)
    {
        if (routes[(size_t) r].output != out)
            continue;
        const float* taps = response.heads[(size_t) routes[(size_t) r].response].data();
        const float* past = input.data() + routes[(size_t) r].input * pastLength;
        if (wideVectors())
            addTapsWide (taps, past, sum, length);
        else
            addTapsBaseline (taps, past, sum, length);
    }
}

void DirectHead::addTo (float* const* output, const PreparedResponse* playing, int channels, int length) noexcept
{
    if (playing == nullptr)
        return; // nor does anything fade: a fade starts only from a response that played

    const float fadeStep = 1.0f / (float) segmentLength;
    const bool fading = from != nullptr && fade < 1.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* y = output[ch];
        float fresh[segmentLength], old[segmentLength];
        convolve (*playing, ch, fresh, channels, length);
        if (fading)
        {
            convolve (*from, ch, old, channels, length);
            for (int i = 0; i < length; ++i)
            {
                const float rise = std::min (1.0f, fade + fadeStep * (float) (i + 1));
                y[i] += rise * fresh[i] + (1.0f - rise) * old[i];
            }
        }
        else
        {
            for (int i = 0; i < length; ++i)
                y[i] += fresh[i];
        }
    }
    if (fading)
        fade = std::min (1.0f, fade + fadeStep * (float) length);
    if (fade >= 1.0f)
        from = nullptr;
}
} // namespace room
