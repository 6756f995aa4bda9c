// The mix engineer's controls as they are heard: Width, Pre-delay Sync, Duck, Freeze and Clear, on
// the reverb unit, in every space and in "Room file".

#include "PluginProcessor.h"
#include "room/Reverb.h"
#include "room/spaces/FreezeFade.h"
#include "support/PlayHead.h"
#include "support/Processor.h"
#include "support/ReverbUnit.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <deque>

using room::Controls;
using room::Reverb;

namespace
{
using test::play;
using test::reverbFor;

constexpr int blockSize = test::unitBlockSize;
const char* const spaceNames[] { "Room", "Chamber", "Hall", "Plate", "Room file" };

Controls wetOnly (int space)
{
    Controls c;
    c.space = (float) space;
    c.mix = 100;
    c.decay = 2.5f;
    return c;
}

/** Noise for half a second, then silence: the tail rings on. */
juce::AudioBuffer<float> burstThenSilence (double rate, double seconds, int channels = 2)
{
    auto audio = test::silence (channels, (int) (seconds * rate));
    // The fixed seed gives each render the same burst, so two renders can be compared sample for
    // sample.
    const auto burst = test::noise (channels, (int) (0.5 * rate), 17, 0.3f);
    for (int ch = 0; ch < channels; ++ch)
        audio.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
    return audio;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int from, int length)
{
    double sum = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < from + length; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    // The mean runs over both time and channels. The tiny offset turns digital silence into -300
    // dB, where the logarithm of zero would give minus infinity.
    return 10.0 * std::log10 (sum / (length * audio.getNumChannels()) + 1e-30);
}

/** How alike the two sides are, -1..1, from a sample on. */
double correlation (const juce::AudioBuffer<float>& audio, int from)
{
    // The cross product is divided by the root of both energies: equal sides give 1, inverted
    // sides -1 and unrelated ones about 0. Silence gives 0 because the offset keeps the divisor
    // above zero. Needs two channels.
    double lr = 0, ll = 0, rr = 0;
    for (int i = from; i < audio.getNumSamples(); ++i)
    {
        const double l = audio.getSample (0, i), r = audio.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    return lr / std::sqrt (ll * rr + 1e-30);
}

// The parameter is the space's index, which also picks its name from spaceNames for the test's
// title.
class MixWidth : public testing::TestWithParam<int>
{
};

std::string spaceName (const testing::TestParamInfo<int>& row)
{
    return test::testName (spaceNames[row.param]);
}

/** A burst and its tail, fully wet, at a width, on a stereo or a mono bus. */
juce::AudioBuffer<float> atWidth (int space, float width, double rate, double seconds, int channels)
{
    auto c = wetOnly (space);
    c.width = width;
    // A new reverb for each render, so that no tail from one width leaks into the next and the
    // width is the one difference between them.
    auto reverb = reverbFor (c, rate);
    auto audio = burstThenSilence (rate, seconds, channels);
    play (*reverb, audio, c);
    return audio;
}
} // namespace

//==============================================================================
TEST_P (MixWidth, WidthZeroIsMonoAndTwoHundredIsWiderThanAHundred)
{
    const double rate = 48000.0;
    const auto widthOf = [&] (float width) { return atWidth (GetParam(), width, rate, 1.0, 2); };
    const auto mono = widthOf (0), plain = widthOf (100), wide = widthOf (200);
    // Exact equality, not a tolerance: at width 0 both sides must carry the very same samples. The
    // assertion stops at the first mismatch instead of reporting thousands.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i)) << "sample " << i;
    // The burst ends at 0.5 s, so from 0.6 s on the tail alone is judged. Wider means less alike,
    // hence a correlation at least 0.05 lower at 200 than at 100.
    const int late = (int) (0.6 * rate);
    EXPECT_LT (correlation (wide, late), correlation (plain, late) - 0.05);
}

TEST_P (MixWidth, WidthDoesNothingOnAMonoBus)
{
    const double rate = 48000.0;
    const auto monoBusAt = [&] (float width) { return atWidth (GetParam(), width, rate, 0.8, 1); };
    const auto plain = monoBusAt (100);
    EXPECT_TRUE (test::sameSamples (monoBusAt (0), plain));
    EXPECT_TRUE (test::sameSamples (monoBusAt (200), plain));
}

// Range leaves out its end, so this runs 0 to 4: the four spaces and "Room file".
INSTANTIATE_TEST_SUITE_P (SpacesAndRoomFile, MixWidth, testing::Range (0, 5), spaceName);

//==============================================================================
namespace
{
struct Sync : test::Row
{
    double rate;
    double bpm;
    int note; // the "Pre-delay Sync" choice
};

class SyncedPredelay : public testing::TestWithParam<Sync>
{
};

/** Where a click's reverb starts in a render that plays the controls at a tempo. */
int onsetOf (const Controls& c, double rate, std::optional<double> bpm)
{
    auto reverb = reverbFor (c, rate);
    reverb->followTempo (bpm);
    auto audio = test::clickAt (0, 2, (int) (1.2 * rate));
    play (*reverb, audio, c);
    // The first sample above 1e-6 on either side counts as the onset, and -1 means that nothing
    // sounded. The controls must be fully wet, or the dry click at sample 0 would be found instead
    // of the reverb.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > 1e-6f || std::abs (audio.getSample (1, i)) > 1e-6f)
            return i;
    return -1;
}

// Two rates, three tempi and five notes make 30 rows, each looked up by the note's name so that
// the rows don't depend on the order of the choices.
std::vector<Sync> syncCases()
{
    std::vector<Sync> cases;
    for (double rate : { 48000.0, 96000.0 })
        for (double bpm : { 90.0, 120.0, 150.0 })
            for (const char* note : { "1/64", "1/16 dotted", "1/8 triplet", "1/8", "1/4" })
            {
                const auto& names = room::syncChoiceNames;
                // The string_view makes this compare the text; two plain char pointers would be
                // compared by address.
                const int index = (int) (std::find_if (names.begin(), names.end(),
                                             [&] (const char* n) { return std::string_view (n) == note; })
                    - names.begin());
                // A deque leaves its elements where they are when it grows at the end, so earlier
                // c_str() pointers stay valid; a vector could move the strings. It is static
                // because the rows are used long after this function returns.
                static std::deque<std::string> rowNames; // the rows keep pointers into it
                rowNames.push_back (test::testName (juce::String ((int) rate) + "Hz_" + juce::String ((int) bpm)
                    + "bpm_" + juce::String (note).replace ("/", "over").replace (" ", "_")));
                cases.push_back ({ { rowNames.back().c_str() }, rate, bpm, index });
            }
    return cases;
}
} // namespace

TEST_P (SyncedPredelay, StartsTheNotesLengthLaterThanNoPredelay)
{
    const auto& row = GetParam();
    const double rate = row.rate, bpm = row.bpm;
    const int note = row.note;
    auto c = wetOnly (2);
    c.predelay = 0;
    const int immediate = onsetOf (c, rate, bpm);
    c.predelaySync = (float) note;
    const int synced = onsetOf (c, rate, bpm);
    ASSERT_GE (immediate, 0);
    // 60 / bpm is a quarter note in seconds and four of them a whole note. At 120 BPM that is 2 s,
    // so a quarter note comes to 24000 samples at 48 kHz. The choices count from 1 into
    // noteValues, hence the minus one.
    const double expected = 60.0 / bpm * 4.0 * room::noteValues[(size_t) note - 1].wholeNotes * rate;
    EXPECT_NEAR (synced - immediate, expected, 1.0);
}

INSTANTIATE_TEST_SUITE_P (TempiAndNotes, SyncedPredelay, testing::ValuesIn (syncCases()), test::RowName());

TEST (SyncedPredelay, ATempoChangeGlidesAsTheSameMoveOfTheKnobDoes)
{
    const double rate = 48000.0;
    auto synced = wetOnly (2);
    synced.predelaySync = 7; // 1/16: 125 ms at 120 BPM, 166.7 ms at 90
    auto knob = wetOnly (2);
    // Takes the controls by value, so the knob moved inside one render does not carry over into
    // the other.
    const auto render = [&] (Controls c, bool byTempo)
    {
        auto reverb = reverbFor (c, rate);
        auto audio = burstThenSilence (rate, 1.5);
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // Both renders change on the same block, the first to start at or after 0.3 s. That is
            // still inside the half-second burst, so the glide has sound to act on.
            const bool later = start >= (int) (0.3 * rate);
            if (byTempo)
                reverb->followTempo (later ? 90.0 : 120.0);
            else
                c.predelay = (float) room::noteMilliseconds (room::noteValues[6], later ? 90.0 : 120.0);
            reverb->process (audio.getWritePointer (0, start), audio.getWritePointer (1, start),
                std::min (blockSize, audio.getNumSamples() - start), c);
        }
        return audio;
    };
    // Sample equality holds only if tempo and knob reach the same delay by the same path; the same
    // end point with a different glide would fail.
    EXPECT_TRUE (test::sameSamples (render (synced, true), render (knob, false)));
}

