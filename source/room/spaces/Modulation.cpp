#include "room/spaces/Modulation.h"

#include "room/dsp/TimelineClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace room
{
const std::array<float, Modulation::numLines> Modulation::rateHz { 0.17f, 0.23f, 0.29f, 0.31f, 0.37f, 0.41f, 0.43f,
    0.47f, 0.53f, 0.59f, 0.61f, 0.67f, 0.71f, 0.73f, 0.79f, 0.83f };
const std::array<float, Modulation::numLines> Modulation::phaseRadians { 0.0f, 0.8f, 1.7f, 2.4f, 3.1f, 3.9f, 4.6f, 5.5f,
    0.4f, 1.3f, 2.9f, 4.2f, 5.1f, 0.2f, 2.1f, 3.6f };

double Modulation::phaseAt (int line, double clockSeconds) noexcept
{
    // In double precision: a float clock near 100 s is 8 us coarse, a turn of the phase of 4e-5.
    return (double) rateHz[(size_t) line] * clockSeconds * juce::MathConstants<double>::twoPi
        + (double) phaseRadians[(size_t) line];
}

float Modulation::swingAt (int line, double clockSeconds) noexcept
{
    return (float) std::sin (phaseAt (line, clockSeconds));
}

void Modulation::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    periodSamples = std::max<int64_t> (1, std::llround (clockPeriodSeconds * sampleRate));
    for (int i = 0; i < numLines; ++i)
    {
        const double step = juce::MathConstants<double>::twoPi * rateHz[(size_t) i] / sampleRate;
        stepSine[(size_t) i] = (float) std::sin (step);
        stepCosine[(size_t) i] = (float) std::cos (step);
    }
    reset();
}

void Modulation::reset() noexcept
{
    clock = 0;
    resync();
}

void Modulation::setClock (int64_t timelineSamples) noexcept
{
    // From the last exact setting before the position, turned on as a run through it turns.
    const int64_t target = positionInCycle (timelineSamples, periodSamples);
    clock = target - target % resyncInterval;
    resync();
    while (clock < target)
        advance();
}

void Modulation::resync() noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        // The phase (never negative) is reduced to one turn in double precision; float's sine is
        // exact enough there.
        const double phase = phaseAt (i, clockSeconds());
        const double turn = phase
            - juce::MathConstants<double>::twoPi * (double) (long long) (phase / juce::MathConstants<double>::twoPi);
        sine[(size_t) i] = std::sin ((float) turn);
        cosine[(size_t) i] = std::cos ((float) turn);
    }
}

} // namespace room
