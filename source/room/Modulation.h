#pragma once

#include <array>
#include <cstddef>

namespace room
{
/** The slow sines that move the tail's sixteen delay lines, one per line, on a shared clock.

    Per sample the sines turn by a rotation (two multiplies each instead of a sine); every
    resyncInterval samples they are set exactly from the clock, so rounding never accumulates. */
class Modulation
{
public:
    static constexpr int numLines = 16;
    static const std::array<float, numLines> rateHz; // each a multiple of 0.01 Hz
    static const std::array<float, numLines> phaseRadians;

    /** Every rate is a multiple of 0.01 Hz, so all sixteen sines repeat every 100 s: the clock
        wraps there and keeps its precision however long the plug-in runs. */
    static constexpr double clockPeriodSeconds = 100.0;

    static void advanceClock (double& clockSeconds, double stepSeconds) noexcept
    {
        clockSeconds += stepSeconds;
        if (clockSeconds >= clockPeriodSeconds)
            clockSeconds -= clockPeriodSeconds;
    }

    /** A line's phase in radians at a time on the clock, and its swing, -1..1. */
    static double phaseAt (int line, double clockSeconds) noexcept;
    static float swingAt (int line, double clockSeconds) noexcept;

    void prepare (double sampleRate);

    /** The clock back to 0 and the sines set there. */
    void reset() noexcept;

    /** The sines set exactly at the clock's time. */
    void resync() noexcept;

    /** On by one sample: the clock, and the sines by rotation. */
    void advance() noexcept
    {
        for (int i = 0; i < numLines; ++i)
        {
            const float s = sine[(std::size_t) i], c = cosine[(std::size_t) i];
            sine[(std::size_t) i] = s * stepCosine[(std::size_t) i] + c * stepSine[(std::size_t) i];
            cosine[(std::size_t) i] = c * stepCosine[(std::size_t) i] - s * stepSine[(std::size_t) i];
        }
        advanceClock (clock, secondsPerSample);
    }

    /** This sample's swing of each line, -1..1. */
    const float* swings() const noexcept { return sine.data(); }

    double clockSeconds() const noexcept { return clock; }

private:
    double clock = 0;
    double secondsPerSample = 0;
    alignas (16) std::array<float, numLines> sine {}, cosine {};
    alignas (16) std::array<float, numLines> stepSine {}, stepCosine {}; // one sample's turn per line
};
} // namespace room
