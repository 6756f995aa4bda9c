#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace room
{
struct PartitionPlan;
struct PreparedResponse;
struct SignalRings;

/** The levels of uniform partitions on the audio side, and when each does its work. A level of
    partition size N keeps the spectra of its input blocks, shared by every response and every path
    that reads the input. The job of its newest block (forward transforms, multiply-adds in groups
    of partitions, inverse transforms) is done a few units at a time over the N samples during which
    the next block fills, so no block carries a whole level's work. A job plays the newest response,
    and fades to it over its output block from what the level played before: a newer response
    arriving while older ones still fade makes each level fade on from where it stands. */
class LevelScheduler final
{
public:
    LevelScheduler() noexcept;

    /** A level for each of the plan's, for up to numChannels inputs. Allocates. */
    LevelScheduler (std::shared_ptr<const PartitionPlan> plan, int numChannels);

    ~LevelScheduler();
    LevelScheduler (LevelScheduler&&) noexcept;
    LevelScheduler& operator= (LevelScheduler&&) noexcept;

    /** Forgets every input block and job; the levels play on from playing, with nothing to fade. */
    void reset (const PreparedResponse* playing) noexcept;

    /** Runs every level's units due by time, and starts a level's next job where time ends one of
        its blocks, playing latest. */
    void runUntil (int64_t time, const PreparedResponse* latest, int channels, SignalRings& rings) noexcept;

    /** True where a level plays the response or has work left with it. */
    bool holds (const PreparedResponse* response) const noexcept;

    /** True when every level plays this response and has no fade from another left to work on. */
    bool playsOnly (const PreparedResponse* response) const noexcept;

private:
    struct Level;

    std::shared_ptr<const PartitionPlan> plan; // the levels' transforms
    std::vector<Level> levels;
};
} // namespace room