TEST (SyncedPredelay, WithoutAPlayHeadTheKnobsMillisecondsPlay)
{
    const auto renderWith = [] (float sync)
    {
        // No play head is set here, so there is no tempo to time the note by. Choice 10 must then
        // sound the same as choice 0, with both at the knob's 40 ms.
        RoomAudioProcessor p;
        test::setPlain (p.parameters, "predelaySync", sync);
        test::setPlain (p.parameters, "predelay", 40.0f);
        p.prepareToPlay (48000.0, blockSize);
        auto audio = burstThenSilence (48000.0, 1.0);
        test::processInBlocks (p, audio, blockSize);
        return audio;
    };
    EXPECT_TRUE (test::sameSamples (renderWith (10), renderWith (0)));
}

TEST (SyncedPredelay, APlayHeadsTempoTimesItInTheProcessor)
{
    const auto onset = [] (float sync)
    {
        RoomAudioProcessor p;
        test::PlayHead head;
        head.bpm = 120.0;
        // The processor keeps the pointer, not a copy, so the play head has to live through the
        // processing below.
        p.setPlayHead (&head);
        for (auto [id, value] : { std::pair { "predelaySync", sync }, { "predelay", 0.0f }, { "mix", 100.0f } })
            test::setPlain (p.parameters, id, value);
        p.prepareToPlay (48000.0, blockSize);
        auto audio = test::clickAt (0, 2, 48000);
        test::processInBlocks (p, audio, blockSize);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > 1e-6f)
                return i;
        return -1;
    };
    EXPECT_NEAR (onset (13) - onset (0), 0.5 * 48000.0, 1.0); // a quarter note at 120 BPM
}

