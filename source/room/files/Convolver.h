#pragma once

#include "room/files/convolver/DirectHead.h"
#include "room/files/convolver/LevelScheduler.h"
#include "room/files/convolver/PartitionPlan.h"
#include "room/files/convolver/ResponseHandOver.h"
#include "room/files/convolver/SignalRings.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace room
{
/** Plays a room: zero-latency partitioned convolution with an even cost per block.

    The response is split into a direct-form head and levels of uniform partitions whose sizes
    grow four-fold (convolver/PartitionPlan.h); each level's work on a block is spread over the
    samples during which the next block fills (convolver/LevelScheduler.h), so no block carries a
    whole level's work.

    A room of several channels plays one path per response (convolver/Routes.h); the paths that
    read one input share its transforms, and the paths into one output add up in one spectrum, so
    a true-stereo room costs twice the multiply-adds and head taps of a mono one, and no more
    transforms.

    The input's spectra do not depend on the response, so a new response (a reshaped room) plays
    what is already ringing through itself: each level crossfades from what it plays to the newest
    over its next output block, the head over 64 samples. A newer response can arrive while older
    ones still fade: each level simply fades on from where it stands, so a hand-over never waits on
    a crossfade but the head's. Responses are prepared on a thread of the convolver's own and handed
    over without locks (convolver/ResponseHandOver.h); process() never allocates, locks or waits. */
class Convolver final
{
public:
    /** Sizes everything for responses up to maxResponseSeconds at sampleRate. Allocates; never
        while process() runs. At a new rate the newest response handed over is prepared again for
        it; at the same rate what plays keeps playing, from silence. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Silences the input history and what is ringing; keeps the response. */
    void reset() noexcept;

    /** After samples of silence that process() did not hear (the path slept): silences what
        rings, as reset() does, and moves the partitions' clock on by as many samples, so that
        they fall in the input where they would have fallen had it heard the silence. */
    void skipSilence (int64_t samples) noexcept;

    /** Hands a room over: one channel plays on every output, two play left to left and right to
        right, four are true stereo (left to left, left to right, right to left, right to right).
        It is resampled to the processing rate and normalised as JUCE's convolution does, one gain
        for all channels, in the background; of several rooms handed over before one plays, only
        the newest is prepared. */
    void load (juce::AudioBuffer<float>&& response, double responseSampleRate);

    /** Audio thread: starts playing a newly prepared response, if there is one. It waits only
        while the head still fades to the last one (at most 64 samples), or, live, while more than
        ResponseHandOver::maxLive responses played out wait for the loader to free them. process()
        does this first; call it to know before process() what will play. */
    void takeNewResponse() noexcept;

    /** True once a loaded response plays. */
    bool playsLoadedResponse() const noexcept { return current != nullptr; }

    /** No response waits to play and none fades: what plays now is what will play. */
    bool isSettled() const noexcept;

    /** How long an input sample rings at the most, in samples: the response that plays, and the
        work of the largest partitions ahead of it. */
    int64_t reach() const noexcept;

    /** For offline renders: waits until every response handed over has been prepared, so the next
        process() plays the newest, and frees what has played out, so that nothing waits on the
        loader's timing. */
    void waitUntilLoaded();

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    static constexpr double maxResponseSeconds = PartitionPlan::maxResponseSeconds;

    /** How far ahead of its input the largest partitions' work rings: two of them. */
    static constexpr int64_t workAheadSamples = 2 * (int64_t) PartitionPlan::largestPartition;

private:
    void processSegment (const float* const* input, float* const* output, int length) noexcept;
    bool inUse (const PreparedResponse* response) const noexcept;

    ResponseHandOver handOver;

    // The audio side: sized in prepare().
    PreparedResponse* current = nullptr; // the newest
    DirectHead head;
    LevelScheduler levels;
    SignalRings rings;
    int channels = 0, activeChannels = 0;
    double preparedRate = 0;
    int64_t now = 0; // samples since the last reset
};
} // namespace room
