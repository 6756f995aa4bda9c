// The transform in pieces against the whole transform, both ways, at a small and a large size.

#include "room/files/convolver/QuarteredFft.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

using room::QuarteredFft;
using room::RealFft;

namespace
{
// The parameter is the base-2 logarithm of the transform's length.
class QuarteredFftOfOrder : public testing::TestWithParam<int>
{
};

/** The largest difference, as a share of the largest magnitude of the reference. */
float relativeError (const float* a, const float* reference, int count)
{
    // Dividing by the peak, not bin by bin, keeps bins near zero from blowing up the error; the
    // reference must not be all zeros.
    float peak = 0, worst = 0;
    for (int i = 0; i < count; ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs (a[i] - reference[i]));
    }
    return worst / peak;
}
} // namespace

TEST_P (QuarteredFftOfOrder, GivesTheWholeTransformsSpectrumAndSamples)
{
    // Order 4 gives 16 samples and 9 bins, from 0 Hz up to and including half the sample rate.
    const int order = GetParam(), m = 1 << order, bins = m / 2 + 1;
    const RealFft whole (order);
    const QuarteredFft pieces (whole);
    QuarteredFft::Work work (pieces);

    juce::Random random (5);
    auto input = room::allocateAligned ((size_t) m);
    for (int i = 0; i < m; ++i)
        input[(size_t) i] = random.nextFloat() - 0.5f;

    auto spectrum = room::allocateAligned ((size_t) whole.spectrumFloats());
    whole.forward (input.get(), spectrum.get());
    // The whole transform interleaves real and imaginary parts, while the pieces use two separate
    // arrays, so its spectrum is unpacked before comparing.
    std::vector<float> wholeRe (bins), wholeIm (bins), re (bins), im (bins);
    for (int k = 0; k < bins; ++k)
    {
        wholeRe[(size_t) k] = spectrum[(size_t) (2 * k)];
        wholeIm[(size_t) k] = spectrum[(size_t) (2 * k + 1)];
    }
    // Each quarter leaves its result in work, so all of them must run before join.
    for (int r = 0; r < QuarteredFft::quarters; ++r)
        pieces.forwardQuarter (r, input.get(), work);
    pieces.join (work, re.data(), im.data());
    EXPECT_LT (relativeError (re.data(), wholeRe.data(), bins), 1.0e-5f);
    EXPECT_LT (relativeError (im.data(), wholeIm.data(), bins), 1.0e-5f);

    // Back again from the whole's spectrum, both ways, with the same gain.
    auto wholeOut = room::allocateAligned ((size_t) m), out = room::allocateAligned ((size_t) m);
    whole.inverse (spectrum.get(), wholeOut.get());
    // The order is mirrored on the way back: split fills work first, then each quarter writes its
    // share of out.
    pieces.split (wholeRe.data(), wholeIm.data(), work);
    for (int r = 0; r < QuarteredFft::quarters; ++r)
        pieces.inverseQuarter (r, work, out.get());
    // Neither inverse is normalised, so equal gains let one scale factor serve both; dividing by
    // it restores the input.
    EXPECT_EQ (pieces.inverseGain(), whole.inverseGain());
    EXPECT_LT (relativeError (out.get(), wholeOut.get(), m), 1.0e-5f);
    EXPECT_NEAR (wholeOut[7] / whole.inverseGain(), input[7], 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Orders, QuarteredFftOfOrder, testing::Values (4, 9, 15));
