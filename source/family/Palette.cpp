/*
 * Supplies the light and dark colours, the typeface and small drawing helpers. setDark() copies
 * one column into the look's palette and part of it into JUCE's colour IDs; paint code reaches the
 * same palette through familyPalette(), by way of the component's current look. Font lookups are
 * done once and kept for the life of the process.
 */
#include "family/Palette.h"

#include "family/JuceCompat.h"

#if FAMILY_HAS_FALLBACK_FONT
#include "FamilyFonts.h"
#endif

FamilyPalette FamilyPalette::light()
{
    // Filled by position, so the values must follow the order of the struct's fields here and in
    // dark(); the last number is shadowStrength.
    return { juce::Colour (0xFFF8F4EC), juce::Colour (0xFFEEE9DF), juce::Colour (0xFFFDFBF6), juce::Colour (0x00000000),
        juce::Colour (0xFF26231E), juce::Colour (0xFF8F897E), juce::Colour (0xFFE6E0D4), juce::Colour (0xFFEF7D2D),
        juce::Colour (0xFFD8444F), juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF), juce::Colour (0xFFEDE8DE),
        juce::Colour (0xFFFFFFFF), juce::Colour (0xFF5F9A48), 1.0f };
}

FamilyPalette FamilyPalette::dark()
{
    return { juce::Colour (0xFF1F1D1A), juce::Colour (0xFF151412), juce::Colour (0xFF2A2724), juce::Colour (0x0FFFFFFF),
        juce::Colour (0xFFEFECE6), juce::Colour (0xFF958E83), juce::Colour (0xFF3B3833), juce::Colour (0xFFFF9447),
        juce::Colour (0xFFFF6B7A), juce::Colour (0xFF1F1005), juce::Colour (0xFFF2F3F5), juce::Colour (0xFF1B1A17),
        juce::Colour (0xFF403C36), juce::Colour (0xFF86C065), 3.2f };
}

FamilyLookAndFeel::FamilyLookAndFeel()
{
    setDark (false);
}

void FamilyLookAndFeel::setDark (bool shouldBeDark)
{
    dark = shouldBeDark;
    // Comes before the setColour calls, which read the new palette.
    palette = dark ? FamilyPalette::dark() : FamilyPalette::light();

    setColour (juce::Slider::textBoxTextColourId, palette.textMuted);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    // The uint8 cast selects the overload that counts alpha from 0 to 255, so 0x40 is about a
    // quarter.
    setColour (juce::Slider::textBoxHighlightColourId, palette.accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::Label::textColourId, palette.textMuted);
    setColour (juce::TextEditor::textColourId, palette.text);
    setColour (juce::TextEditor::backgroundColourId, palette.track);
    setColour (juce::TextEditor::highlightColourId, palette.accent.withAlpha ((juce::uint8) 0x4C));
    setColour (juce::CaretComponent::caretColourId, palette.accent);
}

const FamilyPalette& familyPalette (const juce::Component& component)
{
    // JUCE looks up through the parents for a look, so a child without its own gets its nearest
    // ancestor's. The reference points into that look and must not outlive it.
    if (auto* family = dynamic_cast<const FamilyLookAndFeel*> (&component.getLookAndFeel()))
        return family->palette;

    static const FamilyPalette fallback = FamilyPalette::light();
    return fallback;
}

namespace
{
bool systemHasHelveticaNeue()
{
    // Listing every typeface is slow, so it happens once; a font installed later goes unnoticed
    // until the process restarts.
    static const bool found = juce::Font::findAllTypefaceNames().contains ("Helvetica Neue");
    return found;
}

#if FAMILY_HAS_FALLBACK_FONT
juce::Typeface::Ptr fallbackTypeface (bool light)
{
    static const auto lightFace = juce::Typeface::createSystemTypefaceFor (
        FamilyFonts::InterLight_otf, (size_t) FamilyFonts::InterLight_otfSize);
    static const auto regularFace = juce::Typeface::createSystemTypefaceFor (
        FamilyFonts::InterRegular_otf, (size_t) FamilyFonts::InterRegular_otfSize);
    return light ? lightFace : regularFace;
}
#endif
} // namespace

juce::Font familyFont (float height, bool light)
{
#if FAMILY_HAS_FALLBACK_FONT
    // A face that could not be created is null and falls through to the named font below.
    if (! systemHasHelveticaNeue())
        if (auto face = fallbackTypeface (light))
            return family::compat::font (face, height);
#endif
    return family::compat::font ("Helvetica Neue", light ? "Light" : "Regular", height);
}

namespace family
{
void drawCaption (juce::Graphics& g, const FamilyLookAndFeel& lnf, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (lnf.palette.textMuted);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.12f));
    family::compat::drawText (g, text.toUpperCase(), area.withHeight (14), juce::Justification::centred, true);
}

juce::Rectangle<float> insetArea (const juce::Component& component)
{
    // A 100 x 24 component gives 98 x 22 at (1, 1); one narrower than 2 pixels gives width 0.
    return { 1.0f, 1.0f, (float) std::max (0, component.getWidth() - 2),
        (float) std::max (0, component.getHeight() - 2) };
}

juce::Rectangle<float> drawMenuPill (juce::Graphics& g, const juce::Component& menu, bool highlighted)
{
    constexpr float textInset = 12.0f, triangleSpace = 22.0f;
    const auto& p = familyPalette (menu);
    const auto box = insetArea (menu);
    const float corner = box.getHeight() / 2.0f;

    // The container of the segmented track, so a menu reads as one set with the switches.
    g.setColour (p.well.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (box, corner);
    if (highlighted)
    {
        g.setColour (p.raised.withAlpha ((juce::uint8) 0x8C));
        g.fillRoundedRectangle (box, corner);
    }
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (box, corner, 1.0f);

    // In a menu 100 wide the box ends at 99, so the triangle is centred on 86 and spans 82 to 90,
    // inside the strip from 77 that the returned text area leaves free.
    const float cx = box.getRight() - triangleSpace / 2.0f - 2.0f, cy = box.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 2.5f);
    g.setColour (p.textMuted);
    g.fillPath (triangle);

    return box.withTrimmedLeft (textInset).withTrimmedRight (triangleSpace);
}

juce::Colour shadowColour (const FamilyPalette& palette, float base, float cap)
{
    // With base 0.2 and cap 0.4, the light palette (strength 1) gives 0.2, while the dark one
    // (3.2) reaches 0.64 and is held at 0.4.
    const float alpha = std::min (cap, base * palette.shadowStrength);
    if (alpha <= 0.0f)
        return juce::Colours::transparentBlack;
    // Past 1 the byte below would wrap: 1.2 becomes 306, which is stored as 50, a faint shadow
    // instead of a solid one.
    if (alpha >= 1.0f)
        return juce::Colours::black;
    return juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f));
}
} // namespace family
