#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/Processor.h"

#include <gtest/gtest.h>

namespace
{
struct Switch
{
    Switch()
    {
        sendEq.setSize (310, 60);
        sendEq.setLookAndFeel (&look);
    }
    ~Switch() { sendEq.setLookAndFeel (nullptr); }

    float choice() const { return processor.parameters.getRawParameterValue ("sendEq")->load(); }

    RoomAudioProcessor processor;
    FamilyLookAndFeel look;
    RoomAudioProcessorEditor::SendEqSwitch sendEq { processor.parameters };
};
} // namespace

class SendEqCellUnder : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P (SendEqCellUnder, AReleaseIsPicked)
{
    const auto [x, cell] = GetParam();
    Switch s;
    test::setPlain (s.processor.parameters, "sendEq", (float) ((cell + 2) % 5)); // elsewhere, so the pick shows
    s.sendEq.mouseUp (test::mouseEventAt (s.sendEq, { x, 30 }));
    EXPECT_EQ (s.choice(), (float) cell);
    EXPECT_EQ (s.sendEq.selectedIndex(), cell);
}

// Five cells of about 62 pixels, each at both its edges.
INSTANTIATE_TEST_SUITE_P (BothEdgesOfEveryCell, SendEqCellUnder,
    testing::Values (std::pair { 0, 0 }, std::pair { 61, 0 }, std::pair { 62, 1 }, std::pair { 123, 1 },
        std::pair { 124, 2 }, std::pair { 185, 2 }, std::pair { 186, 3 }, std::pair { 247, 3 }, std::pair { 248, 4 },
        std::pair { 309, 4 }),
    [] (const auto& row) { return std::to_string (row.param.first) + "px"; });

TEST (SendEqSwitch, IgnoresReleasesOutsideAndFollowsTheHostAndTheHover)
{
    Switch s;
    s.sendEq.mouseUp (test::mouseEventAt (s.sendEq, { 309, 30 }));
    ASSERT_EQ (s.choice(), 4.0f);

    for (auto outside : { juce::Point<int> { 310, 30 }, { 100, 60 }, { -1, 30 } })
        s.sendEq.mouseUp (test::mouseEventAt (s.sendEq, outside));
    EXPECT_EQ (s.choice(), 4.0f);

    // The host moves it without a click.
    test::setPlain (s.processor.parameters, "sendEq", 2.0f);
    EXPECT_EQ (s.sendEq.selectedIndex(), 2);

    s.sendEq.mouseMove (test::mouseEventAt (s.sendEq, { 70, 30 }));
    EXPECT_EQ (s.sendEq.hoveredIndex(), 1);
    s.sendEq.mouseExit (test::mouseEventAt (s.sendEq, { 400, 30 }));
    EXPECT_EQ (s.sendEq.hoveredIndex(), -1);
}

TEST (SendEqSwitch, DrawsEachFiltersResponseAgainstTheZeroDecibelLine)
{
    Switch s;
    const auto& p = s.look.palette;
    const auto image = s.sendEq.createComponentSnapshot (s.sendEq.getLocalBounds());

    // The selected "Off" cell is raised; the 0 dB line of the other cells sits at y 13.
    EXPECT_TRUE (test::near (image.getPixelAt (20, 10), p.raised, 3));
    const float cellWidth = 308.0f / 5.0f;
    const auto curveX = [&] (int cell, int n)
    { return juce::roundToInt (4.0f + cell * cellWidth + 9.0f + n * (cellWidth - 18.0f) / 40.0f); };

    // Where a curve runs: the first ink from the top of the curve box in a column, past the 0 dB line.
    const auto curveTop = [&] (int x)
    {
        for (int y = 10; y < 40; ++y)
            if (y != 13 && ! test::near (image.getPixelAt (x, y), p.well, 6))
                return y;
        return -1;
    };
    // High cut: on the 0 dB line well into the kilohertz range; low cut: near the bottom at 40 Hz.
    EXPECT_NEAR (curveTop (curveX (2, 20)), 12, 1);
    EXPECT_GE (curveTop (curveX (1, 0)), 30); // about -23 dB at 40 Hz: below -15 dB for sure
    // At 800 Hz (n = 20) Both + dip lies about 6 dB (6 pixels) under Both.
    EXPECT_GT (curveTop (curveX (4, 20)), curveTop (curveX (3, 20)) + 3);
}
