#include "room/spaces/Engine.h"
#include "room/tables/Spec.h"
#include "support/Measure.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <tuple>

using room::Diffusers;
using room::Engine;
using room::FeedbackNetwork;
using room::Modulation;

namespace
{
std::vector<int> lineLengths (const Engine& e, int space)
{
    std::vector<int> lengths;
    for (int line = 0; line < FeedbackNetwork::numLines; ++line)
        lengths.push_back (e.feedbackNetwork().lineLength (space, line));
    return lengths;
}

/** Runs a signal through an engine in blocks; right is left's twin for stereo. */
struct Render
{
    std::vector<float> left, right;
};

Render run (
    Engine& engine, std::vector<float> left, std::vector<float> right, const room::Controls& c, int blockSize = 256)
{
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, left.size() - start);
        engine.process (left.data() + start, right.empty() ? nullptr : right.data() + start, n, c);
    }
    return { std::move (left), std::move (right) };
}

/** The wet impulse response of a space, after every control has glided to its value. */
Render impulseResponse (room::Controls c, double seconds, double sampleRate = 48000.0)
{
    Engine engine;
    engine.prepare (sampleRate);
    const auto n = (size_t) (seconds * sampleRate);
    run (engine, std::vector<float> ((size_t) sampleRate * 2), std::vector<float> ((size_t) sampleRate * 2), c);
    engine.reset(); // silence whatever the glide left behind, keep the smoothed values
    std::vector<float> impulse (n);
    impulse[0] = 1.0f;
    return run (engine, impulse, impulse, c);
}

std::string spaceName (int space)
{
    return room::spec (space).name;
}

room::Controls wetOnly()
{
    room::Controls c;
    c.mix = 100;
    c.predelay = 0;
    return c;
}
} // namespace

TEST (EnginePreparation, LineLengthsAreThePrimesOfTheDesign)
{
    Engine engine;
    engine.prepare (48000.0);
    EXPECT_EQ (lineLengths (engine, 0),
        (std::vector<int> {
            673, 727, 797, 853, 929, 1009, 1087, 1171, 1277, 1373, 1487, 1609, 1741, 1889, 2053, 2213 }));
    const auto& network = engine.feedbackNetwork();
    EXPECT_EQ (network.lineLength (3, 0), 409);
    EXPECT_EQ (network.lineLength (3, 15), 1489);
    EXPECT_EQ (network.lineLength (2, 0), 1733);
    EXPECT_EQ (network.lineLength (2, 15), 4993);

    std::vector<int> allpasses, diffusers[2];
    for (int line = 0; line < FeedbackNetwork::numLines; ++line)
        allpasses.push_back (network.allpassLength (line));
    for (int channel = 0; channel < 2; ++channel)
        for (int stage = 0; stage < Diffusers::maxStages; ++stage)
            diffusers[channel].push_back (engine.diffusers().length (channel, stage));
    EXPECT_EQ (allpasses,
        (std::vector<int> { 139, 167, 193, 223, 251, 271, 307, 331, 353, 379, 409, 431, 457, 487, 509, 541 }));
    EXPECT_EQ (diffusers[0], (std::vector<int> { 227, 379, 547, 809, 1109, 1439 }));
    EXPECT_EQ (diffusers[1], (std::vector<int> { 251, 419, 587, 859, 1187, 1531 }));

    EXPECT_EQ (network.ringLength(), 9783);
    EXPECT_EQ (engine.earlyReflections().reach(), 11864);
    EXPECT_EQ (engine.predelayLength(), 48008); // a second, for a note value's pre-delay at a slow tempo
    EXPECT_EQ (engine.tailDelayLength(), 2888);
    EXPECT_EQ (engine.diffusers().memoryLength(), 1533);

    engine.prepare (44100.0);
    EXPECT_EQ (network.lineLength (0, 0), 617); // 14 ms is 617.4 samples, and 617 is prime
}

class EngineDecay : public testing::TestWithParam<std::tuple<int, float>>
{
};

TEST_P (EngineDecay, FollowsTheDecayControl)
{
    // Broadband T30 at the default highs: the 1.19 factor on the line gains makes up for the high
    // damping, within 15 %. With the highs open the middle band decays in 1.19 T, within 8 %, as
    // the line gains are set. (Below about a second the diffusers and line allpasses add their own
    // length; a 0.5 s plate measures 0.66 s.)
    const auto [space, decay] = GetParam();
    auto c = wetOnly();
    c.space = (float) space;
    c.decay = decay;
    c.early = 0;
    const double seconds = 1.3 * decay + 0.3;

    const auto ir = impulseResponse (c, seconds);
    EXPECT_NEAR (measure::reverbTimeSeconds (ir.left, 48000.0) / decay, 1.0, 0.15);
    EXPECT_NEAR (measure::reverbTimeSeconds (ir.right, 48000.0) / decay, 1.0, 0.15);

    c.highs = 100;
    const auto open = impulseResponse (c, seconds);
    const double middle = measure::reverbTimeSeconds (measure::band (open.left, 500, 2000, 48000.0), 48000.0);
    EXPECT_NEAR (middle / (1.19 * decay), 1.0, 0.08);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, EngineDecay,
    testing::Combine (testing::Range (0, room::numSpaces), testing::Values (1.6f, 4.0f)),
    [] (const auto& row)
    {
        const auto seconds = juce::String (std::get<1> (row.param)).replaceCharacter ('.', 'p');
        return spaceName (std::get<0> (row.param)) + "_" + test::testName (seconds) + "s";
    });

