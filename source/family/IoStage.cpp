#include "family/IoStage.h"

#include <algorithm>
#include <cmath>

namespace family
{
namespace
{
constexpr uint32_t ringMask = IoStage::ringLength - 1;
static_assert ((IoStage::ringLength & ringMask) == 0, "the dry rings wrap by masking");

constexpr float unityTolerance = 1.0e-6f;
constexpr double silentPower = 1.0e-7;
constexpr float matchLimitDb = 24.0f;

/** A host may hand over NaN or an infinity (a corrupt automation lane): such a value plays
    as an absent parameter would. The framework keeps finite values within their range. */
float readParameter (const std::atomic<float>* value, float absentValue) noexcept
{
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : absentValue;
    return std::isfinite (v) ? v : absentValue;
}
} // namespace

IoStage::IoStage()
{
    for (auto& ring : dryDelay)
        ring.assign ((size_t) ringLength, 0.0f);
}

void IoStage::bindParameters (const std::atomic<float>* inGain, const std::atomic<float>* outGain,
    const std::atomic<float>* gainMatch, const std::atomic<float>* bypass) noexcept
{
    inGainValue = inGain;
    outGainValue = outGain;
    gainMatchValue = gainMatch;
    bypassValue = bypass;
}

float IoStage::gainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

bool IoStage::bypassOn() const noexcept
{
    return readParameter (bypassValue, 0.0f) > 0.5f;
}

void IoStage::prepare (double newSampleRate, bool preferTruePeak) noexcept
{
    truePeakOn.store (preferTruePeak);
    sampleRate = newSampleRate;

    for (auto& ring : dryDelay)
        std::fill (ring.begin(), ring.end(), 0.0f);
    dryWritePos = 0;

    startAtControls = true; // the gains and the bypass are taken with the first block

    inWeigher.clearState();
    outWeigher.clearState();

    matchDb = 0.0f;
    inPower = outPower = 0.0;
    matchPrimed = false;

    shownMatchDb.store (0.0f);
}

void IoStage::takeControls() noexcept
{
    // Bypassed from the start: the first block is already dry, with no crossfade.
    bypassMix = bypassOn() ? 1.0f : 0.0f;
    lastInGain = gainFromDb (readParameter (inGainValue, 0.0f));
    lastOutGain = gainFromDb (readParameter (outGainValue, 0.0f));
}

float IoStage::dryAt (int channel, int sampleIndex, int latencySamples) const noexcept
{
    const uint32_t pos = (blockStartPos - (uint32_t) latencySamples + (uint32_t) sampleIndex) & ringMask;
    return dryDelay[(size_t) channel][pos];
}

void IoStage::applyGainRamp (juce::AudioBuffer<float>& view, float& lastGain, float targetGain) noexcept
{
    // At unity the block is left alone, so a stage at 0 dB is bit-exact.
    if (std::abs (lastGain - 1.0f) < unityTolerance && std::abs (targetGain - 1.0f) < unityTolerance)
    {
        lastGain = 1.0f;
        return;
    }

    const int numSamples = view.getNumSamples();
    const float step = (targetGain - lastGain) / static_cast<float> (numSamples);

    for (int ch = 0; ch < view.getNumChannels(); ++ch)
    {
        float* samples = view.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= lastGain + step * static_cast<float> (i);
    }
    lastGain = targetGain;
}

bool IoStage::silenceBadSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    uint32_t found = 0; // an integer, not a bool, so that the loop vectorises
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const uint32_t bad = isBadSample (x[i]);
            found |= bad;
            x[i] = bad != 0 ? 0.0f : x[i];
        }
    }
    return found != 0;
}

