// The engine is optimised (block-wise early reflections, the sixteen lines side by side, rotating
// phasors for the modulation); the plain per-sample version in reference/ is the oracle it must
// follow: within -80 dB of the signal's peak for every space, rate and bus, whatever the controls do.

#include "room/spaces/Engine.h"
#include "room/spaces/reference/ReferenceEngine.h"
#include "room/tables/Spec.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace
{
struct Scene : test::Row
{
    std::function<void (room::Controls&, int block)> automate; // called before every block
};

std::vector<float> testSignal (int samples, int seed)
{
    // An impulse, a noise burst, a swept tone and then silence for the tail.
    std::vector<float> x ((size_t) samples);
    x[100] = 0.9f;
    const auto burst = test::noiseSamples (4000, seed, 0.25f);
    std::copy (burst.begin(), burst.end(), x.begin() + 2000);
    double phase = 0.0;
    for (int i = 9000; i < 20000 && i < samples; ++i)
    {
        phase += juce::MathConstants<double>::twoPi * (100.0 + 8000.0 * (i - 9000) / 11000.0) / 48000.0;
        x[(size_t) i] = 0.3f * (float) std::sin (phase);
    }
    return x;
}

const Scene scenes[] {
    { "Defaults", [] (room::Controls&, int) {} },
    { "SizeGlides", [] (room::Controls& c, int block) { c.size = block < 40 ? 0.0f : 100.0f; } },
    { "EverythingMoves",
        [] (room::Controls& c, int block)
        {
            c.decay = block < 60 ? 0.4f : 7.5f;
            c.predelay = (float) (block % 50) * 5.0f;
            c.early = block < 30 ? 100.0f : 10.0f;
            c.bass = block < 50 ? -100.0f : 80.0f;
            c.highs = block < 70 ? 0.0f : 100.0f;
            c.mod = block < 20 ? 100.0f : 0.0f;
            c.mix = block < 80 ? 100.0f : 35.0f;
            c.sendEq = (float) ((block / 25) % 5);
            c.sendEqPost = (block / 35) % 2 ? 1.0f : 0.0f;
        } },
    { "SpaceSwitches", [] (room::Controls& c, int block) { c.space = (float) ((block / 30) % room::numSpaces); } },
};
} // namespace

class EngineAgreement : public testing::TestWithParam<std::tuple<int, double, int, Scene>>
{
};

TEST_P (EngineAgreement, FollowsThePlainVersionWithinMinus80Db)
{
    constexpr int blockSize = 128;
    const auto& [space, rate, channels, scene] = GetParam();
    room::Engine fast;
    reference::Engine plain;
    fast.prepare (rate);
    plain.prepare (rate);

    const int samples = (int) (0.75 * rate);
    auto left = testSignal (samples, space + 1);
    auto right = testSignal (samples, space + 11);
    auto plainLeft = left, plainRight = right;

    room::Controls c;
    c.space = (float) space;
    for (int start = 0, block = 0; start < samples; start += blockSize, ++block)
    {
        scene.automate (c, block);
        const int n = std::min (blockSize, samples - start);
        fast.process (left.data() + start, channels == 2 ? right.data() + start : nullptr, n, c);
        plain.process (plainLeft.data() + start, channels == 2 ? plainRight.data() + start : nullptr, n, c);
    }

    EXPECT_LT (test::differenceDb (plainLeft, left), -80.0);
    if (channels == 2)
    {
        EXPECT_LT (test::differenceDb (plainRight, right), -80.0);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRoute, EngineAgreement,
    testing::Combine (testing::Range (0, room::numSpaces), testing::Values (44100.0, 48000.0, 96000.0),
        testing::Values (1, 2), testing::ValuesIn (scenes)),
    [] (const auto& row)
    {
        return std::string (room::spec (std::get<0> (row.param)).name) + "_"
            + std::to_string ((int) std::get<1> (row.param)) + "Hz_"
            + (std::get<2> (row.param) == 2 ? "Stereo" : "Mono") + "_" + std::get<3> (row.param).name;
    });

struct ModRow : test::Row
{
    float mod;
};

class EngineAgreementAtMod : public testing::TestWithParam<ModRow>
{
};

TEST_P (EngineAgreementAtMod, ModulatedLinesFollowTheSinePerSampleWithinMinus100Db)
{
    // White noise through a fully wet Hall at the default Mod: the sines, turned by rotation in
    // the engine and evaluated afresh every sample in the plain version, must move the sixteen
    // delays alike to far below what anyone hears. With Mod 0 the two agree to about -135 dB.
    constexpr double rate = 48000.0;
    room::Engine fast;
    reference::Engine plain;
    fast.prepare (rate);
    plain.prepare (rate);

    // One stream of noise dealt to the channels in turn, the signal these margins were measured on.
    const auto stream = test::noiseSamples ((int) (2 * 3 * rate), 7);
    std::vector<float> left ((size_t) (3 * rate)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = stream[2 * i];
        right[i] = stream[2 * i + 1];
    }
    auto plainLeft = left, plainRight = right;

    room::Controls c;
    c.space = 2.0f;
    c.mix = 100.0f;
    c.mod = GetParam().mod;
    for (size_t start = 0; start < left.size(); start += 256)
    {
        const int n = (int) std::min<size_t> (256, left.size() - start);
        fast.process (left.data() + start, right.data() + start, n, c);
        plain.process (plainLeft.data() + start, plainRight.data() + start, n, c);
    }
    EXPECT_LT (test::differenceDb (plainLeft, left), -100.0);
    EXPECT_LT (test::differenceDb (plainRight, right), -100.0);
}

INSTANTIATE_TEST_SUITE_P (BothDepths, EngineAgreementAtMod,
    testing::Values (ModRow { "Mod30", 30.0f }, ModRow { "Mod100", 100.0f }), test::RowName());