struct BassRow : test::Row
{
    float bass;
    double lowest, highest; // the low band's decay over the middle's
};

const BassRow bassRows[] { { "BassMinus100", -100.0f, 0.4, 0.6 }, { "Bass0", 0.0f, 0.9, 1.2 },
    { "BassPlus100", 100.0f, 1.6, 2.0 } };

class EngineBass : public testing::TestWithParam<std::tuple<int, BassRow>>
{
};

TEST_P (EngineBass, LengthensOrShortensTheLowEnd)
{
    // The lows are split off by a 500 Hz one-pole inside each line, a gentle split: the 80-200 Hz
    // band reaches about 1.75 times the middle's decay at +100 (2 by design) and 0.53 at -100 (0.4).
    const auto& [space, row] = GetParam();
    auto c = wetOnly();
    c.space = (float) space;
    c.early = 0;
    c.highs = 100;
    c.bass = row.bass;
    const auto ir = impulseResponse (c, 4.5);
    const double low = measure::reverbTimeSeconds (measure::band (ir.left, 80, 200, 48000.0), 48000.0);
    const double middle = measure::reverbTimeSeconds (measure::band (ir.left, 1000, 2000, 48000.0), 48000.0);
    EXPECT_GE (low / middle, row.lowest);
    EXPECT_LE (low / middle, row.highest);
}

INSTANTIATE_TEST_SUITE_P (EverySpace, EngineBass,
    testing::Combine (testing::Range (0, room::numSpaces), testing::ValuesIn (bassRows)),
    [] (const auto& row) { return spaceName (std::get<0> (row.param)) + "_" + std::get<1> (row.param).name; });

struct MixRow : test::Row
{
    float mix;
    float dryShare;
};

class EngineMix : public testing::TestWithParam<MixRow>
{
};

TEST_P (EngineMix, IsAnEqualPowerBlend)
{
    // With no pre-delay the wet signal is still silent on the impulse's own sample: what comes out
    // there is the dry share alone.
    auto c = wetOnly();
    c.mix = GetParam().mix;
    const auto ir = impulseResponse (c, 0.5);
    EXPECT_FLOAT_EQ (ir.left[0], GetParam().dryShare);
    EXPECT_FLOAT_EQ (ir.right[0], GetParam().dryShare);
}

INSTANTIATE_TEST_SUITE_P (DryShare, EngineMix,
    testing::Values (MixRow { "Mix0", 0, 1.0f }, MixRow { "Mix50", 50, 0.70710677f }, MixRow { "Mix100", 100, 0.0f }),
    test::RowName());

TEST (EngineSound, MixZeroReturnsTheInputExactlyWhileTheReverbRunsOn)
{
    const auto noise = test::noiseSamples (48000, 11);
    auto c = wetOnly();
    c.mix = 0;
    Engine engine;
    engine.prepare (48000.0);
    run (engine, std::vector<float> (4800), std::vector<float> (4800), c); // the 30 ms mix glide
    const auto out = run (engine, noise, noise, c);
    EXPECT_EQ (out.left, noise);
    EXPECT_EQ (out.right, noise);
}

TEST (EngineSound, SpaceSwitchFadesOutClearsAndFadesIn)
{
    Engine engine;
    engine.prepare (48000.0);
    auto c = wetOnly();
    c.space = 2; // hall
    c.decay = 6;

    const auto noise = test::noiseSamples (24000, 4);
    run (engine, noise, noise, c);
    run (engine, noise, noise, c);
    ASSERT_EQ (engine.playingSpace(), 2);

    // Switch to the plate with silence coming in: the hall fades out over 20 ms (960 samples)...
    c.space = 3;
    auto out = run (engine, std::vector<float> (4800), std::vector<float> (4800), c, 480);
    EXPECT_EQ (engine.playingSpace(), 3);
    float before = 0, late = 0;
    for (int i = 0; i < 480; ++i)
        before = std::max (before, std::abs (out.left[(size_t) i]));
    for (size_t i = 3000; i < out.left.size(); ++i)
        late = std::max (late, std::abs (out.left[i]));
    EXPECT_GT (before, 0.01f);
    EXPECT_NE (out.left[958], 0.0f);
    EXPECT_EQ (out.left[959], 0.0f) << "cut on the 960th sample, 20 ms after the switch";

    // ...and the plate starts from empty memories: nothing of the six-second hall survives once
    // the wet low cut (which belongs to no space) has let go of its last few milliseconds.
    EXPECT_LT (late, 1e-6f);
    EXPECT_FLOAT_EQ (engine.spaceFadeGain(), 1.0f);
}

