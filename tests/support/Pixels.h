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
                && near (pixel.withAlpha ((juce::uint8)0xFF), colour.withAlpha ((juce::uint8)0xFF), tolerance))
                return true;
    return false;
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}
} // namespace test
