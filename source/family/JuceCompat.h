#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The few places where JUCE 7 (here) and JUCE 8 (the product's release build) differ. */
namespace family::compat
{
#if JUCE_MAJOR_VERSION >= 8
/** JUCE 8 sizes text through FontOptions and renders it smaller unless legacy metrics are asked
    for, and shapes it with the font's pair kerning, ligatures and contextual forms, which JUCE 7
    never applied: without them a line keeps JUCE 7's width and spacing. */
inline juce::FontOptions asJuce7 (juce::FontOptions options)
{
    return options.withMetricsKind (juce::TypefaceMetricsKind::legacy)
        .withFeatureDisabled ("kern")
        .withFeatureDisabled ("liga")
        .withFeatureDisabled ("calt");
}
#endif

/** A font of a typeface by name and style; JUCE 7 has only the Font constructors. */
inline juce::Font font (const juce::String& name, const juce::String& style, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (asJuce7 (juce::FontOptions (name, style, height)));
#else
    return juce::Font (name, style, height);
#endif
}

inline juce::Font font (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (asJuce7 (juce::FontOptions (typeface).withHeight (height)));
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

/** Draws one line of text in area the way JUCE 7 does: whole when it fits within a pixel of the
    width, otherwise curtailed (with an ellipsis when asked). JUCE 8 breaks the line at the exact
    width and drops whatever falls past it, so a kerned caption JUCE 7 drew whole ("OUT") would
    lose its last letter. */
inline void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
    juce::Justification justification, bool ellipsis)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::GlyphArrangement line;
    line.addLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f);
    if (line.getNumGlyphs() > 0 && line.getBoundingBox (0, -1, true).getWidth() <= area.getWidth() + 1.0f)
    {
        line.justifyGlyphs (0, line.getNumGlyphs(), 0.0f, 0.0f, area.getWidth(), area.getHeight(), justification);
        line.draw (g, juce::AffineTransform::translation (area.getX(), area.getY()));
        return;
    }
#endif
    g.drawText (text, area, justification, ellipsis);
}

inline void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
    juce::Justification justification, bool ellipsis)
{
    drawText (g, text, area.toFloat(), justification, ellipsis);
}

inline void drawText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
    juce::Justification justification, bool ellipsis)
{
    drawText (g, text, juce::Rectangle<int> (x, y, width, height), justification, ellipsis);
}

/** A writer of a format onto stream, which it owns once made (stream is then null). */
inline std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format,
    std::unique_ptr<juce::OutputStream>& stream, double sampleRate, int channels, int bitsPerSample)
{
#if JUCE_MAJOR_VERSION >= 8
    return format.createWriterFor (stream,
        juce::AudioFormatWriterOptions {}
            .withSampleRate (sampleRate)
            .withNumChannels (channels)
            .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release();
    return writer;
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

/** A window peer's duties that only one version declares: a stand-in peer (a test's headless
    window) adds these to its overrides. */
#if JUCE_MAJOR_VERSION >= 8
#define FAMILY_COMPAT_PEER_DUTIES                                                                                      \
    bool isShowing() const override                                                                                    \
    {                                                                                                                  \
        return true;                                                                                                   \
    }
#else
#define FAMILY_COMPAT_PEER_DUTIES
#endif
} // namespace family::compat
