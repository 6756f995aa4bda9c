#pragma once

#include <algorithm>
#include <cmath>

namespace room
{
/** The crossfade of a switch between spaces: the old space fades out in a straight line over
    seconds, is cut, and the new one fades in as long from empty memories; a switch back before
    the cut fades the old one in again from where it stands. The fade counts whole samples, so the
    cut falls exactly that long after the switch at every rate (steps of 1 / length added up in
    single precision land a sample late at 48 kHz). */
struct SpaceFade
{
    static constexpr double seconds = 0.02;

    void prepare (double sampleRate) noexcept
    {
        lengthSamples = (float) (seconds * sampleRate);
        perSample = 1.0f / lengthSamples;
        restart();
    }

    /** Full gain: the space plays. */
    void restart() noexcept { position = lengthSamples; }

    /** One sample on, fading out while switching and back in otherwise; true at the cut, where
        the new space takes over. */
    bool advance (bool switching) noexcept
    {
        position = switching ? std::max (0.0f, position - 1.0f) : std::min (lengthSamples, position + 1.0f);
        return switching && position == 0.0f;
    }

    /** How many samples from now the cut falls while switching: the sample that advance() finds it on. */
    int samplesToCut() const noexcept { return (int) std::ceil (position) - 1; }

    float gain() const noexcept { return position * perSample; }

    /** At full gain, and no switch under way. */
    bool steady() const noexcept { return position == lengthSamples; }

    float lengthSamples = 1, perSample = 1;
    float position = 1; // samples of fade: 0 at the cut, lengthSamples at full gain
};
} // namespace room
