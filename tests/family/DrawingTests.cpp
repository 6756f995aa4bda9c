// The kit's drawing, checked on rendered images at pixels whose colour the look decides.

#include "family/Palette.h"

#include "support/Pixels.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

namespace
{
using test::describe;
using test::inked;
using test::near;

// The image starts cleared, so a pixel whose alpha is still 0 afterwards got no paint, which
// several tests rely on. The callback runs before this returns, so it may capture the caller's
// locals by reference.
juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}
} // namespace

namespace
{
/** A colour of the light or dark palette, or one worked out from it. */
using PaletteColour = juce::Colour (*) (const FamilyPalette&);

// Each row's leading string goes to the test::Row base. fill is a function rather than a colour
// because the palette belongs to the look, which the test creates only when it runs.
struct ButtonFill : test::Row
{
    bool enabled, quiet, highlighted, down;
    PaletteColour fill;
};

class ButtonBackground : public testing::TestWithParam<ButtonFill>
{
};
} // namespace

// Highlight and press are passed as arguments, so no mouse is simulated, while enablement and
// quietness are read off the button itself.
TEST_P (ButtonBackground, FillFollowsStateQuietnessAndEnablement)
{
    const auto& c = GetParam();
    FamilyLookAndFeel lnf;
    juce::TextButton button ("Load room...");
    button.setBounds (0, 0, 120, 26);
    button.setEnabled (c.enabled);
    button.getProperties().set ("quiet", c.quiet);
    const auto image
        = drawn (120, 26, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, c.highlighted, c.down); });

    // Inside the pill, clear of its round ends and of the quiet outline.
    EXPECT_TRUE (near (image.getPixelAt (20, 13), c.fill (lnf.palette))) << describe (image.getPixelAt (20, 13));
    // Outside the pill's round end: nothing.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

// The rows also fix precedence: disabled beats highlighted and down, and down beats highlighted
// rather than combining with it. For the worked-out rows, an accent channel of 239 would give 255
// - 16 / 1.1 = 240 when highlighted and 239 / 1.2 = 199 when pressed, fractions dropped.
INSTANTIATE_TEST_SUITE_P (EveryState, ButtonBackground,
    testing::Values (ButtonFill { "DisabledHighlightedDown", false, false, true, true,
                         [] (const FamilyPalette& p) { return p.track; } },
        ButtonFill { "DisabledQuiet", false, true, false, false, [] (const FamilyPalette& p) { return p.track; } },
        ButtonFill { "Idle", true, false, false, false, [] (const FamilyPalette& p) { return p.accent; } },
        // each channel 255 - (255 - c) / 1.1
        ButtonFill { "Highlighted", true, false, true, false,
            [] (const FamilyPalette&) { return juce::Colour (240, 136, 64); } },
        // each channel c / 1.2
        ButtonFill { "HighlightedDown", true, false, true, true,
            [] (const FamilyPalette&) { return juce::Colour (199, 104, 37); } },
        ButtonFill { "QuietIdle", true, true, false, false,
            [] (const FamilyPalette&) { return juce::Colours::transparentBlack; } },
        ButtonFill { "QuietHighlighted", true, true, true, false,
            [] (const FamilyPalette& p) { return p.accent.withAlpha (0.15f); } },
        ButtonFill {
            "QuietDown", true, true, false, true, [] (const FamilyPalette& p) { return p.accent.withAlpha (0.25f); } }),
    test::RowName());

namespace
{
// notText names the colour a wrong branch would pick, so a row fails both when its own colour is
// missing and when a neighbouring case's colour turns up.
struct TextColours : test::Row
{
    bool enabled, quiet;
    PaletteColour text, notText;
};

class ButtonText : public testing::TestWithParam<TextColours>
{
};
} // namespace

TEST_P (ButtonText, IsMutedWhenDisabledAccentWhenQuietElseOnAccent)
{
    const auto& c = GetParam();
    FamilyLookAndFeel lnf;
    lnf.setDark (true); // onAccent is not white in the dark theme: a fair test of every colour
    juce::TextButton button ("HALL");
    button.setBounds (0, 0, 120, 26);
    button.setEnabled (c.enabled);
    button.getProperties().set ("quiet", c.quiet);
    const auto image = drawn (120, 26, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); });

    // The searched area is 40 to 80 across and 6 to 20 down, the middle of the button, where the
    // word falls. The unwanted colour is searched for over the whole image.
    EXPECT_TRUE (inked (image, { 40, 6, 40, 14 }, c.text (lnf.palette)));
    EXPECT_FALSE (inked (image, image.getBounds(), c.notText (lnf.palette), 4));
}

INSTANTIATE_TEST_SUITE_P (DarkTheme, ButtonText,
    testing::Values (TextColours { "DisabledQuiet", false, true, [] (const FamilyPalette& p) { return p.textMuted; },
                         [] (const FamilyPalette& p) { return p.accent; } },
        TextColours { "Disabled", false, false, [] (const FamilyPalette& p) { return p.textMuted; },
            [] (const FamilyPalette& p) { return p.onAccent; } },
        TextColours { "Quiet", true, true, [] (const FamilyPalette& p) { return p.accent; },
            [] (const FamilyPalette& p) { return p.onAccent; } },
        TextColours { "Plain", true, false, [] (const FamilyPalette& p) { return p.onAccent; },
            [] (const FamilyPalette& p) { return p.textMuted; } }),
    test::RowName());

