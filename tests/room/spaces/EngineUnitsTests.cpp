// The engine's units, each on its own: the properties the whole reverb relies on and that a
// listening test would only show as "something is off".

#include "room/dsp/Dispatch.h"
#include "room/spaces/Diffusers.h"
#include "room/spaces/Engine.h"
#include "room/spaces/FeedbackNetwork.h"
#include "room/spaces/Modulation.h"
#include "room/spaces/StereoDelay.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace room;

namespace
{
// Sixteen values from -0.5 up to just under 0.5, the same ones whenever the seed is the same.
std::array<float, 16> randomVector (int seed)
{
    juce::Random random (seed);
    std::array<float, 16> v {};
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

float energy (const std::array<float, 16>& v)
{
    return std::inner_product (v.begin(), v.end(), v.begin(), 0.0f);
}
} // namespace

TEST (FeedbackMix, KeepsEnergyAndIsItsOwnInverse)
{
    const auto input = randomVector (3);
    auto mixed = input;
    hadamard16 (mixed.data());
    // The tolerance is relative to the input's energy, so it allows for float rounding at whatever
    // level the seed gives.
    EXPECT_NEAR (energy (mixed), energy (input), 1e-6f * energy (input));

    // Symmetric and orthogonal: twice is the identity.
    hadamard16 (mixed.data());
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (mixed[i], input[i], 1e-6f) << "line " << i;

    // Every line reaches every other in one pass.
    std::array<float, 16> impulse {};
    // A single lit line shows one column of the matrix. Sixteen outputs of 0.25 in size carry 16 *
    // 0.0625 = 1, the energy that went in.
    impulse[5] = 1.0f;
    hadamard16 (impulse.data());
    for (float x : impulse)
        EXPECT_FLOAT_EQ (std::abs (x), 0.25f);
}

// One setting for the decay formula. sizeFactor stretches the delay lines but not their allpasses;
// bass runs from -100 to 100.
struct DecayCase
{
    double sampleRate;
    int space;
    float sizeFactor, decaySeconds, bass;
};

class FeedbackDecay : public ::testing::TestWithParam<DecayCase>
{
};

// No audio runs here: the gains are read back after setDecay and multiplied out, in decibels, over
// the number of passes that fit into the decay time.
TEST_P (FeedbackDecay, EachLineFallsSixtyDecibelsInTheStretchedDecayTime)
{
    const auto c = GetParam();
    FeedbackNetwork network;
    network.prepare (c.sampleRate);
    network.setDecay (c.space, c.sizeFactor, c.decaySeconds, c.bass, 55.0f);

    // Middle band: 1.19 times the control; the lows by 2^(bass/100) longer (0.4^(-bass/100) shorter).
    const double middle = 1.19 * c.decaySeconds;
    // Bass 100 gives 2 times the middle, -100 gives 0.4 times, and 40 gives 2^0.4, about 1.32
    // times.
    const double low = middle * (c.bass >= 0 ? std::pow (2.0, c.bass / 100.0) : std::pow (0.4, -c.bass / 100.0));
    for (int line = 0; line < FeedbackNetwork::numLines; ++line)
    {
        // One trip round the loop crosses the allpass as well as the line. Leaving the allpass out
        // would give too many passes, and the product would miss -60.
        const double loopSeconds
            = (network.allpassLength (line) + network.lineLength (c.space, line) * (double) c.sizeFactor)
            / c.sampleRate;
        const double passes = middle / loopSeconds, lowPasses = low / loopSeconds;
        // For a loop of 0.05 s and a decay of 1.6 s, the middle lasts 1.904 s or 38.08 passes, so
        // each pass has to lose about 1.576 dB.
        EXPECT_NEAR (20.0 * std::log10 (network.lineGain (line)) * passes, -60.0, 0.01) << "line " << line;
        EXPECT_NEAR (20.0 * std::log10 (network.lowGain (line)) * lowPasses, -60.0, 0.05) << "line " << line;
    }
}

// Each row has its own space and rate, which keeps the generated test names distinct. Together
// they cover zero, positive and negative bass.
INSTANTIATE_TEST_SUITE_P (Cases, FeedbackDecay,
    ::testing::Values (DecayCase { 48000, 0, 1.0f, 1.6f, 0.0f }, DecayCase { 44100, 2, 1.9f, 10.0f, 100.0f },
        DecayCase { 96000, 3, 0.55f, 0.2f, -100.0f }, DecayCase { 8000, 1, 1.3f, 3.0f, 40.0f }),
    [] (const auto& row)
    {
        const auto& c = row.param;
        return std::string (spec (c.space).name) + "_" + std::to_string ((int) c.sampleRate) + "Hz";
    });

TEST (FeedbackNetworkMemory, ClearingSilencesARingingTail)
{
    FeedbackNetwork network;
    network.prepare (48000.0);
    network.setDecay (2, 1.0f, 8.0f, 0.0f, 100.0f);
    const float swings[FeedbackNetwork::numLines] {};
    float left = 0, right = 0, loudest = 0;
    juce::Random random (1);
    for (int n = 0; n < 20000; ++n)
    {
        const float in[2] { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
        network.process (in, 2, 1.0f, 0.0f, swings, left, right);
        loudest = std::max (loudest, std::abs (left));
    }
    // Without this check a network that never made a sound would pass the silent half below.
    ASSERT_GT (loudest, 0.01f);

    network.clear();
    const float silence[2] {};
    // The run is far longer than any line of this space (the longest is 4993 samples at 48 kHz),
    // so a value left in a line would come round and show.
    for (int n = 0; n < 20000; ++n)
    {
        network.process (silence, 2, 1.0f, 0.0f, swings, left, right);
        ASSERT_EQ (left, 0.0f) << "sample " << n;
        ASSERT_EQ (right, 0.0f) << "sample " << n;
    }
}

TEST (DiffuserChain, PassesAllEnergyAndClearsToSilence)
{
    Diffusers diffusers;
    diffusers.prepare (48000.0);

    // An allpass chain colours in time, not in level: an impulse's whole response carries its
    // energy, on each side, whatever the other side does.
    double total[2] {};
    // Four seconds leave the chain time to ring out, so that the totals hold practically the whole
    // response.
    for (int n = 0; n < 48000 * 4; ++n)
    {
        // The sides get different levels and opposite signs, with energies 1 and 0.25. Leakage
        // from one into the other would upset the totals.
        float x[2] { n == 0 ? 1.0f : 0.0f, n == 0 ? -0.5f : 0.0f };
        diffusers.process (&x[0], &x[1], 1, Diffusers::maxStages, 0.66f);
        total[0] += (double) x[0] * x[0];
        total[1] += (double) x[1] * x[1];
    }
    EXPECT_NEAR (total[0], 1.0, 1e-4);
    EXPECT_NEAR (total[1], 0.25, 1e-4);

    float impulse[2] { 1.0f, 1.0f };
    diffusers.process (&impulse[0], &impulse[1], 1, 4, 0.6f);
    diffusers.clear();
    // The first four stages hold at most 251 + 419 + 587 + 859 = 2116 samples on a side, so 4000
    // steps read every slot they use.
    for (int n = 0; n < 4000; ++n)
    {
        float x[2] {};
        diffusers.process (&x[0], &x[1], 1, 4, 0.6f);
        ASSERT_EQ (x[0], 0.0f);
        ASSERT_EQ (x[1], 0.0f);
    }
}

TEST (StereoDelayLine, ReadsWholeAndFractionalDelaysBehindTheNewestSample)
{
    StereoDelay delay;
    delay.prepare (100);
    for (int n = 0; n < 250; ++n) // past a wrap
    {
        // The right side is the negated left, so a read from the wrong channel shows at once. The
        // order is write, read, advance: delay 0 means the sample just written.
        delay.write ((float) n, -(float) n);
        // The longest delay is 98 samples, and before n = 98 it would reach back past the first
        // write.
        if (n >= 98)
        {
            EXPECT_EQ (delay.read (0, 0.0f), (float) n);
            EXPECT_EQ (delay.read (1, 7.0f), -(float) (n - 7));
            // On a ramp, linear interpolation is exact: at n = 100 the read falls halfway between
            // 98 and 97 and gives 97.5.
            EXPECT_FLOAT_EQ (delay.read (0, 2.5f), (float) n - 2.5f);
            EXPECT_EQ (delay.read (0, delay.maxDelay()), (float) (n - 98));
        }
        delay.advance();
    }
}

TEST (ModulationBank, RotationStaysOnTheExactSinesBetweenResyncs)
{
    Modulation modulation;
    modulation.prepare (48000.0);
    // Checking each sample over 200 intervals includes the last one before every resync, where the
    // rotation has had the longest time to drift.
    for (int n = 0; n < 200 * Modulation::resyncInterval; ++n)
    {
        for (int line = 0; line < Modulation::numLines; ++line)
            ASSERT_NEAR (modulation.swings()[line], Modulation::swingAt (line, modulation.clockSeconds()), 1e-6f)
                << "line " << line << ", sample " << n;
        modulation.advance();
    }
}

class EngineBuilds : public ::testing::TestWithParam<int>
{
};

TEST_P (EngineBuilds, TheWideBuildPlaysWhatTheBaselinePlays)
{
    if (! wideVectors())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: only the baseline runs here";

    // The two builds differ only in rounding (fused multiply-adds, wider sums).
    const auto render = [] (bool wide)
    {
        // The flag is set before the engine exists, so that construction, preparation and
        // processing all see the same choice.
        wideVectors() = wide;
        Engine engine;
        engine.prepare (48000.0);
        Controls c;
        c.space = (float) GetParam();
        c.mix = 100;
        c.mod = 100;
        // The fixed seed gives both renders the same noise. Its second half is silence, so the
        // decaying tail is compared too.
        juce::Random random (9);
        std::vector<float> left (48000), right (48000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = i < 24000 ? random.nextFloat() - 0.5f : 0.0f;
            right[i] = i < 24000 ? random.nextFloat() - 0.5f : 0.0f;
        }
        for (size_t start = 0; start < left.size(); start += 480)
            engine.process (left.data() + start, right.data() + start, 480, c);
        // Later tests in the same process get the wide build back. The skip above guarantees that
        // the flag was true on entry.
        wideVectors() = true;
        return left;
    };
    const auto baseline = render (false), wide = render (true);
    float peak = 0, worst = 0;
    for (size_t i = 0; i < baseline.size(); ++i)
    {
        peak = std::max (peak, std::abs (baseline[i]));
        worst = std::max (worst, std::abs (baseline[i] - wide[i]));
    }
    // A near-silent render would make the ratio below meaningless, or divide by zero.
    ASSERT_GT (peak, 0.05f);
    // -110 dB is about 3.2 millionths of the peak, for the single worst sample. Identical renders
    // give the logarithm of zero, minus infinity, which also passes.
    EXPECT_LT (20.0f * std::log10 (worst / peak), -110.0f);
}

INSTANTIATE_TEST_SUITE_P (Spaces, EngineBuilds, ::testing::Range (0, numSpaces),
    [] (const auto& row) { return std::string (spec (row.param).name); });
