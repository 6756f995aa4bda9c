#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace room
{
/** The slow sines that move the tail's sixteen delay lines, one per line, on a shared clock.

    The clock counts whole samples, so a time on it is exact however long the plug-in runs and
    can be set from a host's timeline. Per sample the sines turn by a rotation (two multiplies each
    instead of a sine); whenever the clock stands on a multiple of resyncInterval they are set
    exactly from it, so rounding never accumulates and the sines at a time on the clock do not
    depend on where the clock started. */
class Modulation
{
public:
    static constexpr int numLines = 16;
    static const std::array<float, numLines> rateHz; // each a multiple of 0.01 Hz
    static const std::array<float, numLines> phaseRadians;

    /** Every rate is a multiple of 0.01 Hz, so all sixteen sines repeat every 100 s: the clock
        wraps there. */
    static constexpr double clockPeriodSeconds = 100.0;
    static constexpr int resyncInterval = 32;

    /** A line's phase in radians at a time on the clock, and its swing, -1..1. */
    static double phaseAt (int line, double clockSeconds) noexcept;
    static float swingAt (int line, double clockSeconds) noexcept;

    void prepare (double sampleRate);

    /** The clock back to 0 and the sines set there. */
    void reset() noexcept;

    /** The clock set to a position in samples on a host's timeline (negative in a pre-roll): the
        sines stand exactly where they stand there in a run that passed through it. */
    void setClock (int64_t timelineSamples) noexcept;

    /** On by one sample: the clock, and the sines by rotation. */
    void advance() noexcept
    {
        for (int i = 0; i < numLines; ++i)
        {
            const float s = sine[(std::size_t) i], c = cosine[(std::size_t) i];
            sine[(std::size_t) i] = s * stepCosine[(std::size_t) i] + c * stepSine[(std::size_t) i];
            cosine[(std::size_t) i] = c * stepCosine[(std::size_t) i] - s * stepSine[(std::size_t) i];
        }
        if (++clock >= periodSamples)
            clock = 0;
        if (clock % resyncInterval == 0)
            resync();
    }

    /** This sample's swing of each line, -1..1. */
    const float* swings() const noexcept { return sine.data(); }

    int64_t clockSamples() const noexcept { return clock; }
    double clockSeconds() const noexcept { return (double) clock / sampleRate; }

private:
    /** The sines set exactly at the clock's time. */
    void resync() noexcept;

    double sampleRate = 48000;
    int64_t periodSamples = 4'800'000;
    int64_t clock = 0;
    alignas (16) std::array<float, numLines> sine {}, cosine {};
    alignas (16) std::array<float, numLines> stepSine {}, stepCosine {}; // one sample's turn per line
};
} // namespace room
