#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace test
{
/** Within a few steps per channel, compared as stored (premultiplied): fills are exact, but
    blending and faint colours round. */
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto a = actual.getPixelARGB(), e = expected.getPixelARGB();
    return std::abs (a.getRed() - e.getRed()) <= tolerance && std::abs (a.getGreen() - e.getGreen()) <= tolerance
        && std::abs (a.getBlue() - e.getBlue()) <= tolerance && std::abs (a.getAlpha() - e.getAlpha()) <= tolerance;
}

/** Whether some nearly opaque pixel of the area has (about) this colour: how text, outlines and
    dots are found, since glyphs rarely cover a whole pixel. */
inline bool inked (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() >= 0xC0
                && near (pixel.withAlpha ((juce::uint8) 0xFF), colour.withAlpha ((juce::uint8) 0xFF), tolerance))
                return true;
    return false;
}

/** The columns of area that hold any ink, as [first, last + 1); empty when none do. The column
    just left of area is taken as the background of each row, so area must start on a plain
    background (a gradient is fine). How a test sees that a word was drawn whole. */
inline juce::Range<int> inkedColumns (const juce::Image& image, juce::Rectangle<int> area, int tolerance = 24)
{
    juce::Range<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (! near (image.getPixelAt (x, y), image.getPixelAt (area.getX() - 1, y), tolerance))
            {
                columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.withEnd (x + 1);
                break;
            }
    return columns;
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}
} // namespace test
