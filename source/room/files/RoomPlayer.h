#pragma once

#include "room/dsp/Biquad.h"
#include "room/dsp/EqualPowerMix.h"
#include "room/dsp/SendEq.h"
#include "room/dsp/Sleep.h"
#include "room/dsp/TimelineClock.h"
#include "room/dsp/WetShape.h"
#include "room/files/Convolver.h"
#include "room/files/DriftSines.h"
#include "room/tables/Controls.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace room
{
/** The "Room file" path: the send EQ, a pre-delay that drifts slowly with "mod", the room's
    convolution, bass and highs as shelves on the wet signal, and the equal-power mix. Sized in
    prepare(); process() never allocates or locks. */
class RoomPlayer
{
public:
    void prepare (double sampleRate, int maximumBlockSize);

    /** Entering room-file mode: the convolution and every memory start from silence, the controls
        jump to their values, and the wet signal waits, gated, for the room. */
    void enter (const Controls& controls) noexcept;

    /** Plays a block in place; right is null for a mono bus. roomLoaded: a room has been handed
        to the convolver; without one the dry signal passes untouched. The wet signal is shaped
        (width, gain) before the mix. Freeze has nothing to hold here: a recorded room has no tail
        of its own, so the room plays on. */
    void process (float* left, float* right, int numSamples, const Controls& controls, bool roomLoaded,
        const WetShape& shape = {}) noexcept;

    /** Silences the convolution and every memory (what Clear does); the drift's clock counts on. */
    void silence() noexcept;

    /** The host's transport started playing at this timeline sample: the drift's phase is set
        there, at once when nothing rings, else with the drift faded out and in around the jump. */
    void followTimeline (int64_t timelineSample) noexcept;

    /** An offline render starts: where nothing rings, the convolution starts its partitions
        afresh, so that where they fall in the render depends on the render alone, not on how long
        the host played silence before it (the rounding differs with where they fall). */
    void startRender() noexcept;

    /** Nothing rings in the room, and nothing heard is on its way to it. */
    bool isQuiet() const noexcept;

    /** The longest an input sample stays in the path: the drifting pre-delay's line and the
        room's convolution. */
    int64_t reach() const noexcept;

    /** Whether the path may sleep now that its input has been silent for inputQuietSamples: that
        for its reach, its wet signal below the floor for a while, nothing gliding or jumping, and
        the convolver with no room waiting and none fading. */
    bool mayRest (int64_t inputQuietSamples) const noexcept;

    /** Asleep, a block of silent input instead of process(): takes the controls, and when none
        of them sets anything moving plays what process() would with a wet signal of exact zeros
        and returns true; the memories stay as they are and the drift's clock is taken up where
        the render stands when it next plays. False, having done nothing else: process() it. */
    bool rest (float* left, float* right, int numSamples, const Controls& controls, bool roomLoaded) noexcept;

    Convolver convolver;

private:
    void setTargets (const Controls& controls) noexcept;
    bool settled() const noexcept;
    void designShelves (const Controls& controls) noexcept;
    void driftChunk (int channels, int length, const Controls& controls) noexcept;
    void mixChunk (float* const io[2], int start, int channels, int length, const Controls& controls,
        const WetShape& shape) noexcept;

    double processRate = 48000;
    int chunkSize = 64;
    juce::AudioBuffer<float> wetScratch;
    std::array<std::vector<float>, 2> driftLines;
    int driftWrite = 0;
    int64_t driftClock = 0; // samples into the drift's cycle
    int64_t driftPeriod = 96000;
    std::shared_ptr<const DriftSines> driftSines; // of driftPeriod
    ClockJump clockJump;
    Silence quiet;
    QuietRun wetQuiet { sleep::wetFloor };
    int64_t restedSamples = 0; // since the path last played
    SendEq roomPreEq, roomPostEq;
    Biquad lowShelf, highShelf;
    float shelfBassDb = 1000, shelfHighsDb = 1000;
    juce::SmoothedValue<float> roomMix, wetGate, roomPredelay, drift;
    EqualPowerMix roomGains; // of roomMix, recomputed only when it moves
};
} // namespace room
