#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace room
{
/** Where a timeline position falls in a cycle of period samples, 0..period - 1: positions before
    0 (a host's pre-roll) count on from the cycle before. */
constexpr int64_t positionInCycle (int64_t position, int64_t period) noexcept
{
    return (position % period + period) % period;
}

/** How long a path has been silent, in samples: whether anything still rings in it. */
class Silence
{
public:
    /** -100 dBFS: a step in what rings below it is far below anything heard. */
    static constexpr float threshold = 1.0e-5f;

    /** After a reset everything is silent. */
    void reset() noexcept { samples = INT64_MAX / 2; }

    /** A stretch of length samples whose loudest input or output sample was peak. */
    void add (float peak, int length) noexcept { samples = peak > threshold ? 0 : samples + length; }

    /** True when the path has been silent for at least window samples: the longest any input can
        take to reach its output, so nothing is on its way either. */
    bool quietFor (int64_t window) const noexcept { return samples >= window; }

private:
    int64_t samples = INT64_MAX / 2;
};

/** Moves a modulation clock to a host's timeline while something rings. Setting the clock at once
    would step every modulated delay, a click; instead the modulation's depth fades out, the clock
    is set while the delays rest at their centres, and the depth fades back in. */
class ClockJump
{
public:
    static constexpr double fadeSeconds = 0.05;

    void prepare (double sampleRate) noexcept
    {
        fadeSamples = std::max (1, (int) std::lround (fadeSeconds * sampleRate));
        cancel();
    }

    void cancel() noexcept { phase = Phase::idle; }

    bool isIdle() const noexcept { return phase == Phase::idle; }

    /** The transport started at this timeline sample, the first of the next block. True when the
        clock is to be set there at once, because nothing rings (quiet); else the fade starts. */
    bool follow (int64_t timelineSample, bool quiet) noexcept
    {
        if (quiet)
        {
            cancel();
            return true;
        }
        start (timelineSample);
        return false;
    }

    /** One sample on: the depth's gain for this sample. When due comes back true, the clock is to
        be set to setTo for this sample. */
    float next (bool& due, int64_t& setTo) noexcept
    {
        due = false;
        switch (phase)
        {
        case Phase::idle:
            return 1.0f;
        case Phase::fadingOut:
            ++target;
            if (++elapsed < fadeSamples)
                return 1.0f - (float) elapsed / (float) fadeSamples;
            due = true;
            setTo = target - 1;
            phase = Phase::fadingIn;
            elapsed = 0;
            return 0.0f;
        case Phase::fadingIn:
            if (++elapsed >= fadeSamples)
                phase = Phase::idle;
            return (float) elapsed / (float) fadeSamples;
        }
        return 1.0f;
    }

private:
    enum class Phase
    {
        idle,
        fadingOut,
        fadingIn
    };

    void start (int64_t timelineSample) noexcept
    {
        target = timelineSample;
        // Fading out from wherever a fade stands, so that the depth never steps.
        elapsed = phase == Phase::idle ? 0 : (phase == Phase::fadingIn ? fadeSamples - elapsed : elapsed);
        phase = Phase::fadingOut;
    }

    Phase phase = Phase::idle;
    int fadeSamples = 1;
    int elapsed = 0;
    int64_t target = 0; // the timeline sample of the next sample
};
} // namespace room
