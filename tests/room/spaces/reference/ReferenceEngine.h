#pragma once

#include "room/dsp/Biquad.h"
#include "room/spaces/Engine.h"
#include "room/tables/EarlyTaps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace reference
{
using room::Controls;
using SendEq = room::SendEqStages;
using room::Tap;

/** The algorithmic reverb written plainly, one sample and one tap at a time, in single precision:
    the oracle the optimised engine is held to. */
struct Engine
{
    static constexpr int numLines = 16;
    static constexpr int maxDiffusers = 6;
    static const std::array<float, numLines> modRate; // Hz, multiples of 0.01 Hz
    static const std::array<float, numLines> modPhase; // radians

    /** Sizes every buffer and table for a sample rate and silences the reverb. Allocates. */
    void prepare (double newSampleRate);

    /** Zeroes every memory, position and filter state; keeps lengths, coefficients and taps. */
    void reset() noexcept;

    /** Plays one block in place. right is null for a mono bus: left then feeds both inputs. */
    void process (float* left, float* right, int numSamples, const Controls& controls) noexcept;

    /** The smoothed control values, one linear ramp each. */
    struct Smoothed
    {
        juce::SmoothedValue<float> size, decay, bass, highs, early, mod, mix, predelay;
    };

    double sampleRate = 0;
    double modClock = 0; // seconds, wrapped at modClockPeriod
    int activeSpace = 0;
    int requestedSpace = 0;
    int sampleCounter = 0; // samples since the last control-rate update, 0..31
    int lineBufferLength = 0;
    int earlyBufferLength = 0;
    int maxDiffuserLength = 0;
    int predelayLength = 0;
    int tailDelayLength = 0;
    int lineWrite = 0, earlyWrite = 0, predelayWrite = 0, tailDelayWrite = 0;
    SendEq preEq, postEq;
    bool eqPost = false;
    bool firstBlock = true;
    juce::SmoothedValue<float> lowCutAmount, highCutAmount, dipAmount;
    /** The switch between spaces as it is specified: the old space fades out in a straight line
        over 20 ms, is cut, and the new one fades in over 20 ms from empty memories; a change back
        before the cut fades the old one in again from where it stands. Counted in whole samples. */
    struct SpaceFade
    {
        static constexpr double seconds = 0.02;
        double lengthSamples = 1;
        double position = 1; // samples of fade: the gain is position / lengthSamples

        void prepare (double rate) noexcept { lengthSamples = seconds * rate; }
        void restart() noexcept { position = lengthSamples; }

        /** One sample on; true at the cut, where the new space takes over. */
        bool advance (bool switching) noexcept
        {
            position = switching ? std::max (0.0, position - 1.0) : std::min (lengthSamples, position + 1.0);
            return switching && position == 0.0;
        }

        float gain() const noexcept { return (float) (position / lengthSamples); }
    };
    SpaceFade spaceFade;
    float tailNorm = 0;
    float highCoef = 0;
    float bassCoef = 0;
    float earlyCoef1 = 0, earlyCoef2 = 0;
    float dcCoef = 0;
    std::array<std::vector<Tap>, room::numSpaces> taps;
    int lineLength[room::numSpaces][numLines] {};
    int diffuserLength[room::numSpaces][2][maxDiffusers] {};
    std::array<std::vector<float>, numLines> lines;
    std::array<std::vector<float>, numLines> lineAllpass;
    std::vector<float> earlyBuffers[2][3];
    std::vector<float> predelayBuffers[2];
    std::vector<float> tailDelay[2];
    std::vector<float> diffuserL[maxDiffusers], diffuserR[maxDiffusers];
    int lineAllpassLength[numLines] {};
    int lineAllpassPos[numLines] {};
    int diffuserPosL[maxDiffusers] {}, diffuserPosR[maxDiffusers] {};
    float earlyState[2][3] {};
    float dcState[2] {};
    float bassState[numLines] {};
    float highState[numLines] {};
    float lineGain[numLines] {};
    float bassBoost[numLines] {};
    Smoothed smoothed;

    /** All sixteen modulation sines repeat every 100 s (every rate is a multiple of 0.01 Hz), so
        the clock wraps there and keeps its precision however long the plug-in runs. */
    static constexpr double modClockPeriod = 100.0;

    static void advanceModClock (double& clockSeconds, double stepSeconds) noexcept
    {
        clockSeconds += stepSeconds;
        if (clockSeconds >= modClockPeriod)
            clockSeconds -= modClockPeriod;
    }

    /** The delay swing of a line, -1..1, at a time on the modulation clock. */
    static double modulation (int line, double clockSeconds) noexcept;

private:
    void switchSpace() noexcept;
    /** Zeroes what belongs to a space: the lines and their allpasses, the reflections, the tail's
        delay and the diffusers. */
    void zeroSpaceMemories() noexcept;
    void updateControlRate (float sizeFactor, float decaySeconds, float bass, float highs) noexcept;
    void tailStep (float pL, float pR, float s, float mod, float& tL, float& tR) noexcept;
    void earlyStep (float pL, float pR, float s, float& eL, float& eR) noexcept;
};
} // namespace reference
