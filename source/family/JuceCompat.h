#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The few places where JUCE 7 (here) and JUCE 8 (the product's release build) differ. */
namespace family::compat
{
/** A font of a typeface by name and style. JUCE 8 sizes text through FontOptions and renders it
    smaller unless legacy metrics are asked for; JUCE 7 has only the Font constructors. */
inline juce::Font font (const juce::String& name, const juce::String& style, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (name, style, height).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (name, style, height);
#endif
}

inline juce::Font font (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (
        juce::FontOptions (typeface).withHeight (height).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    juce::Font f (typeface);
    f.setHeight (height);
    return f;
#endif
}

/** The width of a line of text in a font. */
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

/** JUCE's V4 look. JUCE 8 sizes its widgets' text by "portable" metrics, smaller than JUCE 7's;
    the family's sizes were chosen with the legacy ones. */
class LookAndFeelBase : public juce::LookAndFeel_V4
{
#if JUCE_MAJOR_VERSION >= 8
public:
    juce::TypefaceMetricsKind getDefaultMetricsKind() const override
    {
        return juce::TypefaceMetricsKind::legacy;
    }
#endif
};
} // namespace family::compat
