/*
 * Checks a row of segments in two stages. The bare SegmentedSwitch is given a size, then driven by
 * x positions, made-up mouse events and userPicked, and judged by its indices, its onPick calls
 * and the pixels of its snapshots. SegmentedControl is then tied to a choice parameter, so that a
 * click has to travel to the parameter and come back as the selection. A listener on that
 * parameter records what a host would see. A size has to be set before any position or pixel is
 * asked for, since the segments share out the width.
 */
#include "family/Palette.h"
#include "family/Segmented.h"

#include "support/FakeIoHost.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/Processor.h"

#include <gtest/gtest.h>

namespace
{
const juce::StringArray spaces { "Room", "Chamber", "Hall", "Plate", "Room file" };

// Records what a host would see of one parameter: gestures and values, in order.
struct HostView final : juce::AudioProcessorParameter::Listener
{
    // The value arrives normalised, not as an index: choice 3 of 0 to 4 is logged as "value 0.75".
    // Text lets values and gestures share one ordered list.
    void parameterValueChanged (int, float newValue) override { events.add ("value " + juce::String (newValue, 2)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    juce::StringArray events;
};

// A product whose one parameter is a choice among the spaces, the first by default.
struct ChoiceHost final : test::PlainProcessor
{
    juce::AudioProcessorValueTreeState parameters { *this, nullptr, "STATE",
        { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "space", 1 }, "Space", spaces, 0) } };
};
} // namespace

class SegmentUnder : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P (SegmentUnder, APointIsTheOneItsXFallsInOrTheNearestEnd)
{
    const auto [x, segment] = GetParam();
    SegmentedSwitch segments (spaces);
    segments.setSize (300, 28);
    EXPECT_EQ (segments.segmentAt (x), segment);
}

// Five segments of 60 pixels each.
INSTANTIATE_TEST_SUITE_P (FiveSegmentsIn300Pixels, SegmentUnder,
    testing::Values (std::pair { 0, 0 }, std::pair { 59, 0 }, std::pair { 60, 1 }, std::pair { 119, 1 },
        std::pair { 120, 2 }, std::pair { 299, 4 }, std::pair { 340, 4 }, std::pair { -7, 0 }),
    [] (const auto& row)
    {
        // A test name may hold only letters, digits and underscores, so -7 becomes "Minus7px".
        return (row.param.first < 0 ? "Minus" + std::to_string (-row.param.first) : std::to_string (row.param.first))
            + "px";
    });

TEST (SegmentedSwitch, PicksTheSegmentUnderTheReleaseInsideOnly)
{
    SegmentedSwitch segments (spaces);
    segments.setSize (300, 28);
    juce::Array<int> picked;
    segments.onPick = [&] (int index) { picked.add (index); };

    // 299 is the last pixel inside a width of 300. No press comes before it: the release alone
    // picks.
    segments.mouseUp (test::mouseEventAt (segments, { 299, 14 }));
    EXPECT_EQ (segments.selectedIndex(), 4);

    // One point just past each edge. Width and height are exclusive, so x 300 and y 28 are already
    // outside.
    for (auto outside : { juce::Point<int> { 300, 14 }, { 150, -1 }, { 150, 28 }, { -1, 14 } })
        segments.mouseUp (test::mouseEventAt (segments, outside));
    // A press in segment 0 and a drag into segment 1, with no release, must add nothing to the
    // list.
    segments.mouseDown (test::mouseEventAt (segments, { 10, 14 }));
    segments.mouseDrag (test::mouseEventAt (segments, { 70, 14 }));
    EXPECT_EQ (picked, juce::Array<int> { 4 });
    EXPECT_EQ (segments.selectedIndex(), 4);
}

