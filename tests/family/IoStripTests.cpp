/*
 * These tests build the strip of gain knobs and switches on a fake host and check its layout, its
 * link to the host's parameters and what it paints. Control travels both ways: a knob or switch
 * changed with a synchronous notification must show in the host's state at once, and a parameter
 * changed by the host must show on the switch. Painting is checked by taking a snapshot and
 * looking at single pixels or at the ink inside a rectangle. Ticks are made by calling the timer
 * callback by hand, so no message loop has to run.
 */
#include "family/IoStrip.h"
#include "family/JuceCompat.h"

#include "support/Children.h"
#include "support/FakeIoHost.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
using test::childrenOf;

// The strip with its knobs (in, out) and switches found the way a user sees them.
struct Strip
{
    // The host must outlive this struct, because the strip goes on reading from it. The tests
    // ensure that by declaring the host first.
    explicit Strip (test::FakeIoHost& host)
        : strip (host)
    {
        // The expected positions below hold for a width of 600.
        strip.setSize (600, family::IoStrip::height);
        // The order of the children decides which knob is which. The layout test pins it, with the
        // first at the left end and the second at the right.
        const auto sliders = childrenOf<juce::Slider> (strip);
        in = sliders.at (0);
        out = sliders.at (1);
        bypass = childrenOf<family::BypassToggle> (strip).at (0);
        const auto match = childrenOf<family::IoStrip::MatchButton> (strip);
        // Null unless the host was built with matching on, so a test that uses this pointer needs
        // FakeIoHost (true).
        matchButton = match.empty() ? nullptr : match.front();
    }

    family::IoStrip strip;
    juce::Slider *in, *out;
    family::BypassToggle* bypass;
    family::IoStrip::MatchButton* matchButton;
};
} // namespace

TEST (IoStrip, LaysOutKnobsAtTheEndsAndCentresTheSwitches)
{
    // The two hosts differ in one flag, which decides whether the strip has a match button.
    test::FakeIoHost plain, matching (true);
    Strip without (plain), with (matching);

    EXPECT_EQ (without.in->getBounds(), juce::Rectangle<int> (4, 6, 56, 60));
    EXPECT_EQ (without.out->getBounds(), juce::Rectangle<int> (540, 6, 56, 60));
    // Centred when alone: 258 + 84 / 2 = 300, half of the strip's 600.
    EXPECT_EQ (without.bypass->getBounds(), juce::Rectangle<int> (258, 25, 84, 28));
    EXPECT_EQ (without.matchButton, nullptr);

    ASSERT_NE (with.matchButton, nullptr);
    // With matching, the button, its readout and the bypass switch are centred as one group. It
    // runs from 171 to 345 + 84 = 429, and the middle of that is 300 again.
    EXPECT_EQ (with.matchButton->getBounds(), juce::Rectangle<int> (171, 25, 80, 28));
    EXPECT_EQ (with.bypass->getBounds(), juce::Rectangle<int> (345, 25, 84, 28));
}

TEST (IoStrip, KnobsAndSwitchesDriveTheirParameters)
{
    test::FakeIoHost host (true);
    Strip s (host);

    EXPECT_EQ (s.in->getValue(), -6.0);
    EXPECT_EQ (s.in->getTextFromValue (s.in->getValue()), "-6.0 dB");
    EXPECT_EQ (s.in->getTextBoxWidth(), 56);
    EXPECT_TRUE (s.in->isTextBoxEditable());
    EXPECT_FALSE (s.in->getWantsKeyboardFocus());

    // The synchronous notification runs the listeners before setValue returns, so the parameter
    // can be read on the next line.
    s.out->setValue (4.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue ("outGain")->load(), 4.5f);

    // Double-click: In returns to its parameter's default, Out to 0 dB.
    s.in->setValue (3.0, juce::sendNotificationSync);
    // Both knobs are away from their reset values here, In at 3.0 and Out at 4.5, so the
    // double-click has something to undo.
    for (auto* knob : { s.in, s.out })
        knob->mouseDoubleClick (test::mouseEventAt (*knob, knob->getLocalBounds().getCentre()));
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue ("inGain")->load(), -6.0f);
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue ("outGain")->load(), 0.0f);
    s.out->setValue (4.5, juce::sendNotificationSync);

    s.bypass->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (host.state.getRawParameterValue ("bypass")->load(), 1.0f);
    s.matchButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (host.state.getRawParameterValue ("gainMatch")->load(), 1.0f);

    // And back: the host's change shows on the switch.
    host.state.getParameter ("bypass")->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (s.bypass->getToggleState());
    EXPECT_FALSE (s.bypass->getWantsKeyboardFocus());
}

TEST (IoStrip, WritesTheMatchCorrectionWithATrueMinus)
{
    // The minus is U+2212, not the ASCII hyphen that the knob's own text uses. One decimal is
    // kept, so -3.04 becomes 3.0 after the sign.
    EXPECT_EQ (family::IoStrip::matchText (-3.04f), juce::String::charToString (0x2212) + "3.0 dB");
    // Zero counts as positive and gets a plus.
    EXPECT_EQ (family::IoStrip::matchText (0.0f), "+0.0 dB");
    EXPECT_EQ (family::IoStrip::matchText (2.26f), "+2.3 dB");
}