//==============================================================================
namespace
{
/** The follower as the help states it: the larger side's magnitude, rising with a 10 ms and falling
    with a 250 ms time constant, and a wet gain of 1 / (1 + 15 x duck x level). */
std::vector<float> statedDuckGains (const juce::AudioBuffer<float>& input, double rate, float duck)
{
    // One-pole coefficients for a time constant in seconds. At 48 kHz the rise takes 1 -
    // exp(-1/480), about 0.0021 of the remaining distance per sample, and the fall 1 -
    // exp(-1/12000), about 0.00008.
    const double up = 1.0 - std::exp (-1.0 / (0.010 * rate)), down = 1.0 - std::exp (-1.0 / (0.250 * rate));
    std::vector<float> gains ((size_t) input.getNumSamples());
    double level = 0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const double x = std::max (std::abs (input.getSample (0, i)), std::abs (input.getSample (1, i)));
        // The level moves before the gain is taken, so a sample already ducks itself. With a
        // steady level of 1 and full duck the gain settles at 1/16, about -24 dB.
        level += (x > level ? up : down) * (x - level);
        gains[(size_t) i] = (float) (1.0 / (1.0 + 15.0 * duck * level));
    }
    return gains;
}
} // namespace

TEST (Duck, FollowsTheStatedFollowerThroughABurstAndAfterIt)
{
    const double rate = 48000.0;
    auto c = wetOnly (2);
    auto input = test::silence (2, (int) (2.0 * rate));
    const auto burst = test::noise (2, (int) rate, 23, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());

    auto plain = input;
    // Each render gets its own reverb, which lives until the end of this statement. Both start
    // from the same state and differ in Duck alone.
    play (*reverbFor (c, rate), plain, c);
    c.duck = 100;
    auto ducked = input;
    play (*reverbFor (c, rate), ducked, c);

    // Window by window, through the burst and half a second after it.
    const auto gains = statedDuckGains (input, rate, 1.0f);
    // Energy over 20 ms windows is compared, 960 samples at a time, so small differences on single
    // samples don't fail the test. The first window starts at 0.1 s, ten of the follower's rise
    // times in.
    const int window = (int) (0.02 * rate);
    for (int from = (int) (0.1 * rate); from < (int) (1.5 * rate); from += window)
    {
        double heard = 0, expected = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < from + window; ++i)
            {
                heard += (double) ducked.getSample (ch, i) * ducked.getSample (ch, i);
                // The stated gain multiplies the undocked wet output at the same sample. This pins
                // the duck to the reverb's output: ducking what goes into the reverb would leave
                // the old tail at full level.
                const double w = plain.getSample (ch, i) * gains[(size_t) i];
                expected += w * w;
            }
        EXPECT_NEAR (10.0 * std::log10 (heard / expected), 0.0, 1.0) << "at " << from / rate << " s";
    }
}

