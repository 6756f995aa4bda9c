#include "family/Loudness.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>

using family::LoudnessWeigher;

namespace
{
// ITU-R BS.1770-4, tables 1 and 2 (48 kHz).
constexpr double publishedShelf[] { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
    0.73248077421585 };
constexpr double publishedHighPass[] { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

double magnitudeDb (const double* c, double hz, double rate)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    return 20.0 * std::log10 (std::abs ((c[0] + c[1] * z + c[2] * z * z) / (1.0 + c[3] * z + c[4] * z * z)));
}

LoudnessWeigher preparedAt48k()
{
    LoudnessWeigher weigher;
    auto silence = test::silence (2, 16);
    weigher.power (silence, 48000.0);
    return weigher;
}
} // namespace

TEST (Weigher, HighPassIsThePublishedOneAt48k)
{
    // Given there unnormalised, 1 -2 1, so b is compared as ratios.
    const auto weigher = preparedAt48k();
    EXPECT_NEAR (weigher.highPass.a1, publishedHighPass[3], 1e-6);
    EXPECT_NEAR (weigher.highPass.a2, publishedHighPass[4], 1e-6);
    EXPECT_NEAR (weigher.highPass.b1 / weigher.highPass.b0, -2.0, 1e-12);
    EXPECT_NEAR (weigher.highPass.b2 / weigher.highPass.b0, 1.0, 1e-12);
}

namespace
{
struct ShelfPoint
{
    double hz, toleranceDb;
};

void PrintTo (const ShelfPoint& point, std::ostream* out)
{
    *out << point.hz << " Hz within " << point.toleranceDb << " dB";
}

class WeigherShelf : public testing::TestWithParam<ShelfPoint>
{
};
} // namespace

TEST_P (WeigherShelf, FollowsThePublishedOneAt48k)
{
    // The shelf is the cookbook design at the published corner, Q and gain: it agrees below 300 Hz and
    // above 5 kHz, and bulges up to 0.45 dB lower around 1.3 kHz. Gain match compares two powers
    // through the same weighting, so that shape difference cancels.
    const auto weigher = preparedAt48k();
    const auto& f = weigher.shelf;
    const double designed[] { f.b0, f.b1, f.b2, f.a1, f.a2 };
    const auto [hz, toleranceDb] = GetParam();
    EXPECT_NEAR (magnitudeDb (designed, hz, 48000.0), magnitudeDb (publishedShelf, hz, 48000.0), toleranceDb);
}

INSTANTIATE_TEST_SUITE_P (Frequencies, WeigherShelf,
    testing::Values (ShelfPoint { 20, 0.01 }, ShelfPoint { 100, 0.01 }, ShelfPoint { 300, 0.01 },
        ShelfPoint { 1000, 0.3 }, ShelfPoint { 1300, 0.46 }, ShelfPoint { 3000, 0.2 }, ShelfPoint { 5000, 0.02 },
        ShelfPoint { 15000, 0.01 }),
    [] (const auto& row) { return std::to_string ((int) row.param.hz) + "Hz"; });

namespace
{
/** A full-scale sine's power through the weighting, in dB, once the filters have settled. */
double weightedPowerDb (LoudnessWeigher& weigher, double hz)
{
    weigher.power (test::sine (hz, 48000.0, 48000), 48000.0); // settle the filters
    return 10.0 * std::log10 (weigher.power (test::sine (hz, 48000.0, 48000, 0.3), 48000.0));
}

class WeigherPower : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (WeigherPower, OfASineFollowsTheWeighting)
{
    // A full-scale sine has power 1/2 before weighting.
    const double hz = GetParam();
    LoudnessWeigher weigher;
    const double measuredDb = weightedPowerDb (weigher, hz);

    const auto& s1 = weigher.shelf;
    const auto& s2 = weigher.highPass;
    const double shelf[] { s1.b0, s1.b1, s1.b2, s1.a1, s1.a2 };
    const double highPass[] { s2.b0, s2.b1, s2.b2, s2.a1, s2.a2 };
    const double expectedDb
        = 10.0 * std::log10 (0.5) + magnitudeDb (shelf, hz, 48000.0) + magnitudeDb (highPass, hz, 48000.0);
    EXPECT_NEAR (measuredDb, expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Frequencies, WeigherPower, testing::Values (100.0, 997.0, 10000.0),
    [] (const auto& row) { return std::to_string ((int) row.param) + "Hz"; });

TEST (Weigher, ReadsAFullScaleSineAt997HzAsTheStandardDoes)
{
    // The standard reads -3.01 LKFS (-0.691 + 10 log10 power); the shelf's bulge keeps ours within 0.3 dB of it.
    LoudnessWeigher weigher;
    EXPECT_NEAR (-0.691 + weightedPowerDb (weigher, 997.0), -3.01, 0.3);
}

TEST (Weigher, RemakesItsFiltersOnlyWhenTheRateChanges)
{
    LoudnessWeigher weigher;
    const auto block = test::noise (2, 64, 5);
    weigher.power (block, 48000.0);
    const double designedAt48k = weigher.shelf.b0;

    weigher.shelf.b0 = 123.0; // a marker the next call at the same rate must leave alone
    weigher.power (block, 48000.0);
    EXPECT_EQ (weigher.shelf.b0, 123.0);

    weigher.power (block, 44100.0);
    EXPECT_NE (weigher.shelf.b0, 123.0);
    EXPECT_NE (weigher.shelf.b0, designedAt48k);
}