namespace
{
// The gap between the two switches in a 600 wide strip: it starts 8 pixels after the match
// button's end at 251 and stops at 325, 20 before the bypass switch.
const juce::Rectangle<int> matchReadout (259, 25, 66, 28);
} // namespace

TEST (IoStrip, ShowsNoMatchCorrectionWhileMatchIsOff)
{
    test::FakeIoHost host (true);
    Strip s (host);
    // A correction is set although matching is off, so an empty readout shows that the switch
    // hides it and not that there is nothing to show.
    host.stage.shownMatchDb = -3.04f;
    const auto image = s.strip.createComponentSnapshot (s.strip.getLocalBounds());
    EXPECT_FALSE (test::inked (image, matchReadout, FamilyPalette::light().text, 40));
}

class MatchReadout : public testing::TestWithParam<float>
{
};

TEST_P (MatchReadout, ShowsTheCorrectionFromItsLeftEdgeAsWideAsItIsSet)
{
    const float correction = GetParam();
    test::FakeIoHost host (true);
    Strip s (host);
    s.matchButton->setToggleState (true, juce::sendNotificationSync);
    host.stage.shownMatchDb = correction;
    const auto image = s.strip.createComponentSnapshot (s.strip.getLocalBounds());
    // This point lies above the switches, which start at y 25, and between the knobs, so it shows
    // the strip's bare background.
    EXPECT_TRUE (test::near (image.getPixelAt (300, 5), FamilyPalette::light().backgroundBottom));
    const auto ink = test::inkedColumns (image, matchReadout);
    // Measured with the font and text the readout is expected to use, so the check follows the
    // installed typeface instead of a fixed pixel count.
    const auto width = family::compat::stringWidth (familyFont (12.0f, true), family::IoStrip::matchText (correction));
    // Ink must begin by x 261. Text centred in the rectangle would start further right.
    EXPECT_LE (ink.getStart(), matchReadout.getX() + 2);
    EXPECT_NEAR ((float) ink.getLength(), width, 3.0f);
}

INSTANTIATE_TEST_SUITE_P (Corrections, MatchReadout, testing::Values (-3.04f, 12.0f),
    [] (const auto& row) { return row.param < 0.0f ? std::string ("Cut") : std::string ("Boost"); });

TEST (IoStrip, FollowsTheThemeWithinOneTickKnobTextIncluded)
{
    test::FakeIoHost host;
    Strip s (host);
    // The value box is the label that the slider creates inside itself.
    auto* valueBox = childrenOf<juce::Label> (*s.in).at (0);
    EXPECT_EQ (valueBox->findColour (juce::Label::textColourId), FamilyPalette::light().textMuted);

    host.dark = true;
    s.strip.timerCallback();
    const auto dark = FamilyPalette::dark();
    // Looked up again because a JUCE slider replaces its value box when its look changes. The
    // earlier pointer may no longer be valid.
    valueBox = childrenOf<juce::Label> (*s.in).at (0);
    EXPECT_EQ (valueBox->findColour (juce::Label::textColourId), dark.textMuted);
    const auto image = s.strip.createComponentSnapshot (s.strip.getLocalBounds());
    // Empty strip between the In knob, which ends at 60, and the bypass switch, which starts at
    // 258.
    EXPECT_TRUE (test::near (image.getPixelAt (150, 40), dark.backgroundBottom));
    // The top row is a hairline: the muted text colour at alpha 0x29, about 16 percent, laid over
    // the background.
    EXPECT_TRUE (test::near (
        image.getPixelAt (150, 0), dark.backgroundBottom.overlaidWith (dark.textMuted.withAlpha ((juce::uint8) 0x29))));
}

TEST (IoStrip, BypassIsAnAlertPillWhenOnAndAnOutlineWhenOff)
{
    family::BypassToggle bypass;
    bypass.setSize (84, 28);
    const auto& p = FamilyPalette::light();
    // Halfway down and just inside the left end. Alpha 0 means that the pill is not filled while
    // off, so whatever lies behind it shows through.
    EXPECT_EQ (bypass.createComponentSnapshot (bypass.getLocalBounds()).getPixelAt (10, 14).getAlpha(), 0);
    bypass.setToggleState (true, juce::dontSendNotification);
    const auto on = bypass.createComponentSnapshot (bypass.getLocalBounds());
    EXPECT_EQ (on.getPixelAt (10, 14), p.alert);
    EXPECT_TRUE (test::inked (on, { 20, 6, 44, 16 }, p.onAccent));
    EXPECT_TRUE (bypass.getClickingTogglesState());
    EXPECT_TRUE (bypass.getTooltip().startsWith ("Bypass: plays the sound as it came in"));
}
