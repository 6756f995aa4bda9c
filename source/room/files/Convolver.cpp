#include "room/files/Convolver.h"

#include "room/files/convolver/ResponsePrep.h"

#include <algorithm>

namespace room
{
namespace
{
constexpr int segmentLength = 1 << PartitionPlan::firstLevelOrder;
} // namespace

void Convolver::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (maximumBlockSize); // any block size: blocks run in segments of the first level
    numChannels = std::clamp (numChannels, 1, 2);

    // Hosts prepare again on a transport start or a change of block size: at the same rate the
    // responses still fit, and the room keeps playing with no gap while a new one would load.
    if (numChannels == channels && preparedRate == sampleRate)
    {
        reset();
        return;
    }
    auto plan = std::make_shared<const PartitionPlan> (sampleRate);
    LevelScheduler newLevels (plan, numChannels);
    SignalRings newRings (*plan, numChannels);

    handOver.replacePlan (plan);
    current = nullptr;

    levels = std::move (newLevels);
    rings = std::move (newRings);
    channels = numChannels;
    preparedRate = sampleRate;
    head.prepare (numChannels);
    reset();
}

void Convolver::reset() noexcept
{
    rings.clear();
    levels.reset (current);
    head.reset();
    now = 0;
}

void Convolver::skipSilence (int64_t samples) noexcept
{
    const auto then = now;
    reset();
    now = then + samples;
}

void Convolver::load (juce::AudioBuffer<float>&& response, double responseSampleRate)
{
    handOver.load (std::move (response), responseSampleRate);
}

void Convolver::waitUntilLoaded()
{
    handOver.waitUntilLoaded();
}

void Convolver::takeNewResponse() noexcept
{
    // The head fades over one segment: a newer response waits for that, never for the levels.
    if (head.isFading())
        return;
    auto* newest = handOver.takePrepared();
    if (newest == nullptr)
        return;
    if (current != nullptr)
        head.fadeFrom (current);
    current = newest;
}

bool Convolver::isSettled() const noexcept
{
    return ! handOver.hasPrepared() && ! head.isFading() && levels.playsOnly (current);
}

int64_t Convolver::reach() const noexcept
{
    return (current != nullptr ? current->length : 0) + workAheadSamples;
}

bool Convolver::inUse (const PreparedResponse* response) const noexcept
{
    return response == current || head.holds (response) || levels.holds (response);
}

void Convolver::processSegment (const float* const* input, float* const* output, int length) noexcept
{
    rings.record (input, activeChannels, now, length);
    head.gather (rings, activeChannels, now, length);
    rings.takeDue (output, activeChannels, now, length);
    head.addTo (output, current, activeChannels, length);

    now += length;
    levels.runUntil (now, current, activeChannels, rings);
    handOver.retireUnused ([this] (const PreparedResponse* response) { return inUse (response); });
}

void Convolver::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    takeNewResponse();

    const int numSamples = (int) block.getNumSamples();
    activeChannels = std::min ((int) block.getNumChannels(), channels);
    for (int done = 0; done < numSamples;)
    {
        const int length = std::min (numSamples - done, segmentLength - (int) (now % segmentLength));
        const float* in[2] {};
        float* out[2] {};
        for (int ch = 0; ch < activeChannels; ++ch)
            in[ch] = out[ch] = block.getChannelPointer ((size_t) ch) + done;
        processSegment (in, out, length);
        done += length;
    }
}
} // namespace room
