/*
 * Samples are pushed one at a time through an interpolator, whose returned values must reach the
 * peak lying between samples and keep a constant level unchanged.
 */
#include "family/TruePeak.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

using family::TruePeak;

TEST (TruePeak, FindsThePeakBetweenSamples)
{
    // A full-scale sine at a quarter of the rate, 45 degrees off: every sample sits at +-0.707.
    const auto quarterRate = test::sine (12000.0, 48000.0, 256, juce::MathConstants<double>::pi / 4.0);
    TruePeak interpolator;
    float largest = 0.0f;
    for (int i = 0; i < quarterRate.getNumSamples(); ++i)
        largest = std::max (largest, interpolator.push (quarterRate.getSample (0, i)));
    EXPECT_NEAR (largest, 1.0f, 0.02f);
}

TEST (TruePeak, AConstantInterpolatesToItselfOnceTheHistoryIsFull)
{
    TruePeak interpolator;
    // These results go unchecked, since the history is not yet filled with 0.5 alone.
    for (int i = 0; i < TruePeak::taps; ++i)
        interpolator.push (0.5f);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (interpolator.push (0.5f), 0.5f, 1e-5f) << "sample " << i;
}
