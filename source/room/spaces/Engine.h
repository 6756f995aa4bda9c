#pragma once

#include "room/dsp/EqualPowerMix.h"
#include "room/dsp/SendEq.h"
#include "room/dsp/Sleep.h"
#include "room/dsp/TimelineClock.h"
#include "room/dsp/WetShape.h"
#include "room/spaces/Diffusers.h"
#include "room/spaces/EarlyReflections.h"
#include "room/spaces/FeedbackNetwork.h"
#include "room/spaces/FreezeFade.h"
#include "room/spaces/Modulation.h"
#include "room/spaces/SpaceFade.h"
#include "room/spaces/StereoDelay.h"
#include "room/tables/Controls.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace room
{
/** The algorithmic reverb's signal path: send EQ, pre-delay, early reflections, the tail (an extra
    delay, the diffusers and the feedback network), a wet low cut, the crossfade between spaces and
    the equal-power mix.

    All memory is allocated in prepare(); process() never allocates or locks. It works in chunks
    of up to maxChunk samples, in passes over the chunk: only the feedback network runs sample by
    sample; what feeds it (the send EQ, the delays, the diffusers) and what feeds nothing back
    (the early reflections, summed a tap at a time) each run over the whole chunk. */
class Engine
{
public:
    static constexpr int maxChunk = EarlyReflections::maxChunk;

    /** Sizes every buffer and table for a sample rate and silences the reverb. Allocates. The
        first block after it starts in the asked space with every control at its value. */
    void prepare (double sampleRate);

    /** Silences every memory and filter and restarts the modulation clock; keeps lengths,
        coefficients and the controls' values. */
    void reset() noexcept;

    /** Silences every memory and filter (what Clear does); the clocks keep counting. */
    void silence() noexcept;

    /** Plays one block in place. right is null for a mono bus: left then feeds both inputs. The
        wet signal is shaped (width, gain) before the mix. Freeze holds the tail: its input, the
        early reflections and the modulation fade out, its lines read whole samples and their
        gains and damping go flat, so it neither grows nor decays. */
    void process (
        float* left, float* right, int numSamples, const Controls& controls, const WetShape& shape = {}) noexcept;

    /** The host's transport started playing: the next block's first sample is this sample of its
        timeline. The modulation's clock is set there, at once when nothing rings, else by fading
        the modulation out and in around the jump. */
    void followTimeline (int64_t timelineSample) noexcept;

    /** Nothing rings, and nothing heard is on its way through a delay. */
    bool isQuiet() const noexcept;

    /** The longest an input sample stays in the engine before it can only have died away: the
        longest pre-delay, the latest reflection, the tail's delay, the diffusers and one turn
        through the lines. */
    int64_t reach() const noexcept;

    /** Whether the engine may sleep now that its input has been silent for inputQuietSamples:
        that for its reach, its wet signal below the floor for a turn through the lines, and
        nothing gliding, fading, frozen or jumping. */
    bool mayRest (int64_t inputQuietSamples) const noexcept;

    /** Asleep, a block of silent input instead of process(): takes the controls, and when none
        of them sets anything moving plays the dry share of the mix alone (a wet signal of exact
        zeros) and returns true; the memories stay as they are and the clocks are taken up where
        the render stands when it next plays. False, having done nothing else: process() it. */
    bool rest (float* left, float* right, int numSamples, const Controls& controls) noexcept;

    const Modulation& modulationClock() const noexcept { return modulation; }
    int playingSpace() const noexcept { return activeSpace; }
    float spaceFadeGain() const noexcept { return spaceFade.gain(); }
    const FeedbackNetwork& feedbackNetwork() const noexcept { return network; }
    const EarlyReflections& earlyReflections() const noexcept { return early; }
    const Diffusers& diffusers() const noexcept { return diffusion; }
    int predelayLength() const noexcept { return predelay.length(); }
    int tailDelayLength() const noexcept { return tailDelay.length(); }

private:
    /** The smoothed control values, one linear ramp each. */
    struct Smoothed
    {
        juce::SmoothedValue<float> size, decay, bass, highs, early, mod, mix, predelay;

        bool anyGliding() const noexcept
        {
            return size.isSmoothing() || decay.isSmoothing() || bass.isSmoothing() || highs.isSmoothing()
                || early.isSmoothing() || mod.isSmoothing() || mix.isSmoothing() || predelay.isSmoothing();
        }
    };

    /** Per-sample values of one chunk, handed from pass to pass. */
    struct Chunk
    {
        alignas (16) float dry[2][maxChunk];
        alignas (16) float send[2][maxChunk]; // through the send EQ where it comes first
        alignas (16) float delayed[2][maxChunk]; // through the pre-delay
        alignas (16) float tailIn[2][maxChunk]; // through the tail's delay, then the diffusers
        alignas (16) float tail[2][maxChunk];
        alignas (16) float early[2][maxChunk];
        alignas (16) float sizeFactor[maxChunk];
        float depthSamples[maxChunk]; // the modulation's full swing
        SendEq::Weights eqWeights[maxChunk];
        alignas (32) float swings[maxChunk][Modulation::numLines];
        float earlyGain[maxChunk];
        float fade[maxChunk];
        float frozen[maxChunk]; // how far the tail is frozen
        float mix[maxChunk];
        float predelaySamples[maxChunk], tailDelaySamples[maxChunk];

        // The control-rate updates and the modulation clock's setting, where they fell in the
        // chunk: the network pass plays them at the same samples.
        struct DecayUpdate
        {
            int at;
            float decaySeconds, bass, highs;
        };
        DecayUpdate decayUpdates[maxChunk];
        int numDecayUpdates = 0;
        int clockSetAt = -1;
        int64_t clockSetTo = 0;
    };

    void setTargets (const Controls& controls) noexcept;
    bool settled() const noexcept;
    void jumpToTargets() noexcept;
    void switchSpace() noexcept;
    int chunkLength (int wanted) const noexcept;
    void processChunk (float* left, float* right, int length, const WetShape& shape) noexcept;
    void sendPass (const float* left, const float* right, int length) noexcept;
    void inputPass (int length) noexcept;
    template<bool gliding> void inputPassWith (int length) noexcept;
    /** The pre-delay, the early reflections' input and the tail's delay, at the delays the input
        pass set: sample by sample where they glide, in runs where they hold still. */
    template<bool gliding> void delayPass (int length) noexcept;
    void modulationPass (int length) noexcept;
    void networkPass (int length) noexcept;
    void mixPass (float* left, float* right, int length, const WetShape& shape) noexcept;

    double sampleRate = 0;
    int activeSpace = 0;
    const Spec* playing = &spec (0); // activeSpace's record
    int requestedSpace = 0;
    SpaceFade spaceFade;
    FreezeFade freeze;
    bool frozen = false; // as the controls ask
    int sampleCounter = 0; // samples since the last control-rate update
    bool startAtControls = true; // until the first block after a preparation
    Smoothed smoothed;

    SendEq preEq, postEq;
    SendEqFades eqFades;
    bool eqPost = false;
    StereoDelay predelay;
    EarlyReflections early;
    StereoDelay tailDelay;
    Diffusers diffusion;
    Modulation modulation;
    ClockJump clockJump;
    Silence quiet;
    QuietRun wetQuiet { sleep::wetFloor };
    FeedbackNetwork network;
    float lowCutCoef = 0;
    float lowCutState[2] {};
    EqualPowerMix mix;
    Chunk chunk;
};
} // namespace room
