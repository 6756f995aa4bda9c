#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace family
{
/** Four-times polyphase interpolator that estimates the peak between samples. */
struct TruePeak
{
    static constexpr int taps = 32;
    static constexpr int phases = 4;

    TruePeak();

    /** Pushes one sample and returns the largest magnitude of the four interpolated points. */
    float push (float x) noexcept;

    std::array<float, taps * phases> coefficients {}; // entry 4k + p is tap k of phase p
    std::array<float, taps> history {};
    int writeIndex = 0;
};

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

    static bool isBadSample (float x) noexcept { return ! (std::abs (x) <= inputHeadroom); }

    /** Turns every bad sample of the buffer into silence; true when there was one. */
    static bool silenceBadSamples (juce::AudioBuffer<float>& buffer) noexcept;

    /** What one measuring point gathers between two readings of its meter. The audio thread merges
        into the atomics; the meter takes them with exchanges, so nothing is lost or counted twice. */
    struct MeterTap
    {
        std::array<std::atomic<float>, 2> peak {};
        std::array<std::atomic<float>, 2> sumSquares {};
        std::atomic<int> samples { 0 };
        std::atomic<int> channels { 2 };
        std::atomic<bool> over { false };
        std::array<int, 2> fullScaleRun {};
        std::array<TruePeak, 2> truePeak;
    };

    /** K-weighted mean-square power of a block (the ITU-R BS.1770 pre-filter), for gain match. */
    struct Weigher
    {
        struct Biquad
        {
            double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
            std::array<std::array<double, 2>, 2> state {}; // [channel][s1, s2]

            double process (double x, int channel) noexcept;
        };

        double power (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;
        void clearState() noexcept;

        Biquad shelf, highPass;
        double designedRate = 0;
    };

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
