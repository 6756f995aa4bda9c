#pragma once

#include "room/dsp/DuckFollower.h"
#include "room/dsp/Sleep.h"
#include "room/dsp/WetShape.h"
#include "room/files/RoomFile.h"
#include "room/files/RoomPlayer.h"
#include "room/files/RoomShape.h"
#include "room/files/RoomText.h"
#include "room/spaces/Engine.h"
#include "room/tables/Controls.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace room
{
/** A room installed in the reverb, as the editor and the project see it. Replaced whole, never
    changed, so a reader holds one consistent room whatever thread installs the next. */
struct InstalledRoom
{
    Responses responses; // one, two or four channels, peak 1 over all
    std::vector<float> envelope; // what the room view draws
    double sampleRate = 48000;
    juce::String name;

    size_t length() const noexcept
    {
        jassert (! responses.empty()); // only a room with samples is installed
        return responses.front().size();
    }
    int numChannels() const noexcept { return (int) responses.size(); }
    double seconds() const { return sampleRate > 0.0 ? (double) length() / sampleRate : 0.0; }
};

/** The reverb as its frame sees it: the algorithmic spaces and the room-file path, the choice
    between them with a crossfade when "space" moves from one to the other, the installed room and
    when it is reshaped, and how both paths follow the host's timeline.

    prepare() and the room's calls run on the message thread (or the host's preparation thread);
    followTransport(), process() and skip() on the audio thread, where nothing allocates or locks
    except while a render runs offline (it then reshapes the room itself and waits for it). */
class Reverb
{
public:
    /** Both paths sized for a rate and the host's announced block size; false when memory ran out,
        and the reverb then stays out of the signal until a later preparation succeeds. A room
        whose knobs moved meanwhile is reshaped. */
    bool prepare (double sampleRate, int maximumBlockSize, const Controls& controls);

    /** Once per host block, before its frames: where the block starts on the host's timeline while
        the transport plays (nothing when it is stopped or unknown), and whether it renders offline. */
    void followTransport (std::optional<int64_t> playingAt, bool offline) noexcept;

    /** Once per host block: the host's tempo, when it tells one. A note value of "Pre-delay Sync"
        is timed by it; without one the pre-delay is the knob's. */
    void followTempo (std::optional<double> beatsPerMinute) noexcept;

    /** Plays a frame in place; right is null for a mono bus. Both paths' wet signal is shaped
        alike before the mix: its width, the duck, and Clear's fade. */
    void process (float* left, float* right, int numSamples, const Controls& controls) noexcept;

    /** Whether the wet path may sleep (the default): once the input has been silent long enough
        and everything the playing path holds has died away below sleep::wetFloor, it stops
        computing and plays exact zeros, until the first input sample above sleep::silenceLevel,
        which it answers in that sample. False (for tests) keeps it computing through silence. */
    void allowSleep (bool allowed) noexcept
    {
        sleepAllowed = allowed;
        asleep = asleep && allowed;
    }

    /** True while the wet path sleeps. */
    bool isAsleep() const noexcept { return asleep; }

    /** Any thread: silences everything that rings, with a short fade, from the next frame on. */
    void clear() noexcept { clearRequested.store (true, std::memory_order_release); }

    /** A frame the reverb did not hear (the bypass held it): the render's position moves on. */
    void skip (int numSamples) noexcept { renderPosition += numSamples; }

    /** Installs a room of one, two or four responses of one length (normalised, drawn, and
        reshaped with the controls' knobs); other counts, or responses of unequal lengths, install
        the first response alone. An empty room removes the room. */
    void setRoom (Responses responses, double sampleRate, const juce::String& name, const Controls& controls);

    /** The room now installed, or null. */
    std::shared_ptr<const InstalledRoom> installedRoom() const;

    /** The decay at which a room plays whole at a size: its length stretched by the size factor,
        within the decay's range. A room loaded from a file starts at it. */
    static float wholeRoomDecaySeconds (const Responses& responses, double sampleRate, float size) noexcept;

    /** How a project carries a room: on its state's root, every channel or (everyChannel false)
        folded to one as versions of one channel read it. */
    static void writeRoomState (juce::XmlElement& state, const InstalledRoom& room, bool everyChannel);

    /** The room a state's root carries, for setRoom(); nothing when it carries none that decodes. */
    static std::optional<StoredRoom> readRoomState (const juce::XmlElement& state);

    /** Takes the room's attributes off a state's root. */
    static void removeRoomState (juce::XmlElement& state);

    /** How long the reverb may ring after its input stops, as the host is told: the longest
        decay, and the longest room. */
    static constexpr double tailSeconds = roomMaximumSeconds;

    /** Reshapes the installed room with the controls' decay, size and early, and hands it to the
        convolution. */
    void reshapeRoom (const Controls& controls);

    /** How often a live instance calls followRoomShape(); offline renders reshape as often in the
        render's own time. */
    static constexpr int reshapeIntervalMs = 100;

    /** Every reshapeIntervalMs: reshapes the room once decay, size or early have moved far enough
        since the last reshape, in every space, so that the room is ready whenever it is chosen.
        Offline the render's own blocks do it instead. */
    void followRoomShape (const Controls& controls, bool offline);

    /** The decay, size and early the room was last reshaped with (-1 before the first). */
    struct ShapeControls
    {
        float decay = -1, size = -1, early = -1;
    };
    ShapeControls lastShape() const;

    /** How long a switch between the algorithmic spaces and the room file takes. */
    static constexpr double pathFadeSeconds = 0.1;

    /** How long Clear fades what rings before it silences it. */
    static constexpr double clearFadeSeconds = 0.005;

private:
    bool shapeMoved (const Controls& controls) const noexcept; // under roomLock
    void catchUpWithTheRoomShape (int64_t position, const Controls& controls);
    void startPaths (bool toRoom, const Controls& controls) noexcept;
    void crossfade (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom, const Controls& spaces,
        const Controls& file, const WetShape& shape) noexcept;
    Controls withTempo (const Controls& controls) const noexcept;
    void playPaths (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom, const Controls& spaces,
        const Controls& file, const WetShape& shape) noexcept;
    void playStretch (float* left, float* right, int numSamples, int64_t stretchStart, bool toRoom,
        const Controls& spaces, const Controls& file) noexcept;
    void playAwake (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom, const Controls& spaces,
        const Controls& file) noexcept;
    bool restPaths (
        float* left, float* right, int numSamples, bool toRoom, const Controls& spaces, const Controls& file) noexcept;
    bool mayFallAsleep() const noexcept;
    bool roomPlaysAlone() const noexcept { return fadePosition == fadeSamples && ! spacesRunning; }
    bool spacesPlayAlone() const noexcept { return fadePosition == 0 && ! roomRunning; }
    bool shapeSettled() const noexcept;
    bool widening() const noexcept;
    bool ducking() const noexcept;
    bool shapesWet() const noexcept;
    WetShape shapeOf (const float* left, const float* right, int numSamples) noexcept;
    void playSpaces (float* left, float* right, int numSamples, int64_t position, const Controls& controls,
        const WetShape& shape) noexcept;
    void playRoom (float* left, float* right, int numSamples, int64_t position, const Controls& controls,
        const WetShape& shape) noexcept;

    Engine engine;
    RoomPlayer roomPlayer;
    bool ready = false;
    std::atomic<bool> clearRequested { false };
    QuietRun input { sleep::silenceLevel };
    bool sleepAllowed = true, asleep = false;
    static constexpr int64_t sleepGridSamples = 1024; // the reverb falls asleep only on this grid

    // The room: installed on the message thread or whichever thread the host restores projects
    // on, never read by the audio thread, which only learns from roomLoaded whether there is one.
    mutable juce::CriticalSection roomLock;
    std::shared_ptr<const InstalledRoom> installed;
    std::atomic<bool> roomLoaded { false };
    ShapeControls shaped;

    // The switch between the paths: fadePosition counts from 0 (the spaces play) to fadeSamples
    // (the room file plays); a path that is not running rests and starts from silence.
    int fadeSamples = 4800;
    int fadePosition = 0;
    bool spacesRunning = true, roomRunning = false;
    bool startAtControls = true; // the first block after a preparation plays its path at once
    float spacesChoice = 0; // the algorithmic space the engine plays while the room file is chosen
    juce::AudioBuffer<float> fadeScratch;

    // What shapes the wet signal, a chunk at a time while anything does.
    static constexpr int shapeChunk = 512;
    juce::SmoothedValue<float> wetWidth, duckAmount;
    DuckFollower duck;
    int clearFadeSamples = 240;
    int clearLeft = -1; // samples of Clear's fade still to play; -1 when not clearing
    double tempoBpm = 0; // 0 when the host tells none
    std::array<float, shapeChunk> widthScratch {}, gainScratch {};

    // Where the render stands, in samples, bypassed or not: from the timeline where the transport
    // started, else from the preparation. Offline, the room is reshaped at most once per grid
    // step of it.
    bool transportPlaying = false, renderingOffline = false; // as the last block found them
    int64_t renderPosition = 0;
    int64_t spacesDueAt = 0, roomDueAt = 0; // where each path's clock would stand had it played on
    int64_t nextReshapeAt = 0;
    int64_t reshapeGridSamples = 4800;
};
} // namespace room