TEST (Duck, TakesTheReverbDownByMoreThanTwentyDecibelsUnderAFullScaleInput)
{
    const double rate = 48000.0;
    auto c = wetOnly (2);
    auto input = test::silence (2, (int) rate);
    // A square wave has magnitude 1 on each sample, so the follower settles at full level without
    // ripple. The stated gain is then 1/16, about -24 dB, which leaves some 4 dB of room below the
    // 20 dB asked for.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, (i / 24) % 2 == 0 ? 1.0f : -1.0f); // a full-scale 1 kHz square
    auto plain = input;
    play (*reverbFor (c, rate), plain, c);
    c.duck = 100;
    auto ducked = input;
    play (*reverbFor (c, rate), ducked, c);
    const int from = (int) (0.5 * rate), length = (int) (0.4 * rate);
    EXPECT_LT (rmsDb (ducked, from, length), rmsDb (plain, from, length) - 20.0);
}

TEST (Duck, RendersTheSameInBlocksOfOneSixtyFourAnd4096)
{
    const auto renderIn = [] (int block)
    {
        RoomAudioProcessor p;
        for (auto [id, value] : { std::pair { "duck", 70.0f }, { "space", 2.0f }, { "width", 150.0f } })
            test::setPlain (p.parameters, id, value);
        p.prepareToPlay (48000.0, block);
        auto audio = burstThenSilence (48000.0, 1.2);
        test::processInBlocks (p, audio, block);
        return audio;
    };
    // The samples must be identical, so gains and glides may not depend on where a block begins.
    // Sizes 1 and 4096 lie on either side of the reference's 64.
    const auto sixtyFour = renderIn (64);
    EXPECT_TRUE (test::sameSamples (renderIn (1), sixtyFour));
    EXPECT_TRUE (test::sameSamples (renderIn (4096), sixtyFour));
}

//==============================================================================
namespace
{
struct Frozen : test::Row
{
    int space;
    double rate;
};

class FreezeIn : public testing::TestWithParam<Frozen>
{
};

/** Where Freeze has faded the input, the early reflections and the modulation out. */
int frozenFrom (const Frozen& row)
{
    // Freeze is switched per block, so it can start up to a block less one sample after 0.8 s. The
    // extra block covers that delay before the fade's own length is counted.
    return (int) (0.8 * row.rate) + (int) std::ceil (room::FreezeFade::seconds * row.rate) + blockSize;
}

/** Noise, then Freeze from 0.8 s for frozenSeconds, then thawed; once frozen (its fade over),
    noise again or silence. */
juce::AudioBuffer<float> freezeRender (const Frozen& row, double frozenSeconds, bool inputWhileFrozen)
{
    auto c = wetOnly (row.space);
    c.early = 0;
    auto reverb = reverbFor (c, row.rate);
    // One second follows the thaw, enough for the latest window measured there, from 0.6 to 0.8 s
    // after it.
    const int freezeAt = (int) (0.8 * row.rate), thawAt = freezeAt + (int) (frozenSeconds * row.rate);
    auto audio = test::silence (2, thawAt + (int) (1.0 * row.rate));
    const auto noise = test::noise (2, audio.getNumSamples(), 29, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
    {
        audio.copyFrom (ch, 0, noise, ch, 0, (int) (0.5 * row.rate));
        // The noise comes back after the fade and stops at the thaw, so the two variants have the
        // same input outside that stretch. The frozen time must be longer than the fade plus a
        // block, or the length to copy would turn negative.
        if (inputWhileFrozen)
            audio.copyFrom (ch, frozenFrom (row), noise, ch, frozenFrom (row), thawAt - frozenFrom (row));
    }
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        c.freeze = start >= freezeAt && start < thawAt ? 1.0f : 0.0f;
        reverb->process (audio.getWritePointer (0, start), audio.getWritePointer (1, start),
            std::min (blockSize, audio.getNumSamples() - start), c);
    }
    return audio;
}
} // namespace

