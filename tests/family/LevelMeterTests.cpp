/*
 * These tests play the audio thread's part by writing levels into a tap, then call a meter's timer
 * callback and look at its reading or its picture. Each tick takes the levels out of the tap,
 * clears them, and moves the bars, hold lines and clip mark on by one step. An input and an output
 * meter share one host, so a change of peak mode through one shows on the other. Timers are
 * stopped, which makes the tick counts exact.
 */
#include "family/LevelMeter.h"
#include "family/Settings.h"

#include "support/FakeIoHost.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

namespace
{
// What the audio thread leaves in a tap after one block.
void feed (family::IoStage::MeterTap& tap, float peak0, float peak1, int channels = 2, bool over = false)
{
    // Peaks are linear gains, where 1.0 is 0 dB. The sum of squares is filled for the first
    // channel alone.
    tap.peak[0] = peak0;
    tap.peak[1] = peak1;
    tap.sumSquares[0] = peak0 * peak0;
    tap.samples = 512;
    tap.channels = channels;
    tap.over = over;
}

struct Meters : testing::Test
{
    void SetUp() override
    {
        // The preference is shared between instances and outlives a test, and the meters are built
        // before SetUp runs. Both the preference and this host's flag are therefore reset here.
        family::setTruePeakPreferred (false);
        host.stage.truePeakOn = false;
        for (auto* meter : { &in, &out })
        {
            meter->stopTimer(); // ticks are driven by the test
            meter->setSize (family::LevelMeter::width, 540);
        }
    }

    test::FakeIoHost host;
    // The flag picks the tap: false reads the input's, true the output's.
    family::LevelMeter in { host, false }, out { host, true };
};
} // namespace