TEST (SegmentedSwitch, HoverFollowsTheMouseAndClearsOnLeaving)
{
    SegmentedSwitch segments ({ "Pre", "Post" });
    segments.setSize (100, 24);
    // -1 stands for no segment under the mouse.
    EXPECT_EQ (segments.hoveredIndex(), -1);
    // Two segments share 100 pixels, 50 each: x 70 is in the second and x 10 in the first.
    segments.mouseMove (test::mouseEventAt (segments, { 70, 10 }));
    EXPECT_EQ (segments.hoveredIndex(), 1);
    segments.mouseMove (test::mouseEventAt (segments, { 10, 10 }));
    EXPECT_EQ (segments.hoveredIndex(), 0);
    segments.mouseExit (test::mouseEventAt (segments, { 120, 10 }));
    EXPECT_EQ (segments.hoveredIndex(), -1);
    EXPECT_EQ (segments.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (SegmentedSwitch, TrackAndPillStylesShowSelectionAndHover)
{
    FamilyLookAndFeel lnf;
    const auto& p = lnf.palette;
    SegmentedSwitch segments (spaces);
    segments.setLookAndFeel (&lnf);
    segments.setSize (300, 28);
    // Segment 1 is selected and 3 hovered, which leaves 0 plain, so each of the three looks has a
    // cell to probe.
    segments.userPicked (1);
    segments.mouseMove (test::mouseEventAt (segments, { 200, 14 })); // segment 3

    // Track: cells 59.6 pixels apart; probe each cell's middle above its name.
    const auto cellMiddle = [] (int i) { return juce::roundToInt (1.0f + 59.6f * (float) i + 29.8f); };
    // Snapshots keep transparency, so the expected well keeps its alpha as well.
    const auto well = p.well.withAlpha ((juce::uint8) 0x73);
    auto image = segments.createComponentSnapshot (segments.getLocalBounds());
    EXPECT_TRUE (test::near (image.getPixelAt (cellMiddle (1), 5), p.raised));
    // The hover fill is translucent and lies on the well, so the expected colour is blended the
    // same way; the selected cell above hides the well completely.
    EXPECT_TRUE (
        test::near (image.getPixelAt (cellMiddle (3), 5), well.overlaidWith (p.raised.withAlpha ((juce::uint8) 0x8C))));
    EXPECT_TRUE (test::near (image.getPixelAt (cellMiddle (0), 5), well));

    // Pills: six pixels apart; the selected one tinted, the hovered one raised, the rest clear.
    segments.pills = true;
    image = segments.createComponentSnapshot (segments.getLocalBounds());
    // Four gaps of 6 leave 298 - 24 = 274 pixels, 54.8 for each pill. Pill 1 then has its middle
    // at 1 + 60.8 + 27.4 = 89.2, probed at 89.
    const float pillWidth = (298.0f - 4.0f * 6.0f) / 5.0f;
    const auto pillMiddle
        = [&] (int i) { return juce::roundToInt (1.0f + (float) i * (pillWidth + 6.0f) + pillWidth / 2.0f); };
    // No track lies under the pills, so these colours are compared with their own alpha,
    // unblended.
    EXPECT_TRUE (test::near (image.getPixelAt (pillMiddle (1), 5), p.accent.withAlpha ((juce::uint8) 0x2B)));
    EXPECT_TRUE (test::near (image.getPixelAt (pillMiddle (3), 5), p.raised.withAlpha ((juce::uint8) 0x99)));
    EXPECT_EQ (image.getPixelAt (pillMiddle (0), 5).getAlpha(), 0);
    // x is 1 + 55 + 3 = 59, the middle of the gap from 55.8 to 61.8.
    EXPECT_EQ (image.getPixelAt (1 + juce::roundToInt (pillWidth) + 3, 14).getAlpha(), 0); // the gap
    segments.setLookAndFeel (nullptr);
}

TEST (SegmentedSwitch, WithoutItemsOnlyTheTrackIsDrawn)
{
    SegmentedSwitch empty ({});
    empty.setSize (120, 24);
    const auto track = empty.createComponentSnapshot (empty.getLocalBounds());
    EXPECT_TRUE (test::near (track.getPixelAt (60, 12), FamilyPalette::light().well.withAlpha ((juce::uint8) 0x73)));
    empty.pills = true;
    const auto nothing = empty.createComponentSnapshot (empty.getLocalBounds());
    // ASSERT ends the test at the first painted pixel instead of reporting up to 2880 of them.
    for (int y = 0; y < nothing.getHeight(); ++y)
        for (int x = 0; x < nothing.getWidth(); ++x)
            ASSERT_EQ (nothing.getPixelAt (x, y).getAlpha(), 0);
    empty.userPicked (3); // nothing to select, nothing to break
    // With no items the selection still reads 0, unlike the hover, which uses -1 for none.
    EXPECT_EQ (empty.selectedIndex(), 0);
}

TEST (SegmentedControl, AClickIsOneHostGestureAndTheSelectionFollowsTheParameter)
{
    ChoiceHost processor;
    auto* space = processor.parameters.getParameter ("space");
    SegmentedControl control (processor.parameters, "space", spaces);
    control.setSize (300, 28);
    EXPECT_EQ (control.selectedIndex(), 0); // "Room", the default, before the first paint

    HostView host;
    space->addListener (&host);
    // 230 / 60 is 3.8, so the release falls in segment 3.
    control.mouseUp (test::mouseEventAt (control, { 230, 14 }));
    // Removed before the automation below, which would add to the list, and before host is
    // destroyed ahead of the processor.
    space->removeListener (&host);

    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "value 0.75", "end" }));
    EXPECT_EQ (control.selectedIndex(), 3);
    // The raw value is the plain index, where the listener saw 0.75.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("space")->load(), 3.0f);

    // Automation, no mouse.
    test::setPlain (processor.parameters, "space", 2.0f);
    EXPECT_EQ (control.selectedIndex(), 2);

    // Fewer segments than choices: a value past the last shows the last.
    SegmentedControl short_ (processor.parameters, "space", { "Room", "Chamber", "Hall" });
    // Index 4 lies past the last index of short_, 2, and is held there. The five-segment control
    // on the same parameter shows 4.
    test::setPlain (processor.parameters, "space", (float) (spaces.size() - 1));
    EXPECT_EQ (short_.selectedIndex(), 2);
    EXPECT_EQ (control.selectedIndex(), 4);
}