TEST_P (FreezeIn, HoldsTheTailForAMinuteThenDecaysAtTheDecay)
{
    const auto& row = GetParam();
    const auto audio = freezeRender (row, 60.0, false);
    const int freezeAt = (int) (0.8 * row.rate), thawAt = freezeAt + (int) (60.0 * row.rate);
    const int window = (int) (0.2 * row.rate);
    // The reference level is taken 30 ms after Freeze is pressed and compared with the last 0.2 s
    // before the thaw.
    const double held = rmsDb (audio, freezeAt + (int) (0.03 * row.rate), window);
    EXPECT_NEAR (rmsDb (audio, thawAt - window, window), held, 0.5) << "after a minute frozen";
    // Without this, a tail that had died at once would pass too, since silence also holds its
    // level for a minute.
    EXPECT_GT (held, -60.0);

    // Thawed, it falls 60 dB in the decay's 2.5 s as any tail does: about 12 dB in half a second.
    const double afterThaw = rmsDb (audio, thawAt + (int) (0.1 * row.rate), window);
    const double halfASecondOn = rmsDb (audio, thawAt + (int) (0.6 * row.rate), window);
    EXPECT_NEAR (afterThaw - halfASecondOn, 12.0, 4.0);
}

TEST_P (FreezeIn, TakesNoInputWhileFrozen)
{
    const auto& row = GetParam();
    const auto quiet = freezeRender (row, 2.0, false), loud = freezeRender (row, 2.0, true);
    // The comparison ends at the thaw, the last point up to which the frozen tail alone should
    // sound.
    const int from = frozenFrom (row), to = (int) (0.8 * row.rate) + (int) (2.0 * row.rate);
    EXPECT_TRUE (test::sameSamples (test::part (loud, from, to - from), test::part (quiet, from, to - from)));
}

INSTANTIATE_TEST_SUITE_P (SpacesAndRates, FreezeIn,
    testing::Values (Frozen { { "Room44k" }, 0, 44100.0 }, Frozen { { "Chamber44k" }, 1, 44100.0 },
        Frozen { { "Hall44k" }, 2, 44100.0 }, Frozen { { "Plate44k" }, 3, 44100.0 },
        Frozen { { "Room192k" }, 0, 192000.0 }, Frozen { { "Chamber192k" }, 1, 192000.0 },
        Frozen { { "Hall192k" }, 2, 192000.0 }, Frozen { { "Plate192k" }, 3, 192000.0 }),
    test::RowName());

//==============================================================================
TEST (Clear, SilencesARingingTenSecondHallWithinTenMilliseconds)
{
    const double rate = 48000.0;
    auto c = wetOnly (2);
    c.decay = 10;
    Reverb reverb;
    reverb.prepare (rate, blockSize, c);
    auto ringing = burstThenSilence (rate, 2.0);
    play (reverb, ringing, c);

    reverb.clear();
    auto after = test::silence (2, (int) (0.1 * rate));
    play (reverb, after, c);

    const int tenMs = (int) (0.01 * rate);
    // The first 10 ms are left to the fade. The input is silent, so anything heard after them
    // would be the old tail.
    EXPECT_LT (after.getMagnitude (tenMs, after.getNumSamples() - tenMs), 1e-6f);

    // The fade is the largest step: no sample jumps further than the tail moved before the press
    // and what the fade takes from the loudest sample in one step.
    float before = 0, during = 0;
    const int end = ringing.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = end - tenMs; i < end; ++i)
            before = std::max (before, std::abs (ringing.getSample (ch, i) - ringing.getSample (ch, i - 1)));
        // Starting from the last sample of the ringing part includes the seam between the two
        // renders, where a click would be most likely.
        float last = ringing.getSample (ch, end - 1);
        for (int i = 0; i < tenMs; ++i)
        {
            during = std::max (during, std::abs (after.getSample (ch, i) - last));
            last = after.getSample (ch, i);
        }
    }
    // A linear fade over N samples takes at most 1/N of the signal per step, so the loudest recent
    // sample divided by N bounds what the fade adds to the tail's own movement.
    const float fadeStep = ringing.getMagnitude (end - tenMs, tenMs) / (float) (Reverb::clearFadeSeconds * rate);
    EXPECT_LE (during, before + fadeStep);
}

TEST (Clear, SilencesTheRoomFileToo)
{
    const double rate = 48000.0;
    const auto c = wetOnly (4);
    auto reverb = reverbFor (c, rate);
    auto ringing = burstThenSilence (rate, 0.7);
    play (*reverb, ringing, c);
    // The burst is over by 0.6 s, so this proves that the room file is still ringing. Otherwise
    // the silence after clear() would prove nothing.
    ASSERT_GT (ringing.getMagnitude ((int) (0.6 * rate), blockSize), 1e-3f);

    reverb->clear();
    auto after = test::silence (2, (int) (0.1 * rate));
    play (*reverb, after, c);
    EXPECT_LT (after.getMagnitude ((int) (0.01 * rate), (int) (0.09 * rate)), 1e-6f);
}