bool IoStage::processInput (juce::AudioBuffer<float>& view, int latencySamples) noexcept
{
    const int numSamples = view.getNumSamples();
    const int dryChannels = std::min (view.getNumChannels(), 2);
    latencySamples = std::clamp (latencySamples, 0, 32768);
    jassert (numSamples <= ringLength);

    // Some hosts hand over their values with the first block rather than before preparing (every
    // LV2 host does): the first block starts at them instead of gliding from what preparing saw.
    if (std::exchange (startAtControls, false))
        takeControls();

    blockStartPos = dryWritePos;
    const int beforeTheEnd = std::min (numSamples, ringLength - (int) blockStartPos);
    for (int ch = 0; ch < dryChannels; ++ch)
    {
        const float* input = view.getReadPointer (ch);
        auto& ring = dryDelay[(size_t) ch];
        std::copy_n (input, beforeTheEnd, ring.begin() + blockStartPos);
        std::copy_n (input + beforeTheEnd, numSamples - beforeTheEnd, ring.begin());
    }
    dryWritePos = (blockStartPos + (uint32_t) numSamples) & ringMask;

    if (bypassOn() && bypassMix >= 1.0f)
    {
        for (int ch = 0; ch < dryChannels; ++ch)
        {
            float* output = view.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                output[i] = dryAt (ch, i, latencySamples);
        }
        feedMeter (inTap, view);
        feedMeter (outTap, view);
        shownMatchDb.store (0.0f);
        return false;
    }

    if (silenceBadSamples (view))
        inTap.over.store (true, std::memory_order_relaxed);
    const float gIn = gainFromDb (readParameter (inGainValue, 0.0f));

    // The processed signal is measured after the input gain: move its estimate with the gain at
    // once rather than through the one-second smoothing.
    if (matchPrimed && lastInGain > unityTolerance && std::abs (gIn - lastInGain) > unityTolerance)
    {
        const double ratio = static_cast<double> (gIn) / lastInGain;
        outPower *= ratio * ratio;
    }

    // A product without a match parameter can never turn the match on: it skips the weighing.
    blockInPower = gainMatchValue != nullptr ? inWeigher.power (view, sampleRate) : 0.0;
    applyGainRamp (view, lastInGain, gIn);
    feedMeter (inTap, view);
    return true;
}

void IoStage::trackMatch (double pIn, double pOut, int numSamples) noexcept
{
    if (! matchPrimed)
    {
        inPower = pIn;
        outPower = std::max (pOut, 1.0e-12);
        matchPrimed = true;
    }
    else
    {
        const double a = 1.0 - std::exp (-numSamples / sampleRate); // time constant 1 s
        inPower += a * (pIn - inPower);
        outPower += a * (pOut - outPower);
    }

    const auto target = std::clamp (
        static_cast<float> (10.0 * std::log10 (inPower / std::max (outPower, 1.0e-12))), -matchLimitDb, matchLimitDb);
    const auto b = static_cast<float> (1.0 - std::exp (-4.0 * numSamples / sampleRate)); // 0.25 s
    matchDb += b * (target - matchDb);
}

void IoStage::processOutput (juce::AudioBuffer<float>& view, int latencySamples) noexcept
{
    const int numSamples = view.getNumSamples();
    const int dryChannels = std::min (view.getNumChannels(), 2);
    latencySamples = std::clamp (latencySamples, 0, 32768);

    const bool matchOn = readParameter (gainMatchValue, 0.0f) > 0.5f;

    if (gainMatchValue != nullptr)
    {
        const double pOut = outWeigher.power (view, sampleRate);

        // In silence the correction holds rather than drifting toward the clamp.
        if (blockInPower >= silentPower)
            trackMatch (blockInPower, pOut, numSamples);
    }

    const float gMatch = matchOn ? gainFromDb (matchDb) : 1.0f;
    const float gOut = gainFromDb (readParameter (outGainValue, 0.0f));
    applyGainRamp (view, lastOutGain, gMatch * gOut);

    const bool bypass = bypassOn();
    if (bypass || bypassMix > 0.0f)
    {
        const float target = bypass ? 1.0f : 0.0f;
        const float step = 1.0f / (static_cast<float> (sampleRate) * 0.008f); // 8 ms for a full swing

        for (int i = 0; i < numSamples; ++i)
        {
            bypassMix += std::clamp (target - bypassMix, -step, step);
            for (int ch = 0; ch < dryChannels; ++ch)
            {
                // Mixed in, a bad sample of the host's would spoil the product's output too.
                const float dry = dryAt (ch, i, latencySamples);
                float& out = view.getWritePointer (ch)[i];
                out = out * (1.0f - bypassMix) + (isBadSample (dry) ? 0.0f : dry) * bypassMix;
            }
        }
    }

    feedMeter (outTap, view);
    shownMatchDb.store (matchOn ? matchDb : 0.0f);
}

void IoStage::feedMeter (MeterTap& tap, const juce::AudioBuffer<float>& buffer) noexcept
{
    tap.feed (buffer, truePeakOn.load (std::memory_order_relaxed));
}
} // namespace family
