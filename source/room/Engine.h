#pragma once

#include "room/Biquad.h"
#include "room/Controls.h"
#include "room/EarlyTaps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace room
{
/** The algorithmic reverb: send EQ, pre-delay, early reflections in three bands, a sixteen-line
    feedback delay network, a wet low cut, the space crossfade and the equal-power mix.

    All memory is allocated in prepare(); process() never allocates or locks. It works in chunks
    of up to maxChunk samples: the feedback paths run sample by sample with the sixteen lines side
    by side, while the early reflections, which feed nothing back, are summed a tap at a time over
    the whole chunk. */
struct Engine
{
    static constexpr int numLines = 16;
    static constexpr int maxDiffusers = 6;
    static constexpr int maxChunk = 64;
    static const std::array<float, numLines> modRate;  // Hz, multiples of 0.01 Hz
    static const std::array<float, numLines> modPhase; // radians

    /** Sizes every buffer and table for a sample rate and silences the reverb. Allocates. The
        first block after it starts in the asked space with every control at its value. */
    void prepare (double newSampleRate);

    /** Zeroes every memory, position and filter state; keeps lengths, coefficients and taps. */
    void reset() noexcept;

    /** Plays one block in place. right is null for a mono bus: left then feeds both inputs. */
    void process (float* left, float* right, int numSamples, const Controls& controls) noexcept;

    /** All sixteen modulation sines repeat every 100 s (every rate is a multiple of 0.01 Hz), so
        the clock wraps there and keeps its precision however long the plug-in runs. */
    static constexpr double modClockPeriod = 100.0;

    static void advanceModClock (double& clockSeconds, double stepSeconds) noexcept
    {
        clockSeconds += stepSeconds;
        if (clockSeconds >= modClockPeriod)
            clockSeconds -= modClockPeriod;
    }

    /** The delay swing of a line, -1..1, at a time on the modulation clock, and its phase in radians. */
    static float modulation (int line, double clockSeconds) noexcept;
    static double modulationPhase (int line, double clockSeconds) noexcept;

    /** The smoothed control values, one linear ramp each. */
    struct Smoothed
    {
        juce::SmoothedValue<float> size, decay, bass, highs, early, mod, mix, predelay;
    };

    /** A delay line whose four-point reads never wrap: one guard sample before the ring and two
        after it mirror the other end. */
    struct Line
    {
        std::vector<float> memory;
        int length = 0;

        void resize (int newLength);
        void clear() noexcept;
        void write (int index, float value) noexcept;
        const float* fourPointsFrom (int index) const noexcept { return memory.data() + index; } // index - 1 .. index + 2
    };

    /** A ring for the early reflections: reads of a whole chunk run contiguously, because the
        first maxChunk + 1 samples are mirrored past its end. */
    struct EarlyRing
    {
        std::vector<float> memory;
        int length = 0;

        void resize (int newLength);
        void clear() noexcept;
        void write (int index, float value) noexcept;
    };

    double sampleRate = 0;
    double modClock = 0; // seconds, wrapped at modClockPeriod
    int activeSpace = 0;
    int requestedSpace = 0;
    int sampleCounter = 0; // samples since the last control-rate update, 0..31
    int lineBufferLength = 0;
    int earlyBufferLength = 0; // the reach of the early reflections; the rings hold a chunk more
    int maxDiffuserLength = 0;
    int predelayLength = 0;
    int tailDelayLength = 0;
    int lineWrite = 0, earlyWrite = 0, predelayWrite = 0, tailDelayWrite = 0;
    int earlyRingWrite = 0; // where earlyWrite's sample sits in the longer early rings
    SendEq preEq, postEq;
    bool eqPost = false;
    juce::SmoothedValue<float> lowCutAmount, highCutAmount, dipAmount;
    float spaceFade = 1;
    float tailNorm = 0;
    float highCoef = 0;
    float bassCoef = 0;
    float earlyCoef1 = 0, earlyCoef2 = 0;
    float dcCoef = 0;
    std::array<std::vector<Tap>, 4> taps;
    int lineLength[4][numLines] {};
    int diffuserLength[4][2][maxDiffusers] {};
    std::array<Line, numLines> lines;
    std::array<std::vector<float>, numLines> lineAllpass;
    EarlyRing earlyBuffers[2][3];
    std::vector<float> predelayBuffers[2];
    std::vector<float> tailDelay[2];
    std::vector<float> diffuserL[maxDiffusers], diffuserR[maxDiffusers];
    int lineAllpassLength[numLines] {};
    int lineAllpassPos[numLines] {};
    int diffuserPosL[maxDiffusers] {}, diffuserPosR[maxDiffusers] {};
    float earlyState[2][3] {};
    float dcState[2] {};
    alignas (16) float bassState[numLines] {};
    alignas (16) float highState[numLines] {};
    alignas (16) float lineGain[numLines] {};
    alignas (16) float bassBoost[numLines] {};
    Smoothed smoothed;

private:
    /** Per-sample values of one chunk, handed from the feedback pass to the early and mix passes. */
    struct Chunk
    {
        alignas (16) float dry[2][maxChunk];
        alignas (16) float tail[2][maxChunk];
        alignas (16) float early[2][maxChunk];
        alignas (16) float sizeFactor[maxChunk];
        float earlyGain[maxChunk];
        float fade[maxChunk];
        float mix[maxChunk];
    };

    int chunkLength (int wanted, float fadeStep) const noexcept;
    void processChunk (float* left, float* right, int length, float fadeStep) noexcept;
    void sumEarlyReflections (int firstWrite, int firstRingWrite, int length) noexcept;
    void jumpToTargets() noexcept;
    void clearSpaceMemories() noexcept;
    void switchSpace() noexcept;
    void updateControlRate (float sizeFactor, float decaySeconds, float bass, float highs) noexcept;
    void syncModulation() noexcept;
    void tailStep (float pL, float pR, float s, float mod, float& tL, float& tR) noexcept;

    Chunk chunk;
    alignas (16) float modSin[numLines] {}, modCos[numLines] {};     // the sines, advanced by rotation
    alignas (16) float stepSin[numLines] {}, stepCos[numLines] {};   // one sample's rotation per line
    alignas (16) int delayWhole[numLines] {};     // each line's delay at splitSize, whole samples
    alignas (16) float delayFraction[numLines] {}; // and the rest, 0..1
    float splitSize = -1.0f;
    int splitSpace = -1;
    float lastMix = -1, wetGain = 0, dryGain = 1;
    bool startAtControls = true; // until the first block after a preparation
};
} // namespace room
