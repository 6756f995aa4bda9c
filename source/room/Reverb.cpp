#include "room/Reverb.h"

#include "room/files/RoomShape.h"
#include "room/tables/Spec.h"

#include <limits>
#include <utility>

namespace room
{
static_assert (
    parameter (ids::decay).end == Reverb::tailSeconds, "the longest decay rings as long as the longest room");

namespace
{
/** How far decay (in seconds) and size and early (in percent) move before a room is reshaped:
    smaller moves are not heard, and a reshape costs the message thread a resampling. */
constexpr float reshapeAfterDecaySeconds = 0.005f;
constexpr float reshapeAfterPercent = 0.4f;

/** Far beyond any song (a million years at 384 kHz), near enough to zero that nothing counted
    from a host's position can overflow. */
constexpr int64_t farthestPosition = int64_t { 1 } << 62;

/** The crossfade runs both paths on this many samples at a time. */
constexpr int fadeChunk = 512;

template<typename Path> void keepOnTheTimeline (Path& path, int64_t& dueAt, int64_t position, int numSamples) noexcept
{
    // A path that did not play meanwhile (bypassed, or the other path played) takes its clock up
    // where the render stands, so that what it plays does not depend on how long it rested.
    if (dueAt != position)
        path.followTimeline (position);
    dueAt = position + numSamples;
}
} // namespace

bool Reverb::prepare (double sampleRate, int maximumBlockSize, const Controls& controls)
{
    try
    {
        ready = false;
        engine.prepare (sampleRate);
        roomPlayer.prepare (sampleRate, maximumBlockSize);
        fadeScratch.setSize (2, fadeChunk);
        ready = true;
    }
    catch (const std::bad_alloc&)
    {
    }
    fadeSamples = std::max (1, (int) std::lround (pathFadeSeconds * sampleRate));
    fadePosition = 0;
    spacesRunning = true;
    roomRunning = false;
    startAtControls = true;
    transportPlaying = false;
    renderPosition = spacesDueAt = roomDueAt = 0;
    nextReshapeAt = std::numeric_limits<int64_t>::min();
    reshapeGridSamples = std::max<int64_t> (1, std::llround (reshapeIntervalMs * 0.001 * sampleRate));

    wetWidth.reset (sampleRate, glideSeconds::width);
    wetWidth.setCurrentAndTargetValue (controls.widthProportion());
    duckAmount.reset (sampleRate, glideSeconds::duck);
    duckAmount.setCurrentAndTargetValue (controls.duckAmount());
    duck.prepare (sampleRate);
    input.forget();
    asleep = false;
    clearFadeSamples = std::max (1, (int) std::lround (clearFadeSeconds * sampleRate));
    clearLeft = -1;

    // The convolver keeps its room at the same rate and prepares it again at a new one: only a
    // shape that moved meanwhile needs a reshape.
    const juce::ScopedLock lock (roomLock);
    if (installed != nullptr && shapeMoved (controls))
        reshapeRoom (controls);
    return ready;
}

void Reverb::followTransport (std::optional<int64_t> playingAt, bool offline) noexcept
{
    // Where the transport starts playing (and where an offline render starts), the modulation
    // takes its phase from the timeline, so that a render from a position plays what playback
    // through it plays; while it plays, loops and jumps leave the modulation running on.
    // An offline render whose play head jumps while nothing rings starts again there: a host may
    // play a render's first blocks from where it then jumps back (Ardour tells a VST3 "0" for one
    // or two blocks before telling "0" at the export's first sample, fewer or more from run to
    // run), and what the render plays must not depend on them.
    const auto position = std::clamp (playingAt.value_or (0), -farthestPosition, farthestPosition);
    const bool restarts = playingAt && transportPlaying && offline && renderingOffline && position != renderPosition
        && engine.isQuiet() && roomPlayer.isQuiet();
    if (playingAt && (! transportPlaying || (offline && ! renderingOffline) || restarts))
    {
        engine.followTimeline (position);
        roomPlayer.followTimeline (position);
        if (offline)
            roomPlayer.startRender();
        renderPosition = spacesDueAt = roomDueAt = position;
        nextReshapeAt = std::numeric_limits<int64_t>::min();
    }
    transportPlaying = playingAt.has_value();
    renderingOffline = offline;
}

void Reverb::followTempo (std::optional<double> beatsPerMinute) noexcept
{
    tempoBpm = beatsPerMinute && std::isfinite (*beatsPerMinute) && *beatsPerMinute > 0.0 ? *beatsPerMinute : 0.0;
}

Controls Reverb::withTempo (const Controls& controls) const noexcept
{
    auto played = controls;
    if (const auto* note = controls.syncNote(); note != nullptr && tempoBpm > 0.0)
        played.predelay = (float) noteMilliseconds (*note, tempoBpm);
    return played;
}

void Reverb::process (float* left, float* right, int numSamples, const Controls& asked) noexcept
{
    const auto frameStart = std::exchange (renderPosition, renderPosition + numSamples);
    if (! ready || numSamples < 1)
        return;
    const auto controls = withTempo (asked);

    // While the room file plays, the engine keeps the algorithmic space it played last, so that
    // its tail fades out as it was.
    const bool toRoom = playsRoomFile (controls.space);
    if (! toRoom)
        spacesChoice = controls.space;
    auto spaces = controls;
    spaces.space = spacesChoice;

    if (startAtControls)
    {
        startAtControls = false;
        fadePosition = toRoom ? fadeSamples : 0;
        spacesRunning = ! toRoom;
    }
    if (renderingOffline && (toRoom || roomRunning))
        catchUpWithTheRoomShape (frameStart, controls);
    startPaths (toRoom, controls);

    wetWidth.setTargetValue (controls.widthProportion());
    duckAmount.setTargetValue (controls.duckAmount());
    if (clearRequested.exchange (false, std::memory_order_acquire))
        clearLeft = clearFadeSamples;

    // In stretches that end on the sleep's grid on the render's position, so that where the reverb
    // falls asleep, and so what it plays, does not depend on the block size.
    for (int start = 0; start < numSamples;)
    {
        const int64_t at = frameStart + start;
        const int length
            = (int) std::min<int64_t> (numSamples - start, sleepGridSamples - positionInCycle (at, sleepGridSamples));
        playStretch (left + start, right != nullptr ? right + start : nullptr, length, at, toRoom, spaces, controls);
        start += length;
    }
}

void Reverb::playStretch (float* left, float* right, int numSamples, int64_t stretchStart, bool toRoom,
    const Controls& spaces, const Controls& controls) noexcept
{
    // Asleep, the paths rest up to the first louder sample and wake on it, in that sample.
    const bool heard = input.hear (left, right, numSamples);
    if (asleep)
    {
        const int wakeAt = heard ? input.firstAbove (left, right, numSamples) : numSamples;
        if (wakeAt > 0 && restPaths (left, right, wakeAt, toRoom, spaces, controls))
        {
            if (wakeAt == numSamples)
                return;
            left += wakeAt;
            right = right != nullptr ? right + wakeAt : nullptr;
            numSamples -= wakeAt;
            stretchStart += wakeAt;
        }
        asleep = false;
    }
    // It falls asleep on the grid, or at once where Clear has just silenced everything.
    const bool clearing = clearLeft >= 0;
    playAwake (left, right, numSamples, stretchStart, toRoom, spaces, controls);
    if (positionInCycle (stretchStart + numSamples, sleepGridSamples) == 0 || (clearing && clearLeft < 0))
        asleep = sleepAllowed && mayFallAsleep();
}

void Reverb::playAwake (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom,
    const Controls& spaces, const Controls& controls) noexcept
{
    if (! ducking())
        duck.reset(); // a duck switched on starts from silence, in its attack
    if (! shapesWet())
    {
        playPaths (left, right, numSamples, frameStart, toRoom, spaces, controls, {});
        return;
    }

    // Clear's fade ends on a chunk's last sample, so that what rings is silenced right after it.
    for (int start = 0; start < numSamples;)
    {
        const int length = std::min ({ shapeChunk, numSamples - start, clearLeft > 0 ? clearLeft : shapeChunk });
        float* const l = left + start;
        float* const r = right != nullptr ? right + start : nullptr;
        const auto shape = shapeOf (l, r, length);
        playPaths (l, r, length, frameStart + start, toRoom, spaces, controls, shape);
        start += length;
        if (clearLeft == 0)
        {
            engine.silence();
            roomPlayer.silence();
            clearLeft = -1;
            input.forgetIfQuietFor (numSamples - start); // what was heard before is gone
        }
    }
}

bool Reverb::restPaths (
    float* left, float* right, int numSamples, bool toRoom, const Controls& spaces, const Controls& file) noexcept
{
    // Only a path that plays alone rests; each returns false where a control sets it moving.
    if (! shapeSettled())
        return false;
    if (toRoom && roomPlaysAlone())
        return roomPlayer.rest (left, right, numSamples, file, roomLoaded.load());
    if (! toRoom && spacesPlayAlone())
        return engine.rest (left, right, numSamples, spaces);
    return false;
}

bool Reverb::mayFallAsleep() const noexcept
{
    if (! shapeSettled())
        return false;
    if (roomPlaysAlone())
        return roomPlayer.mayRest (input.quietSamples());
    if (spacesPlayAlone())
        return engine.mayRest (input.quietSamples());
    return false;
}

bool Reverb::shapeSettled() const noexcept
{
    // The duck's follower settles first, so that a sleep ends with the gain a wake would find.
    return ! wetWidth.isSmoothing() && ! duckAmount.isSmoothing() && clearLeft < 0
        && (! ducking() || duck.level <= sleep::wetFloor);
}

void Reverb::playPaths (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom,
    const Controls& spaces, const Controls& file, const WetShape& shape) noexcept
{
    if (toRoom && roomPlaysAlone())
        playRoom (left, right, numSamples, frameStart, file, shape);
    else if (! toRoom && spacesPlayAlone())
        playSpaces (left, right, numSamples, frameStart, spaces, shape);
    else
        crossfade (left, right, numSamples, frameStart, toRoom, spaces, file, shape);
}

bool Reverb::widening() const noexcept
{
    return wetWidth.isSmoothing() || wetWidth.getTargetValue() != 1.0f;
}

bool Reverb::ducking() const noexcept
{
    return duckAmount.isSmoothing() || duckAmount.getTargetValue() > 0.0f;
}

bool Reverb::shapesWet() const noexcept
{
    return widening() || ducking() || clearLeft >= 0;
}

WetShape Reverb::shapeOf (const float* left, const float* right, int numSamples) noexcept
{
    const bool widens = widening(), ducks = ducking();
    const bool clears = clearLeft >= 0;
    for (int n = 0; n < numSamples; ++n)
    {
        widthScratch[(size_t) n] = wetWidth.getNextValue();
        float gain = 1.0f;
        if (ducks)
        {
            const float magnitude = std::max (std::abs (left[n]), right != nullptr ? std::abs (right[n]) : 0.0f);
            gain = duck.next (magnitude, duckAmount.getNextValue());
        }
        if (clears)
            gain *= (float) std::max (0, --clearLeft) / (float) clearFadeSamples;
        gainScratch[(size_t) n] = gain;
    }
    return { widens ? widthScratch.data() : nullptr, ducks || clears ? gainScratch.data() : nullptr };
}

void Reverb::startPaths (bool toRoom, const Controls& controls) noexcept
{
    // A path that rested starts from silence: nothing of what it played before belongs to now.
    if (toRoom && ! roomRunning)
    {
        roomPlayer.enter (controls);
        roomRunning = true;
    }
    if (! toRoom && ! spacesRunning)
    {
        engine.reset();
        spacesRunning = true;
    }
}

void Reverb::crossfade (float* left, float* right, int numSamples, int64_t frameStart, bool toRoom,
    const Controls& spaces, const Controls& file, const WetShape& shape) noexcept
{
    // Both paths hear the input; the output moves linearly from one to the other, which keeps the
    // dry share they have in common at its level.
    const int channels = right != nullptr ? 2 : 1;
    for (int start = 0; start < numSamples; start += fadeChunk)
    {
        const int length = std::min (fadeChunk, numSamples - start);
        float* io[2] { left + start, right != nullptr ? right + start : nullptr };
        float* other[2] { fadeScratch.getWritePointer (0), channels == 2 ? fadeScratch.getWritePointer (1) : nullptr };
        for (int ch = 0; ch < channels; ++ch)
            std::copy (io[ch], io[ch] + length, other[ch]);

        playSpaces (other[0], other[1], length, frameStart + start, spaces, shape.from (start));
        playRoom (io[0], io[1], length, frameStart + start, file, shape.from (start));

        for (int i = 0; i < length; ++i)
        {
            fadePosition = toRoom ? std::min (fadePosition + 1, fadeSamples) : std::max (fadePosition - 1, 0);
            const float roomGain = (float) fadePosition / (float) fadeSamples;
            for (int ch = 0; ch < channels; ++ch)
                io[ch][i] = other[ch][i] + roomGain * (io[ch][i] - other[ch][i]);
        }
    }
    spacesRunning = fadePosition < fadeSamples;
    roomRunning = fadePosition > 0;
}

void Reverb::playSpaces (float* left, float* right, int numSamples, int64_t position, const Controls& controls,
    const WetShape& shape) noexcept
{
    keepOnTheTimeline (engine, spacesDueAt, position, numSamples);
    engine.process (left, right, numSamples, controls, shape);
}

void Reverb::playRoom (float* left, float* right, int numSamples, int64_t position, const Controls& controls,
    const WetShape& shape) noexcept
{
    keepOnTheTimeline (roomPlayer, roomDueAt, position, numSamples);
    roomPlayer.process (left, right, numSamples, controls, roomLoaded.load(), shape);
}

//==============================================================================
bool Reverb::shapeMoved (const Controls& c) const noexcept
{
    return std::abs (c.decay - shaped.decay) > reshapeAfterDecaySeconds
        || std::abs (c.size - shaped.size) > reshapeAfterPercent
        || std::abs (c.early - shaped.early) > reshapeAfterPercent;
}

void Reverb::followRoomShape (const Controls& controls, bool offline)
{
    // Offline the render's own blocks reshape the room where its knobs cross over: a reshape from
    // here would land wherever the threads put it.
    if (offline)
        return;
    const juce::ScopedLock lock (roomLock);
    if (installed != nullptr && shapeMoved (controls))
        reshapeRoom (controls);
}

void Reverb::catchUpWithTheRoomShape (int64_t position, const Controls& controls)
{
    // An offline render reshapes the room itself, never the timer, and waits for the convolver,
    // so that when a reshape sounds depends on the render alone: at most once in each step of a
    // fixed grid on the render's position (a reshape at every block would cost more than the
    // render); a move in a step that has had one waits for the next step's first block. A live
    // block never does either.
    if (position >= nextReshapeAt)
    {
        const juce::ScopedLock lock (roomLock);
        if (installed != nullptr && shapeMoved (controls))
        {
            reshapeRoom (controls);
            nextReshapeAt = position - positionInCycle (position, reshapeGridSamples) + reshapeGridSamples;
        }
    }
    roomPlayer.convolver.waitUntilLoaded();
}

std::shared_ptr<const InstalledRoom> Reverb::installedRoom() const
{
    const juce::ScopedLock lock (roomLock);
    return installed;
}

Reverb::ShapeControls Reverb::lastShape() const
{
    const juce::ScopedLock lock (roomLock);
    return shaped;
}

void Reverb::setRoom (Responses responses, double sampleRate, const juce::String& name, const Controls& controls)
{
    const auto count = responses.size();
    const bool layoutKnown = count == 1 || count == 2 || count == 4;
    if (! layoutKnown
        || std::any_of (
            responses.begin(), responses.end(), [&] (const auto& r) { return r.size() != responses.front().size(); }))
        responses.resize (std::min<size_t> (count, 1));

    normaliseRoom (responses);
    auto room = std::make_shared<InstalledRoom>();
    room->envelope = roomEnvelope (responses);
    const bool empty = responses.empty() || responses.front().empty();
    room->responses = std::move (responses);
    room->sampleRate = sampleRate;
    room->name = name;

    const juce::ScopedLock lock (roomLock);
    installed = empty ? nullptr : std::move (room);
    roomLoaded = ! empty;
    shaped.decay = -1.0f;
    reshapeRoom (controls);
}

float Reverb::wholeRoomDecaySeconds (const Responses& responses, double sampleRate, float size) noexcept
{
    return roomDecaySeconds (responses.empty() ? 0 : responses.front().size(), sampleRate, size);
}

void Reverb::writeRoomState (juce::XmlElement& state, const InstalledRoom& room, bool everyChannel)
{
    writeStoredRoom (state, room.responses, room.sampleRate, room.name, everyChannel);
}

std::optional<StoredRoom> Reverb::readRoomState (const juce::XmlElement& state)
{
    return readStoredRoom (state);
}

void Reverb::removeRoomState (juce::XmlElement& state)
{
    for (const auto* key : roomDataKeys)
        state.removeAttribute (key);
}

void Reverb::reshapeRoom (const Controls& controls)
{
    const juce::ScopedLock lock (roomLock);
    if (installed == nullptr)
        return;

    shaped = { controls.decay, controls.size, controls.early };

    // Out of memory for the new shape: the previous one keeps playing.
    try
    {
        roomPlayer.convolver.load (
            room::reshapeRoom (installed->responses, installed->sampleRate, shaped.decay, shaped.size, shaped.early),
            installed->sampleRate);
    }
    catch (const std::bad_alloc&)
    {
    }
}
} // namespace room