struct SendEqPosition : test::Row
{
    float position;
};

class EngineSendEq : public testing::TestWithParam<SendEqPosition>
{
};

TEST_P (EngineSendEq, ShapesTheWetSpectrum)
{
    const auto bandsDb = [] (float sendEq, float position)
    {
        auto c = wetOnly();
        c.sendEq = sendEq;
        c.sendEqPost = position;
        c.decay = 1.0f;
        Engine engine;
        engine.prepare (48000.0);
        const auto noise = test::noiseSamples (96000, 8);
        const auto out = run (engine, noise, noise, c).left;
        return std::array<double, 3> { test::energyDb (measure::band (out, 40, 100, 48000.0)),
            test::energyDb (measure::band (out, 700, 900, 48000.0)),
            test::energyDb (measure::band (out, 10000, 16000, 48000.0)) };
    };

    const float position = GetParam().position;
    const auto off = bandsDb (0, position);
    const auto lowCut = bandsDb (1, position);
    const auto highCut = bandsDb (2, position);
    const auto both = bandsDb (3, position);
    const auto dip = bandsDb (4, position);

    EXPECT_LT (lowCut[0] - off[0], -6.0); // the 150 Hz high-pass
    EXPECT_NEAR (lowCut[2] - off[2], 0.0, 1.0);
    EXPECT_LT (highCut[2] - off[2], -10.0); // the 5.5 kHz low-pass
    EXPECT_NEAR (highCut[0] - off[0], 0.0, 1.0);
    EXPECT_LT (both[0] - off[0], -6.0);
    EXPECT_LT (both[2] - off[2], -10.0);
    EXPECT_NEAR (dip[1] - both[1], -5.0, 1.5); // the 800 Hz dip of 6 dB, averaged over its band
}

INSTANTIATE_TEST_SUITE_P (BothPositions, EngineSendEq,
    testing::Values (SendEqPosition { "Pre", 0.0f }, SendEqPosition { "Post", 1.0f }), test::RowName());

TEST (EngineSound, MonoPlaysTheLeftOfAStereoPairFedTheSameSignal)
{
    const auto noise = test::noiseSamples (20000, 2);

    Engine stereo, mono;
    stereo.prepare (44100.0);
    mono.prepare (44100.0);
    room::Controls c;
    c.space = 1;
    EXPECT_EQ (run (mono, noise, {}, c).left, run (stereo, noise, noise, c).left);
}

TEST (EngineSound, PreparingAgainSilencesTheTailAndStartsOver)
{
    const auto noise = test::noiseSamples (20000, 6);

    Engine engine;
    room::Controls c;
    c.space = 2;
    c.size = 80;
    engine.prepare (48000.0);
    const auto first = run (engine, noise, noise, c);
    run (engine, noise, noise, c); // ringing now
    engine.prepare (48000.0);
    const auto second = run (engine, noise, noise, c);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (EngineModulation, TheClockWrapsEveryHundredSecondsWithoutAJumpInAnySine)
{
    // A second across the wrap, sample by sample: the clock stays within 100 s, and every sine
    // carries on as if the clock had not wrapped.
    constexpr double rate = 48000.0;
    Modulation modulation;
    modulation.prepare (rate);
    modulation.setClock ((juce::int64) (99.5 * rate));
    for (int i = 0; i < (int) rate; ++i)
    {
        modulation.advance();
        ASSERT_LT (modulation.clockSeconds(), Modulation::clockPeriodSeconds);
    }
    EXPECT_EQ (modulation.clockSamples(), (juce::int64) (0.5 * rate));
    for (int line = 0; line < Modulation::numLines; ++line)
    {
        const double unwrapped = std::sin (Modulation::phaseAt (line, 100.5));
        EXPECT_NEAR (modulation.swings()[line], unwrapped, 2e-5) << "line " << line;
    }
}

TEST (EngineModulation, SetToAPositionItStandsWhereARunThroughItStands)
{
    // To the bit, so that a render from a point of a song is the same as playback through it:
    // also a whole number of cycles later (past 2^31 samples) and from a pre-roll before 0.
    constexpr double rate = 44100.0;
    constexpr juce::int64 period = 4'410'000, at = 123'457;
    Modulation running;
    running.prepare (rate);
    for (juce::int64 i = 0; i < at; ++i)
        running.advance();

    for (const juce::int64 position : { at, at + 487 * period, at - 3 * period })
    {
        Modulation set;
        set.prepare (rate);
        set.setClock (position);
        EXPECT_EQ (set.clockSamples(), at);
        for (int line = 0; line < Modulation::numLines; ++line)
            EXPECT_EQ (set.swings()[line], running.swings()[line]) << "line " << line << " from " << position;
    }
}
