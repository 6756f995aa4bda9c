/*
 * Checks the focus ring by snapshotting a small frame before and after the ring is shown on a
 * control, once for each theme.
 */
#include "family/FocusRing.h"

#include "support/Pixels.h"

#include <gtest/gtest.h>

// A 100 x 40 control at (50, 30): the ring's left edge runs 3 pixels out, at x 47.
TEST (FocusRing, OutlinesTheShownControlInTheThemesAccentAndNothingElse)
{
    for (const bool dark : { false, true })
    {
        juce::Component frame, control;
        family::FocusRing ring;
        frame.setSize (200, 100);
        frame.addAndMakeVisible (control);
        control.setBounds (50, 30, 100, 40);
        // Added last, the ring lies above the control and covers the whole frame, which is why it
        // must let clicks through.
        frame.addAndMakeVisible (ring);
        ring.setBounds (frame.getLocalBounds());
        ring.isDark = [dark] { return dark; };

        // The left area spans x 45 to 49 and the control starts at 50, so accent found there can
        // only be the ring's.
        const juce::Rectangle<int> leftEdge (45, 45, 5, 10), inside (60, 40, 80, 20);
        const auto accent = (dark ? FamilyPalette::dark() : FamilyPalette::light()).accent;
        const auto otherAccent = (dark ? FamilyPalette::light() : FamilyPalette::dark()).accent;

        EXPECT_FALSE (test::inked (frame.createComponentSnapshot (frame.getLocalBounds()), leftEdge, accent));

        ring.show (&control);
        const auto image = frame.createComponentSnapshot (frame.getLocalBounds());
        EXPECT_TRUE (test::inked (image, leftEdge, accent)) << (dark ? "dark" : "light");
        EXPECT_FALSE (test::inked (image, leftEdge, otherAccent, 6)) << (dark ? "dark" : "light");
        EXPECT_FALSE (test::inked (image, inside, accent)) << "the control itself is left as it is";
        // Both start true, so a false can only have come from the ring.
        bool takesClicks = true, childrenTakeClicks = true;
        ring.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks);
    }
}
