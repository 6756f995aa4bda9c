/*
 * Sets the fields of a room view by hand and checks what RoomPicture derives from them: the time
 * axis, the describing line, the decay's shape and the band ratios. Most tests need no painting;
 * after each change of a field they build a new RoomPicture and read its numbers. The last one
 * paints the view and counts pixels near the palette's colours. View supplies both kinds with a
 * sized view, and loadRoom() fills in a measured room where one is needed.
 */
#include "editor/RoomPicture.h"

#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
const juce::String dot = juce::String ("  ") + juce::String::charToString (0x00B7) + "  ";

// The view at its size in the editor, with the editor's look.
struct View
{
    View()
    {
        view.setSize (708, 188);
        view.lookAndFeel = &look;
    }

    // A loaded room whose envelope falls 60 dB across its length, as a measured room does.
    void loadRoom (double seconds)
    {
        view.space = room::roomFileSpace;
        view.roomName = "Chapel";
        view.roomSeconds = seconds;
        view.roomChannels = 1;
        view.envelope.resize (300);
        for (size_t i = 0; i < view.envelope.size(); ++i)
            view.envelope[i] = 1.0f - (float) i / 300.0f;
    }

    juce::Image picture() { return view.createComponentSnapshot (view.getLocalBounds()); }

    // Pixels of the plot (above the axis, right of the direct sound) in about the accent colour.
    int accentPixels (const juce::Image& image) const
    {
        int count = 0;
        for (int y = 28; y < 106; ++y)
            for (int x = 14; x < 700; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0x40
                    && test::near (
                        c.withAlpha ((juce::uint8) 255), look.palette.accent.withAlpha ((juce::uint8) 255), 40))
                    ++count;
        return count;
    }

    // Declared before the view, which keeps a pointer to it, so that it outlives the view.
    FamilyLookAndFeel look;
    RoomAudioProcessorEditor::RoomView view;
};
} // namespace

class GridStep : public testing::TestWithParam<std::pair<float, double>>
{
};

TEST_P (GridStep, KeepsTheAxisToNineDivisions)
{
    // total = 1.25 decay + pre-delay + 50 ms, at least 0.6 s
    const auto [decay, step] = GetParam();
    View v;
    v.view.predelay = 0.0f;
    v.view.decay = decay;
    EXPECT_DOUBLE_EQ (RoomPicture (v.view).gridStep(), step) << RoomPicture (v.view).total;
}

// Each step is the one that keeps the axis within nine divisions. Decay 0.2 gives 0.3 s, raised to
// 0.6, so six steps of 0.1. Decay 3.112 gives 3.94 s, about eight steps of 0.5, where 0.2 would
// need twenty. Decay 10 gives 12.55 s, too long for steps of 1.
INSTANTIATE_TEST_SUITE_P (Decays, GridStep,
    testing::Values (std::pair { 0.2f, 0.1 }, std::pair { 1.14f, 0.2 }, std::pair { 3.112f, 0.5 },
        std::pair { 6.712f, 1.0 }, std::pair { 10.0f, 2.0 }),
    [] (const auto& row) { return "Step" + std::to_string ((int) (row.param.second * 1000.0)) + "ms"; });

TEST (RoomView, DescribesTheSpaceInOneLine)
{
    View v;
    EXPECT_EQ (RoomPicture (v.view).description(),
        "Room" + dot + "7 " + juce::String::charToString (0x00D7) + " 5 m" + dot + "1.6 s");

    v.view.space = 3;
    v.view.size = 0.0f;
    const RoomPicture plate (v.view);
    EXPECT_EQ (plate.description(), "Plate" + dot + "1.6 s");
    EXPECT_NEAR (plate.tailStart, 0.020 * 0.55 + 0.008, 1e-6)
        << "the plate's tail starts 20 ms x 0.55 after the pre-delay";

    // The space is a room file but no room has been loaded, so the axis falls back to its shortest
    // length.
    v.view.space = room::roomFileSpace;
    const RoomPicture empty (v.view);
    EXPECT_EQ (empty.description(), "Room file" + dot + "no room loaded");
    EXPECT_DOUBLE_EQ (empty.total, 0.6);
}

