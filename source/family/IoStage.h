#pragma once

#include "family/Loudness.h"
#include "family/MeterTap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace family
{
/** The family's input/output stage: input and output gain, gain match, an in-time bypass and the
    two meter taps. It wraps whatever a product does in its block. */
class IoStage
{
public:
    static constexpr int ringLength = 65536;

    /** The loudest sample the stage lets into a product: +60 dBFS. Honest mixes on 32-bit float
        buses stay tens of dB below it, so every real signal passes bit-exact; a NaN, an infinity
        or anything beyond it is what a faulty plug-in upstream hands over. */
    static constexpr float inputHeadroom = 1000.0f;

    static bool isBadSample (float x) noexcept
    {
        // In integers, which vectorise: a magnitude's bits are ordered as the magnitudes are, and
        // every infinity and NaN lies above the headroom's.
        return (std::bit_cast<uint32_t> (x) & 0x7fffffffu) > std::bit_cast<uint32_t> (inputHeadroom);
    }

    /** Turns every bad sample of the buffer into silence; true when there was one. */
    static bool silenceBadSamples (juce::AudioBuffer<float>& buffer) noexcept;

    // The stage's parts, under the names the kit's users know them by.
    using MeterTap = family::MeterTap;
    using Weigher = LoudnessWeigher;

    IoStage();

    /** Raw parameter values; null means the parameter is absent. */
    void bindParameters (const std::atomic<float>* inGain, const std::atomic<float>* outGain,
        const std::atomic<float>* gainMatch, const std::atomic<float>* bypass) noexcept;

    void prepare (double newSampleRate, bool preferTruePeak) noexcept;

    /** Records the raw input and applies the input gain. Returns false when the bypass is fully
        engaged: the block already holds the dry input, as the host handed it over, and the
        product must not process it. Otherwise bad samples reach the product, the meters and
        the gain match as silence. The view must not be longer than ringLength. */
    bool processInput (juce::AudioBuffer<float>& view, int latencySamples) noexcept;

    /** Output gain, bypass crossfade and output meter, after the product has processed the view. */
    void processOutput (juce::AudioBuffer<float>& view, int latencySamples) noexcept;

    /** Feeds the tap, in true peaks where the meter shows them. */
    void feedMeter (MeterTap& tap, const juce::AudioBuffer<float>& buffer) noexcept;

    /** 10^(0.05 dB), with -100 dB and below as silence. */
    static float gainFromDb (float db) noexcept;

    double sampleRate = 44100;
    const std::atomic<float>* inGainValue = nullptr;
    const std::atomic<float>* outGainValue = nullptr;
    const std::atomic<float>* gainMatchValue = nullptr;
    const std::atomic<float>* bypassValue = nullptr;
    double inPower = 0;
    double outPower = 0;
    bool matchPrimed = false;
    float matchDb = 0;
    float lastInGain = 1;
    float lastOutGain = 1;
    std::atomic<float> shownMatchDb { 0 };
    MeterTap inTap, outTap;
    std::array<std::vector<float>, 2> dryDelay;
    uint32_t dryWritePos = 0;
    float bypassMix = 0;
    std::atomic<bool> truePeakOn { false };
    Weigher inWeigher, outWeigher;

private:
    bool bypassOn() const noexcept;
    void takeControls() noexcept;
    float dryAt (int channel, int sampleIndex, int latencySamples) const noexcept;
    static void applyGainRamp (juce::AudioBuffer<float>& view, float& lastGain, float targetGain) noexcept;
    void trackMatch (double pIn, double pOut, int numSamples) noexcept;

    uint32_t blockStartPos = 0;
    double blockInPower = 0;
    bool startAtControls = false;
};
} // namespace family