TEST_F (Meters, BarsFallAndHoldLinesWaitThenFall)
{
    feed (host.stage.outTap, 1.0f, 0.5f);
    out.timerCallback();
    auto r = out.reading();
    EXPECT_FLOAT_EQ (r.barDb[0], 0.0f);
    // 20 * log10 (0.5) = -6.0206 dB.
    EXPECT_NEAR (r.barDb[1], -6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ (r.holdDb[0], 0.0f);
    EXPECT_EQ (host.stage.outTap.samples.load(), 0); // taken and cleared
    // A peak left in the tap would be taken again on the next tick, and the bar would never fall.
    EXPECT_EQ (host.stage.outTap.peak[0].load(), 0.0f);
    EXPECT_EQ (host.stage.outTap.sumSquares[0].load(), 0.0f);

    for (int tick = 1; tick <= 60; ++tick)
    {
        out.timerCallback();
        // The bar falls 1.2 dB a tick, for example to -12 dB after ten, and stops at silenceDb.
        ASSERT_NEAR (out.reading().barDb[0], std::max (-1.2f * (float) tick, family::LevelMeter::silenceDb), 1e-3f);
        ASSERT_FLOAT_EQ (out.reading().holdDb[0], 0.0f) << tick;
    }
    out.timerCallback();
    // The hold line stands still for 60 ticks after the one that set it. From the 61st it falls
    // 0.6 dB a tick, half as fast as the bar.
    EXPECT_NEAR (out.reading().holdDb[0], -0.6f, 1e-5f);
    out.timerCallback();
    EXPECT_NEAR (out.reading().holdDb[0], -1.2f, 1e-5f);

    EXPECT_EQ (in.reading().barDb[0], family::LevelMeter::silenceDb) << "the input meter takes only its own tap";
}

TEST_F (Meters, ClipMarkLastsNinetyTicksAndAClickOnTheNumberClearsIt)
{
    feed (host.stage.inTap, 2.0f, 0.1f, 2, true);
    in.timerCallback();
    // Set in full by the tick that finds the over flag, then counted down by one on each later
    // tick.
    EXPECT_EQ (in.reading().clipTicks, 90);
    // A gain of 2.0 is 6.02 dB, written with one decimal and no plus sign.
    EXPECT_EQ (family::LevelMeter::numberText (in.reading().maxPeak), "6.0");

    const auto& p = FamilyPalette::light();
    // The heading starts at y 58 and the bars 48 pixels below it, at 106. At x 21 a point is
    // inside the first bar.
    const int barTop = 58 + 48;
    auto image = in.createComponentSnapshot (in.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (21, barTop - 5), p.alert); // the clip mark over the first bar
    EXPECT_EQ (image.getPixelAt (21, barTop + 2), p.accent); // a peak of +6 dB fills to the top
    EXPECT_TRUE (test::inked (image, { 13, 58 + 28, 27, 16 }, p.alert));

    for (int tick = 0; tick < 89; ++tick)
        in.timerCallback();
    // 90 - 89 = 1, so one more tick would put the mark out.
    EXPECT_EQ (in.reading().clipTicks, 1);

    const float barBeforeClick = in.reading().barDb[0];
    // y 88 lies in the number's row, which starts at 58 + 28 = 86.
    in.mouseDown (test::mouseEventAt (in, { 20, 58 + 30 }));
    const auto r = in.reading();
    EXPECT_EQ (r.clipTicks, 0);
    EXPECT_EQ (r.maxPeak, 0.0f);
    // The hold line drops to the bottom of the scale at once instead of falling there.
    EXPECT_EQ (r.holdDb[0], -70.0f);
    EXPECT_EQ (family::LevelMeter::numberText (r.maxPeak), "-inf");
    EXPECT_EQ (r.barDb[0], barBeforeClick) << "the bars keep falling from where they are";
    image = in.createComponentSnapshot (in.getLocalBounds());
    EXPECT_FALSE (test::near (image.getPixelAt (21, barTop - 5), p.alert, 40)) << "the mark is dim again";
}

TEST_F (Meters, NumberShowsTheLoudestPeakOfBothChannels)
{
    EXPECT_EQ (family::LevelMeter::numberText (1.0f), "0.0");
    EXPECT_EQ (family::LevelMeter::numberText (0.0f), "-inf");
    feed (host.stage.outTap, 0.25f, 0.5f);
    out.timerCallback();
    // A quieter block follows, so the number has to come from the earlier tick and from the second
    // channel, whose 0.5 was the louder.
    feed (host.stage.outTap, 0.1f, 0.1f);
    out.timerCallback();
    EXPECT_EQ (out.reading().maxPeak, 0.5f);
    EXPECT_EQ (family::LevelMeter::numberText (out.reading().maxPeak), "-6.0");
}

TEST_F (Meters, APeakTakenBeforeItsBlockIsCountedStillShows)
{
    feed (host.stage.outTap, 0.5f, 0.5f);
    // A tick that skipped the tap because of the zero count, or cleared it without reading, would
    // lose this peak.
    host.stage.outTap.samples = 0; // the tick came between the audio thread's peak and its count
    out.timerCallback();
    EXPECT_NEAR (out.reading().barDb[0], -6.0206f, 1e-3f);
    EXPECT_EQ (out.reading().maxPeak, 0.5f);
}

TEST_F (Meters, AMonoTapShowsOneBar)
{
    feed (host.stage.inTap, 0.5f, 0.0f, 1);
    in.timerCallback();
    // The count comes from the tap's channels value, not from the silence of the second peak.
    EXPECT_EQ (in.reading().shownChannels, 1);

    const auto image = in.createComponentSnapshot (in.getLocalBounds());
    const auto& p = FamilyPalette::light();
    EXPECT_EQ (image.getPixelAt (21, 400), p.accent); // bar 0
    EXPECT_FALSE (test::near (image.getPixelAt (32, 400), p.track, 4)); // no well for bar 1
}

TEST_F (Meters, ModeWordSwitchesBothMetersAndReachesOtherInstancesWithinTwentyTicks)
{
    // y 78 lies in the mode word's row, which starts at 72. The click sets this instance's flag
    // and also the stored preference that other instances read.
    in.mouseDown (test::mouseEventAt (in, { 20, 58 + 20 }));
    EXPECT_TRUE (host.stage.truePeakOn.load());
    EXPECT_TRUE (family::truePeakPreferred());
    // JUCE 8 draws small type unhinted, so its strokes seldom reach the full colour: near the
    // accent, and far from the muted colour "peak" is drawn in.
    EXPECT_TRUE (test::inked (
        out.createComponentSnapshot (out.getLocalBounds()), { 14, 72, 43, 12 }, FamilyPalette::light().accent, 40))
        << "the other meter of the instance says true pk";

    // Another instance chose plain peaks: this one follows on the 20th tick, not before.
    family::setTruePeakPreferred (false);
    // This meter has not ticked yet in this test, so its count starts at zero and the 20th tick is
    // the first to read the preference.
    for (int tick = 1; tick < 20; ++tick)
    {
        in.timerCallback();
        ASSERT_TRUE (host.stage.truePeakOn.load()) << tick;
    }
    in.timerCallback();
    EXPECT_FALSE (host.stage.truePeakOn.load());

    // Elsewhere a click does nothing.
    feed (host.stage.inTap, 0.5f, 0.5f);
    in.timerCallback();
    // y 300 is down among the bars, away from the number and the mode word.
    in.mouseDown (test::mouseEventAt (in, { 20, 300 }));
    EXPECT_EQ (in.reading().maxPeak, 0.5f);
    EXPECT_FALSE (host.stage.truePeakOn.load());
}

namespace
{
/** A word on the output meter. A word curtailed to its rectangle loses whole letters: its ink
    then spans clearly less than the word's own width. */
struct Word : test::Row
{
    // Word is an aggregate, so the first value of a table row goes to its Row base and the others
    // fill these fields in order.
    bool truePeak;
    const char* text;
    juce::Rectangle<int> area;
    float height, kerning; // kerning < 0: the number's light face
};

// Brings the stopped meters and their SetUp together with a table of words.
class MeterWord : public Meters, public testing::WithParamInterface<Word>
{
};
} // namespace

TEST_P (MeterWord, IsDrawnWhole)
{
    const auto& c = GetParam();
    // Set after SetUp, which has just switched the flag off.
    host.stage.truePeakOn = c.truePeak;
    // 20 * log10 (0.2) = -13.98 dB, which gives the "-14.0" that the number rows expect.
    feed (host.stage.outTap, 0.2f, 0.2f);
    out.timerCallback();
    const auto image = out.createComponentSnapshot (out.getLocalBounds());
    const auto font = c.kerning < 0.0f ? familyFont (c.height, true)
                                       : familyFont (c.height, false).withExtraKerningFactor (c.kerning);
    const auto wordWidth = family::compat::stringWidth (font, c.text);
    // Ink is a little narrower than the measured width because letters have blank space at their
    // sides. The 4 pixels allow for that but not for a missing letter.
    EXPECT_GT ((float) test::inkedColumns (image, c.area).getLength(), wordWidth - 4.0f);
}

INSTANTIATE_TEST_SUITE_P (TitleModeAndNumber, MeterWord,
    testing::Values (Word { "TitleInPeakMode", false, "OUT", { 24, 58, 23, 14 }, 10.5f, 0.14f },
        Word { "ModeWordPeak", false, "peak", { 14, 72, 43, 12 }, 9.5f, 0.08f },
        Word { "NumberInPeakMode", false, "-14.0", { 22, 86, 27, 16 }, 11.5f, -1.0f },
        Word { "TitleInTruePeakMode", true, "OUT", { 24, 58, 23, 14 }, 10.5f, 0.14f },
        Word { "ModeWordTruePeak", true, "true pk", { 14, 72, 43, 12 }, 9.5f, 0.08f },
        Word { "NumberInTruePeakMode", true, "-14.0", { 22, 86, 27, 16 }, 11.5f, -1.0f }),
    test::RowName());

TEST_F (Meters, FollowTheThemeOnTheNextTick)
{
    host.dark = true;
    // The tick is what notices the host's change of theme. Painting follows from it.
    out.timerCallback();
    const auto image = out.createComponentSnapshot (out.getLocalBounds());
    EXPECT_TRUE (test::near (image.getPixelAt (2, 1), FamilyPalette::dark().backgroundTop, 3));
}
