/*
 * These tests fix the family's two colour columns, light and dark, and the look-and-feel that
 * switches between them. Switching must replace the palette and the colour ids of the stock JUCE
 * widgets together, and going back must leave nothing dark behind. The later tests cover what
 * draws with the palette: shadows that scale with the theme, the font with its fallback, and
 * captions, which are drawn into an image and checked pixel by pixel.
 */
#include "family/Palette.h"

#include <gtest/gtest.h>

namespace
{
// Flattens the colours into one list in a fixed order, the same as in the expected values below. A
// colour added to the palette is not tested until it is added here and to both lists.
// shadowStrength is no colour and is compared separately.
std::vector<juce::uint32> columnOf (const FamilyPalette& p)
{
    return { p.backgroundTop.getARGB(), p.backgroundBottom.getARGB(), p.panel.getARGB(), p.overlay.getARGB(),
        p.text.getARGB(), p.textMuted.getARGB(), p.track.getARGB(), p.accent.getARGB(), p.alert.getARGB(),
        p.onAccent.getARGB(), p.thumb.getARGB(), p.well.getARGB(), p.raised.getARGB(), p.leaf.getARGB() };
}

// The ids compared after a round trip through dark. One that the look sets but that is missing
// here could stay dark unnoticed.
const int familyColourIds[] { juce::Slider::textBoxTextColourId, juce::Slider::textBoxOutlineColourId,
    juce::Slider::textBoxBackgroundColourId, juce::Slider::textBoxHighlightColourId, juce::Label::textColourId,
    juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId, juce::TextEditor::highlightColourId,
    juce::CaretComponent::caretColourId };
} // namespace

TEST (Palette, BothColumnsAreTheFamilysColours)
{
    FamilyLookAndFeel lnf;
    EXPECT_FALSE (lnf.dark);
    EXPECT_EQ (columnOf (lnf.palette),
        (std::vector<juce::uint32> { 0xFFF8F4EC, 0xFFEEE9DF, 0xFFFDFBF6, 0x00000000, 0xFF26231E, 0xFF8F897E, 0xFFE6E0D4,
            0xFFEF7D2D, 0xFFD8444F, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFEDE8DE, 0xFFFFFFFF, 0xFF5F9A48 }));
    EXPECT_EQ (lnf.palette.shadowStrength, 1.0f);

    lnf.setDark (true);
    EXPECT_EQ (columnOf (lnf.palette),
        (std::vector<juce::uint32> { 0xFF1F1D1A, 0xFF151412, 0xFF2A2724, 0x0FFFFFFF, 0xFFEFECE6, 0xFF958E83, 0xFF3B3833,
            0xFFFF9447, 0xFFFF6B7A, 0xFF1F1005, 0xFFF2F3F5, 0xFF1B1A17, 0xFF403C36, 0xFF86C065 }));
    EXPECT_EQ (lnf.palette.shadowStrength, 3.2f);
    // The dark accent made translucent: 0x4C is 76 of 255, about 30 percent. The slider's
    // highlight below uses 0x40, about 25 percent.
    EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x4CFF9447u);
    EXPECT_EQ (lnf.findColour (juce::Slider::textBoxHighlightColourId).getARGB(), 0x40FF9447u);
}