TEST (Drawing, AQuietIdleButtonHasAnAccentOutlineAndTextAndAnEmptyInside)
{
    FamilyLookAndFeel lnf;
    lnf.setDark (true);
    const auto& p = lnf.palette;
    juce::TextButton quiet ("Load");
    quiet.getProperties().set ("quiet", true);
    quiet.setLookAndFeel (&lnf);
    quiet.setBounds (0, 0, 120, 26);
    const auto image = quiet.createComponentSnapshot (quiet.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (20, 13).getAlpha(), 0);
    // Halfway along the top edge the outline runs straight, clear of the round ends. 0xB2 is 178
    // of 255, about 70 percent.
    EXPECT_TRUE (near (image.getPixelAt (60, 1), p.accent.withAlpha ((juce::uint8) 0xB2), 4))
        << describe (image.getPixelAt (60, 1));
    EXPECT_TRUE (inked (image, { 40, 6, 40, 14 }, p.accent));
    quiet.setLookAndFeel (nullptr);
}

// One toggle is drawn in both states, and drawToggleButton reads the state from the component, so
// setToggleState must come before each drawing.
TEST (Drawing, ToggleIsATintedOutlinedPillWhenOnAndAnOutlineWhenOff)
{
    FamilyLookAndFeel lnf;
    const auto& p = lnf.palette;
    juce::ToggleButton toggle ("Post");
    toggle.setBounds (0, 0, 80, 24);

    toggle.setToggleState (true, juce::dontSendNotification);
    auto on = drawn (80, 24, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
    EXPECT_TRUE (near (on.getPixelAt (14, 12), p.accent.withAlpha ((juce::uint8) 0x2B)));
    EXPECT_TRUE (inked (on, { 20, 4, 40, 16 }, p.text));

    toggle.setToggleState (false, juce::dontSendNotification);
    auto off = drawn (80, 24, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
    EXPECT_EQ (off.getPixelAt (14, 12).getAlpha(), 0);
    const auto edge = off.getPixelAt (40, 1); // the 1.3-pixel line covers about two thirds of this row
    // Two thirds of 255 is 170, well above 0x80. Partial cover lowers the alpha and leaves the
    // hue, so the colour is compared with its alpha put back to full.
    EXPECT_GT (edge.getAlpha(), 0x80);
    EXPECT_TRUE (near (edge.withAlpha ((juce::uint8) 0xFF), p.track, 4)) << describe (edge);
    EXPECT_FALSE (inked (off, off.getBounds(), p.accent, 20));
}

namespace
{
struct KnobCase : test::Row
{
    double minimum, value;
    bool leaf, arcExpected;
};

class KnobArc : public testing::TestWithParam<KnobCase>
{
};

// thumbX is a pixel position given straight to the look, not derived from a slider value. barX is
// a pixel the bar must cover, trackOnlyX one it must leave bare, both clear of the thumb.
struct BarCase : test::Row
{
    bool stripLook;
    double minimum, maximum;
    float thumbX;
    int barX, trackOnlyX;
};

class LinearValueBar : public testing::TestWithParam<BarCase>
{
};
} // namespace

TEST_P (KnobArc, GrowsFromZeroOnABipolarRangeAndTurnsGreenForLeaf)
{
    const auto& c = GetParam();
    FamilyLookAndFeel lnf;
    const auto& p = lnf.palette;
    constexpr int size = 80;
    // Angles run clockwise from twelve o'clock, so 1.2 pi to 2.8 pi is a sweep of 288 degrees
    // centred on the top, and the zero of -100 to 100 points straight up.
    const auto start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (c.minimum, 100.0);
    knob.setValue (c.value, juce::dontSendNotification);
    knob.getProperties().set ("leaf", c.leaf);
    const auto position = (float) knob.valueToProportionOfLength (c.value);
    const auto image = drawn (size, size,
        [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, size, size, position, start, end, knob); });
    const auto arcColour = c.leaf ? p.leaf : p.accent;

    // The pointer sits on the arc (radius 32 about the centre) with a dot of the arc's colour.
    const float angle = start + position * (end - start);
    // Sine goes with x and minus cosine with y because the angle starts at the top and y grows
    // downwards. At position 0.5 the angle is 2 pi, so the pointer lies at about (40, 8).
    const juce::Point<int> pointer (
        (int) std::floor (40.0f + 32.0f * std::sin (angle)), (int) std::floor (40.0f - 32.0f * std::cos (angle)));
    EXPECT_TRUE (near (image.getPixelAt (pointer.x, pointer.y), arcColour, 6))
        << describe (image.getPixelAt (pointer.x, pointer.y));

    // Away from the pointer, the arc's colour appears only where a value arc is drawn.
    bool arcSeen = false;
    // Skipping 9 pixels around the pointer keeps its dot from passing for an arc. A true arc
    // reaches well beyond: 60 on the bipolar range covers 0.3 of the sweep, about 48 pixels at
    // radius 32.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (pointer.getDistanceFrom ({ x, y }) > 9 && near (image.getPixelAt (x, y), arcColour, 12))
                arcSeen = true;
    EXPECT_EQ (arcSeen, c.arcExpected);
    EXPECT_FALSE (inked (image, image.getBounds(), c.leaf ? p.accent : p.leaf, 12));
}

INSTANTIATE_TEST_SUITE_P (Ranges, KnobArc,
    testing::Values (KnobCase { "BipolarAtZero", -100.0, 0.0, false, false },
        KnobCase { "BipolarAbove", -100.0, 60.0, false, true },
        KnobCase { "BipolarBelowLeaf", -100.0, -60.0, true, true },
        KnobCase { "UnipolarAtZero", 0.0, 0.0, false, false }, KnobCase { "UnipolarLeaf", 0.0, 50.0, true, true }),
    test::RowName());

// The slider's value is left alone; its range tells the look where zero lies. With -36 to 12 on
// the strip look, zero is at 8 + 184 * 36 / 48 = 146, so a thumb at 60 gives a bar from 60 to 146:
// pixel 100 is covered and 170 is not.
TEST_P (LinearValueBar, StartsAtTheLeftTheCentreOrTheZero)
{
    const auto& c = GetParam();
    FamilyLookAndFeel base;
    family::StripLook strip;
    // A reference keeps the strip look's overrides in force; a copy into a FamilyLookAndFeel would
    // slice them off.
    FamilyLookAndFeel& look = c.stripLook ? strip : base;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (c.minimum, c.maximum);
    const auto image = drawn (200, 40,
        [&] (juce::Graphics& g)
        { look.drawLinearSlider (g, 0, 0, 200, 40, c.thumbX, 0, 0, slider.getSliderStyle(), slider); });

    const auto& p = look.palette;
    // The bar is translucent accent over the track, so the expected colour is blended the same
    // way: 0xB2 is about 70 percent, 0x8C about 55.
    const auto bar = p.track.overlaidWith (p.accent.withAlpha ((juce::uint8) (c.stripLook ? 0xB2 : 0x8C)));
    EXPECT_TRUE (near (image.getPixelAt (c.barX, 20), bar)) << describe (image.getPixelAt (c.barX, 20));
    EXPECT_TRUE (near (image.getPixelAt (c.trackOnlyX, 20), p.track)) << describe (image.getPixelAt (c.trackOnlyX, 20));
    // The thumb: a white face with an accent dot at the slider's position.
    EXPECT_TRUE (near (image.getPixelAt ((int) c.thumbX, 20), p.accent, 4));
    // Seven pixels above the centre line is past the dot but still on the thumb's face.
    EXPECT_TRUE (near (image.getPixelAt ((int) c.thumbX, 20 - 7), p.thumb, 4));
}

// 200 wide: the base look's track runs 14..186 (centre 100), the strip look's 8..192, where the 0
// of -36..12 lies at 146.
INSTANTIATE_TEST_SUITE_P (BothLooks, LinearValueBar,
    testing::Values (BarCase { "BaseFromTheLeftEnd", false, 0.0, 1.0, 150.0f, 30, 175 },
        BarCase { "BaseFromTheCentre", false, -24.0, 24.0, 60.0f, 80, 120 },
        BarCase { "BaseAlwaysFromTheCentre", false, -36.0, 12.0, 60.0f, 80, 120 },
        BarCase { "StripFromZeroAtTheCentre", true, -24.0, 24.0, 60.0f, 80, 120 },
        BarCase { "StripFromZeroOffCentre", true, -36.0, 12.0, 60.0f, 100, 170 },
        BarCase { "StripFromTheLeftEnd", true, 0.0, 1.0, 150.0f, 30, 185 }),
    test::RowName());

// The linear radii, 14 and 8, equal the gap each look leaves at the ends of its track. The knob's
// radius follows its size up to a point: 19 wide gives 9, half rounded down, while 60 x 60 gives
// 12, well short of half.
TEST (Drawing, ThumbRadiiAndLabelFont)
{
    FamilyLookAndFeel base;
    family::StripLook strip;
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (19, 60);
    EXPECT_EQ (base.getSliderThumbRadius (linear), 14);
    EXPECT_EQ (base.getSliderThumbRadius (knob), 9);
    knob.setSize (60, 60);
    EXPECT_EQ (base.getSliderThumbRadius (knob), 12);
    EXPECT_EQ (strip.getSliderThumbRadius (linear), 8);

    juce::Label label;
    EXPECT_FLOAT_EQ (base.getLabelFont (label).getHeight(), 12.0f);
    EXPECT_EQ (base.getLabelFont (label).getTypefaceStyle(), familyFont (12.0f, true).getTypefaceStyle());
}
