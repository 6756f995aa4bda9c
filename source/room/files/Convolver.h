#pragma once

#include "room/files/Fft.h"
#include "room/files/RoomFile.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace room
{
/** Plays a room: zero-latency partitioned convolution with an even cost per block.

    The response is split into a direct-form head and levels of uniform partitions whose sizes
    grow four-fold (64, 256, 1024, 4096 samples). A level of partition size N starts 2N samples
    into the response, so the transforms and multiply-adds for a block of N inputs can be spread
    over the N samples during which the next block fills: no block carries a whole level's work.

    A room of several channels plays one path per response (Route); the paths that read one input
    share its transforms, and the paths into one output add up in one spectrum, so a true-stereo
    room costs twice the multiply-adds and head taps of a mono one, and no more transforms.

    The input's spectra do not depend on the response, so a new response (a reshaped room) plays
    what is already ringing through itself: each level crossfades from what it plays to the newest
    over its next output block, the head over 64 samples. A newer response can arrive while older
    ones still fade: each level simply fades on from where it stands, so a hand-over never waits on
    a crossfade but the head's. Responses are prepared on a thread of the convolver's own and handed
    over without locks; process() never allocates, locks or waits. */
class Convolver
{
public:
    Convolver();
    ~Convolver();

    /** Sizes everything for responses up to maxResponseSeconds at sampleRate. Allocates; never
        while process() runs. At a new rate the newest response handed over is prepared again for
        it; at the same rate what plays keeps playing, from silence. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Silences the input history and what is ringing; keeps the response. */
    void reset() noexcept;

    /** Hands a room over: one channel plays on every output, two play left to left and right to
        right, four are true stereo (left to left, left to right, right to left, right to right).
        It is resampled to the processing rate and normalised as JUCE's convolution does, one gain
        for all channels, in the background; of several rooms handed over before one plays, only
        the newest is prepared. */
    void load (juce::AudioBuffer<float>&& response, double responseSampleRate);

    /** Audio thread: starts playing a newly prepared response, if there is one. It waits only
        while the head still fades to the last one (at most 64 samples), or, live, while more than
        maxLive responses played out wait for the loader to free them. process() does this first;
        call it to know before process() what will play. */
    void takeNewResponse() noexcept;

    /** True once a loaded response plays. */
    bool playsLoadedResponse() const noexcept { return current != nullptr; }

    /** For offline renders: waits until every response handed over has been prepared, so the next
        process() plays the newest, and frees what has played out, so that nothing waits on the
        loader's timing. */
    void waitUntilLoaded();

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    /** The longest room, and 50 ms to spare for the rounding of its resampling. */
    static constexpr double maxResponseSeconds = roomMaximumSeconds + 0.05;
    static constexpr int headTaps = 128; // direct form: the first level starts at twice its size
    static constexpr int firstLevelOrder = 6; // 64-sample partitions
    static constexpr int numLevels = 4; // 64, 256, 1024, 4096

    /** Responses the audio side holds at once: the newest, what each level still fades from or
        plays, and what has played out until the loader frees it (at most ten are in use). */
    static constexpr int maxLive = 16;

    struct Layout;
    struct Response;

    /** One path of a room: which of its responses carries which input to which output. */
    struct Route
    {
        int response, input, output;
    };
    using Routes = std::array<Route, 4>;

    /** The paths of a room of roomChannels responses on a bus of busChannels, output by output;
        gives their count. */
    static int routesOf (int roomChannels, int busChannels, Routes& routes) noexcept;

private:
    struct Level;
    struct Request
    {
        juce::AudioBuffer<float> samples;
        double sampleRate;
    };

    void loaderLoop();
    void processSegment (const float* const* input, float* const* output, int length) noexcept;
    void runLevel (Level& level, int64_t now) noexcept;
    void runUnit (Level& level, int unit) noexcept;
    bool inUse (const Response* response) const noexcept;
    void retireUnused() noexcept;
    void collectRetired() noexcept;
    void freeResponses();

    // Shared with the loader thread, under requestMutex.
    std::mutex requestMutex;
    std::condition_variable requestReady, loaderIdle;
    std::optional<Request> request, lastRequest;
    std::shared_ptr<const Layout> layout;
    bool loaderBusy = false, quitting = false;
    std::thread loader;

    // Handed between the threads without locks.
    std::atomic<Response*> pending { nullptr }; // prepared, not yet playing
    std::array<std::atomic<Response*>, maxLive> retired {}; // played out, to be freed

    // The audio side: sized in prepare().
    Response* current = nullptr; // the newest
    std::array<Response*, maxLive> live {}; // every response the audio side holds, the newest included
    Response* headFrom = nullptr; // what the head fades out
    std::vector<Level> levels;
    int channels = 0, activeChannels = 0;
    double preparedRate = 0;
    int historyMask = 0, outputMask = 0;
    std::vector<AlignedFloats> history, ringing; // per channel: the input, and what is still to play
    std::vector<float> headInput; // per channel: headTaps - 1 samples of the past and one segment
    float headFade = 1; // 0..1: the head's crossfade from headFrom to current
    int64_t now = 0; // samples since the last reset
};
} // namespace room