TEST (Palette, DarkThenLightRestoresEveryColourAndColourId)
{
    // An untouched look is the reference, so a value that setDark (true) changes and setDark
    // (false) forgets shows up as a difference.
    FamilyLookAndFeel fresh, toggled;
    toggled.setDark (true);
    toggled.setDark (false);
    EXPECT_EQ (columnOf (toggled.palette), columnOf (fresh.palette));
    EXPECT_EQ (toggled.palette.shadowStrength, fresh.palette.shadowStrength);
    for (int id : familyColourIds)
        EXPECT_EQ (toggled.findColour (id), fresh.findColour (id)) << std::hex << id;
    // The light column's muted text colour, so label text follows the palette.
    EXPECT_EQ (fresh.findColour (juce::Label::textColourId).getARGB(), 0xFF8F897Eu);
    EXPECT_EQ (fresh.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
}

TEST (Palette, AComponentUnderAnotherLookGetsTheLightColumn)
{
    juce::LookAndFeel_V4 plain;
    juce::Component component;
    component.setLookAndFeel (&plain);
    // With no family look to ask, familyPalette falls back to the light column instead of failing.
    EXPECT_EQ (columnOf (familyPalette (component)), columnOf (FamilyPalette::light()));

    FamilyLookAndFeel family;
    family.setDark (true);
    component.setLookAndFeel (&family);
    EXPECT_EQ (familyPalette (component).text, juce::Colour (0xFFEFECE6));
    // The look is declared after the component and so destroyed before it. JUCE asserts when a
    // look is deleted while a component still uses it.
    component.setLookAndFeel (nullptr);
}

TEST (Palette, ShadowsScaleWithTheThemeUpToTheirCap)
{
    auto light = FamilyPalette::light(), dark = FamilyPalette::dark();
    EXPECT_EQ (family::shadowColour (light, 0.1f, 0.5f).getAlpha(), juce::roundToInt (0.1f * 255.0f));
    // The strength is multiplied by the palette's shadowStrength: 0.1 * 3.2 = 0.32.
    EXPECT_EQ (family::shadowColour (dark, 0.1f, 0.5f).getAlpha(), juce::roundToInt (0.32f * 255.0f));
    // 0.2 * 3.2 = 0.64 is over the cap given as the last argument, so 0.5 is used.
    EXPECT_EQ (family::shadowColour (dark, 0.2f, 0.5f).getAlpha(), juce::roundToInt (0.5f * 255.0f));
    EXPECT_EQ (family::shadowColour (light, 0.0f, 0.5f), juce::Colours::transparentBlack);
    // 0.5 * 3.2 = 1.6 stays under a cap of 2.0 but is more than an alpha can hold, so the result
    // is opaque black.
    EXPECT_EQ (family::shadowColour (dark, 0.5f, 2.0f), juce::Colours::black);
}

TEST (Fonts, FallBackToTheCompiledInFaceWithALightWeight)
{
    // The fallback can be seen only where the preferred face is not installed.
    if (juce::Font::findAllTypefaceNames().contains ("Helvetica Neue"))
        GTEST_SKIP() << "this system has Helvetica Neue";

    const auto light = familyFont (12.0f, true), regular = familyFont (13.0f, false);
    EXPECT_EQ (light.getTypefacePtr()->getName(), "Inter");
    EXPECT_TRUE (light.getTypefacePtr()->getStyle().containsIgnoreCase ("Light")) << light.getTypefacePtr()->getStyle();
    EXPECT_FALSE (regular.getTypefacePtr()->getStyle().containsIgnoreCase ("Light"));
    EXPECT_FLOAT_EQ (light.getHeight(), 12.0f);
    // The regular font is brought from 13 to 12 first, so the widths differ by weight and not by
    // size. One percent is allowed for faces of nearly equal width.
    EXPECT_LT (family::compat::stringWidth (light, "Decay"),
        family::compat::stringWidth (regular.withHeight (12.0f), "Decay") * 1.01f);
}

TEST (Caption, StaysInTheTopFourteenPixels)
{
    FamilyLookAndFeel lnf;
    // Cleared to transparent, so a pixel with any alpha is ink from the caption.
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    {
        // The block ends the Graphics before the pixels are read, since a native context may
        // finish its drawing only on release.
        juce::Graphics g (image);
        family::drawCaption (g, lnf, "Pre-delay", image.getBounds());
    }

    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++inked;
                ASSERT_LT (y, 14) << x;
            }
    // Without a minimum, a caption that drew nothing would pass the check above.
    EXPECT_GT (inked, 20);

    // Too long for its width: cut with an ellipsis, never past the area.
    juce::Image narrow (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (narrow);
        // The area covers x 10 to 60 of an 80 wide image, which leaves room on both sides to catch
        // ink that spills over.
        family::drawCaption (g, lnf, "A caption far too long for this", { 10, 0, 50, 20 });
    }
    for (int y = 0; y < narrow.getHeight(); ++y)
        for (int x : { 0, 5, 9, 61, 70, 79 })
            ASSERT_EQ (narrow.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