TEST (RoomView, ALongRoomIsCutAndFadedAtTheDecayAndAShortOneIsPlayedWhole)
{
    View shortened, full;
    shortened.loadRoom (3.0);
    full.loadRoom (3.0);
    shortened.view.decay = 2.0f;
    full.view.decay = 10.0f;
    const RoomPicture cut (shortened.view), whole (full.view);

    // The 3 s room is stretched by the size to 3 x 1.0222 = 3.067 s. A decay of 2 s cuts it there,
    // while one of 10 s lies beyond its end and leaves it whole.
    EXPECT_NEAR (cut.sizeScale, 1.0222, 1e-3);
    EXPECT_NEAR (cut.roomLength, 3.067, 1e-3);
    EXPECT_DOUBLE_EQ (cut.played, 2.0);
    EXPECT_TRUE (cut.cut);
    EXPECT_EQ (cut.description(), "Chapel" + dot + "mono" + dot + "2.0 s");
    EXPECT_FALSE (whole.cut);
    EXPECT_DOUBLE_EQ (whole.played, whole.roomLength);

    // The last 0.4 s before the cut fade linearly to nothing; before them the room is as it is.
    const double p = cut.predelay;
    // Dividing by the uncut room cancels the envelope and leaves the fade, (2.0 - u) / 0.4 held to
    // at most 1: at 1.7 s it is 0.3 / 0.4 = 0.75.
    for (auto [u, fade] : { std::pair { 1.5, 1.0 }, { 1.7, 0.75 }, { 1.9, 0.25 } })
        EXPECT_NEAR (cut.tailAmplitude (p + u) / whole.tailAmplitude (p + u), fade, 1e-5) << u;
    EXPECT_EQ (cut.tailAmplitude (p + 2.0), 0.0f);
}

TEST (RoomView, TellsHowTheRoomPlaysItsChannels)
{
    View v;
    v.loadRoom (3.0);
    v.view.decay = 2.0f;
    for (const auto& [channels, layout] : { std::pair { 1u, "mono" }, { 2u, "stereo" }, { 4u, "true stereo" } })
    {
        v.view.roomChannels = channels;
        EXPECT_EQ (RoomPicture (v.view).description(), "Chapel" + dot + layout + dot + "2.0 s");
    }
}

TEST (RoomView, EarlyScalesTheRoomsFirstEightyMilliseconds)
{
    View v;
    v.loadRoom (2.0);
    // Without a pre-delay the times below count from the start of the room itself.
    v.view.predelay = 0.0f;
    const auto at = [&] (float early, double t)
    {
        v.view.early = early;
        return RoomPicture (v.view).tailAmplitude (t);
    };
    // Early at 70 is the neutral setting the others are measured against. At 0 it silences the
    // room at 40 ms, gives half at 120 ms and no longer acts at 200 ms.
    const auto untouched = at (70.0f, 0.04);
    EXPECT_GT (untouched, 0.8f);
    EXPECT_EQ (at (0.0f, 0.04), 0.0f);
    EXPECT_NEAR (at (0.0f, 0.12), at (70.0f, 0.12) * 0.5f, 1e-6f); // half way back at 120 ms
    EXPECT_EQ (at (0.0f, 0.2), at (70.0f, 0.2));
}

TEST (RoomView, BandBarsFollowBassAndHighs)
{
    // The engine's own mapping, in its single precision.
    EXPECT_FLOAT_EQ ((float) RoomPicture::lowRatio (-100.0), 0.4f);
    EXPECT_FLOAT_EQ ((float) RoomPicture::lowRatio (0.0), 1.0f);
    EXPECT_FLOAT_EQ ((float) RoomPicture::lowRatio (100.0), 2.0f);
    EXPECT_NEAR (RoomPicture::highRatio (0.0), 0.097365126, 1e-7);
    // Values below 0 are held at 0, so they give the same ratio and not a smaller one.
    EXPECT_EQ (RoomPicture::highRatio (-10.0), RoomPicture::highRatio (0.0));
    EXPECT_EQ (RoomPicture::highRatio (100.0), 1.0);
}

TEST (RoomView, DrawsTheSameOnEveryPaintAndNothingOfARoomThatIsNotThere)
{
    View v;
    // Two paints of an unchanged view must agree in each pixel; anything random or carried over
    // from one paint to the next would show as a difference.
    const auto first = v.picture(), second = v.picture();
    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);
    EXPECT_GT (v.accentPixels (first), 200) << "tail bars and reflections";

    // Room file without a room: no bars, no reflections, no marker: the plot has no accent or alert.
    v.view.space = room::roomFileSpace;
    const auto empty = v.picture();
    EXPECT_EQ (v.accentPixels (empty), 0);
    EXPECT_FALSE (test::inked (empty, { 8, 28, 692, 78 }, v.look.palette.alert, 40));
}
