/*
 * Feeds the room shaping functions small synthetic responses whose results can be worked out by
 * hand. Much of the input is constant, so an output sample shows directly the gain applied there,
 * and fades and ramps are checked at single indices. Those indices are seconds times the sample
 * rate, so a changed time limit moves them.
 */
#include "room/files/RoomShape.h"

#include <gtest/gtest.h>

namespace
{
room::Responses constantRoom (size_t samples, float value = 0.5f)
{
    return { std::vector<float> (samples, value) };
}
} // namespace

TEST (RoomShape, ACutRoomFadesOverItsLastFifth)
{
    // 2 s at 48 kHz, size 50 (stretch 1.0222): 98136 samples, cut by decay 1.6 s to 76800.
    const auto response = room::reshapeRoom (constantRoom (96000), 48000.0, 1.6f, 50.0f, 70.0f);
    ASSERT_EQ (response.getNumSamples(), 76800);
    const float* r = response.getReadPointer (0);
    const int fade = 15360;
    // The fade is 76800 / 5 = 15360 samples, so sample 61439 is the last at full level; sample
    // 69119 is half way down and reads 0.25.
    EXPECT_FLOAT_EQ (r[76800 - fade - 1], 0.5f);
    EXPECT_FLOAT_EQ (r[76800 - 1 - fade / 2], 0.5f * (fade / 2) / fade);
    EXPECT_EQ (r[76799], 0.0f);

    const auto whole = room::reshapeRoom (constantRoom (96000), 48000.0, 10.0f, 50.0f, 70.0f);
    ASSERT_EQ (whole.getNumSamples(), 98136);
    EXPECT_FLOAT_EQ (whole.getSample (0, 98135), 0.5f) << "not cut, so not faded";
}

TEST (RoomShape, EarlySetsTheFirst80Milliseconds)
{
    // The early gain is the setting over 70, so 70 leaves the start as it was.
    const auto unchanged = room::reshapeRoom (constantRoom (48000), 48000.0, 10.0f, 48.0f, 70.0f);
    EXPECT_FLOAT_EQ (unchanged.getSample (0, 100), 0.5f);
    EXPECT_FLOAT_EQ (unchanged.getSample (0, 5000), 0.5f);

    // 80 ms at 48 kHz is 3840 samples: early 0 mutes those, then the gain climbs back over the
    // next 3840.
    const auto silentStart = room::reshapeRoom (constantRoom (48000), 48000.0, 10.0f, 48.0f, 0.0f);
    EXPECT_EQ (silentStart.getSample (0, 0), 0.0f);
    EXPECT_EQ (silentStart.getSample (0, 3839), 0.0f);
    EXPECT_NEAR (silentStart.getSample (0, 3840 + 1920), 0.25f, 1e-6f); // half way up the ramp
    EXPECT_FLOAT_EQ (silentStart.getSample (0, 7680), 0.5f);

    const auto louder = room::reshapeRoom (constantRoom (48000), 48000.0, 10.0f, 48.0f, 100.0f);
    EXPECT_FLOAT_EQ (louder.getSample (0, 10), 0.5f * 100.0f / 70.0f);
}

TEST (RoomShape, AShortRoomStillGives64Samples)
{
    const room::Responses tiny { { 1.0f, 0.5f, 0.25f } };
    const auto response = room::reshapeRoom (tiny, 48000.0, 1.6f, 0.0f, 70.0f);
    ASSERT_EQ (response.getNumSamples(), 64);
    EXPECT_FLOAT_EQ (response.getSample (0, 63), 0.25f) << "the last sample repeats";
    // A room without channels gives an empty buffer, not 64 samples of padding.
    EXPECT_EQ (room::reshapeRoom ({}, 48000.0, 1.6f, 50.0f, 70.0f).getNumSamples(), 0);
}

TEST (RoomShape, EnvelopeDrawsSixtyDecibelsIn300Points)
{
    std::vector<float> samples (3000, 0.0f);
    for (int i = 0; i < 1000; ++i)
        samples[(size_t) i] = 1.0f;
    for (int i = 1000; i < 2000; ++i)
        samples[(size_t) i] = std::pow (10.0f, -30.0f / 20.0f);

    // Each point covers 3000 / 300 = 10 samples, so point 150 lies in the -30 dB stretch: 1 - 30 /
    // 60 = 0.5.
    const auto envelope = room::roomEnvelope ({ samples });
    ASSERT_EQ (envelope.size(), 300u);
    EXPECT_FLOAT_EQ (envelope[0], 1.0f);
    EXPECT_NEAR (envelope[150], 0.5f, 1e-5f);
    EXPECT_EQ (envelope[299], 0.0f);
    EXPECT_EQ (room::roomEnvelope ({}), std::vector<float> (300, 0.0f));

    // Fewer samples than points: each point still looks at one sample.
    EXPECT_EQ (room::roomEnvelope ({ { 1.0f, 1.0f } })[299], 1.0f);
}

TEST (RoomShape, ARoomOfSeveralChannelsIsNormalisedAndDrawnAsOne)
{
    // The left is louder at the start, the right later: one gain keeps that, and the envelope
    // follows whichever is louder.
    room::Responses stereo { std::vector<float> (3000, 0.0f), std::vector<float> (3000, 0.0f) };
    std::fill_n (stereo[0].begin(), 1000, 0.5f);
    std::fill_n (stereo[1].begin() + 2000, 1000, 0.05f);
    // The peak over both channels is 0.5, so both are doubled; a gain per channel would lift the
    // right's 0.05 to 1 and lose the balance.
    room::normaliseRoom (stereo);
    EXPECT_EQ (stereo[0][0], 1.0f);
    EXPECT_EQ (stereo[1][2500], 0.1f);

    const auto envelope = room::roomEnvelope (stereo);
    EXPECT_EQ (envelope[50], 1.0f);
    EXPECT_EQ (envelope[150], 0.0f);
    EXPECT_NEAR (envelope[250], 40.0f / 60.0f, 1e-5f); // -20 dB
}

TEST (RoomShape, NormalisingTurnsNonFiniteSamplesIntoSilence)
{
    room::Responses samples { { 0.25f, std::numeric_limits<float>::quiet_NaN(), -0.5f,
        std::numeric_limits<float>::infinity() } };
    // The peak is taken from the finite samples, 0.5, so the gain is 2.
    room::normaliseRoom (samples);
    EXPECT_EQ (samples.front(), (std::vector<float> { 0.5f, 0.0f, -1.0f, 0.0f }));

    room::Responses silence { std::vector<float> (10, 0.0f) };
    room::normaliseRoom (silence);
    EXPECT_EQ (silence.front(), std::vector<float> (10, 0.0f));
}

TEST (RoomShape, DecayFollowsTheRoomsLengthAtTheSize)
{
    EXPECT_FLOAT_EQ (room::roomDecaySeconds (480000, 48000.0, 50.0f), 10.0f); // 10 s x 1.022, limited
    EXPECT_NEAR (room::roomDecaySeconds (88200, 44100.0, 50.0f), 2.0445f, 1e-3f);
    // 0.1 s shrinks to 0.055 s at size 0, below the floor of 0.2 s; a rate of 0 gives the floor
    // too.
    EXPECT_FLOAT_EQ (room::roomDecaySeconds (4800, 48000.0, 0.0f), 0.2f); // 0.055 s would be shorter
    EXPECT_FLOAT_EQ (room::roomDecaySeconds (4800, 0.0, 50.0f), 0.2f);
}
