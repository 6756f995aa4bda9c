// The filters and mixes both paths share, each on its own.

#include "room/dsp/Biquad.h"
#include "room/dsp/EqualPowerMix.h"
#include "room/dsp/SendEq.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace room;

TEST (EqualPower, DryAndWetPowersSumToOneAcrossTheTravel)
{
    for (int step = 0; step <= 100; ++step)
    {
        const auto g = equalPowerGains ((float) step / 100.0f);
        EXPECT_NEAR (g.wet * g.wet + g.dry * g.dry, 1.0f, 1e-6f) << step << " %";
    }
    EXPECT_EQ (equalPowerGains (0.0f).wet, 0.0f);
    EXPECT_EQ (equalPowerGains (0.0f).dry, 1.0f);
}

namespace
{
/** A design's own coefficients evaluated in long double: what the filter would play with no
    rounding of its own. */
struct ExactBiquad
{
    long double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;

    explicit ExactBiquad (const Biquad& f)
        : b0 (f.b0)
        , b1 (f.b1)
        , b2 (f.b2)
        , a1 (f.a1)
        , a2 (f.a2)
    {
    }

    long double process (long double x)
    {
        const long double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

class FilterPrecision : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (FilterPrecision, EveryStageAndShelfStaysWithinMinus110DbOfItsExactSelf)
{
    // The corners sit far below Nyquist at high rates, where the poles crowd 1 and a filter's own
    // rounding is amplified most: the send EQ's 150 Hz low cut and the room path's 200 Hz shelf.
    const double rate = GetParam();
    const auto sendEq = makeSendEq (rate);
    const Biquad filters[] { sendEq[0], sendEq[1], sendEq[2], makeLowShelf (200.0, 9.0, rate),
        makeHighShelf (3500.0, -18.0, rate) };
    const auto noise = test::noiseSamples ((int) rate, 11);

    for (size_t k = 0; k < std::size (filters); ++k)
    {
        Biquad filter = filters[k];
        ExactBiquad exact (filters[k]);
        std::vector<float> played (noise.size()), expected (noise.size());
        for (size_t i = 0; i < noise.size(); ++i)
        {
            played[i] = filter.process (noise[i], 0);
            expected[i] = (float) exact.process (noise[i]);
        }
        EXPECT_LT (test::differenceDb (expected, played), -110.0) << "filter " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRate, FilterPrecision,
    testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0),
    [] (const auto& row) { return std::to_string ((int) row.param) + "Hz"; });
