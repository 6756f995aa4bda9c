#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

/** Two renders of the same window agree when they differ only by anti-aliasing: glyph edges a
    pixel apart, a stroke hinted onto one row or drawn lighter over two, a softer shadow. A
    curtailed or missing word leaves a patch where one picture has ink and the other plain
    background; that patch is what this finds. */
namespace gallery
{
struct PictureDiff
{
    int largestPatch = 0; ///< pixels in the largest connected patch of strong differences
    juce::Rectangle<int> where; ///< its bounds
    bool sameSize = true;
};

struct DiffSettings
{
    int tolerance = 24; ///< per channel: a pixel of the other picture within reach is this close
    int reach = 1; ///< pixels
    int flatness = 16; ///< per channel: the most a plain background varies within reach
};

/** Largest difference of one channel, on the stored (premultiplied) values. */
inline int channelDistance (juce::PixelARGB a, juce::PixelARGB b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
        std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

/** Compares pictures a and b. A pixel differs strongly when one picture has something drawn there
    and the other has plain background all around it; 8-connected strong pixels form patches. */
inline PictureDiff comparePictures (const juce::Image& a, const juce::Image& b, DiffSettings settings = {})
{
    PictureDiff result;
    if (a.getBounds() != b.getBounds())
    {
        result.sameSize = false;
        return result;
    }

    const int w = a.getWidth(), h = a.getHeight();
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    const auto explained = [&] (const juce::Image::BitmapData& from, const juce::Image::BitmapData& in, int x, int y)
    {
        const auto colour = from.getPixelColour (x, y).getPixelARGB();
        for (int dy = -settings.reach; dy <= settings.reach; ++dy)
            for (int dx = -settings.reach; dx <= settings.reach; ++dx)
                if (const int nx = x + dx, ny = y + dy; nx >= 0 && ny >= 0 && nx < w && ny < h
                    && channelDistance (colour, in.getPixelColour (nx, ny).getPixelARGB()) <= settings.tolerance)
                    return true;
        return false;
    };
    // Nothing drawn near (x, y): a stroke the other picture has there is missing here, not just
    // lighter, hinted elsewhere or a pixel over.
    const auto plain = [&] (const juce::Image::BitmapData& image, int x, int y)
    {
        const auto centre = image.getPixelColour (x, y).getPixelARGB();
        for (int dy = -settings.reach; dy <= settings.reach; ++dy)
            for (int dx = -settings.reach; dx <= settings.reach; ++dx)
                if (const int nx = x + dx, ny = y + dy; nx >= 0 && ny >= 0 && nx < w && ny < h
                    && channelDistance (centre, image.getPixelColour (nx, ny).getPixelARGB()) > settings.flatness)
                    return false;
        return true;
    };

    std::vector<char> strong ((size_t) (w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            strong[(size_t) (y * w + x)]
                = (! explained (pa, pb, x, y) && plain (pb, x, y)) || (! explained (pb, pa, x, y) && plain (pa, x, y));

    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start)
    {
        if (! strong[(size_t) start])
            continue;
        int size = 0;
        juce::Rectangle<int> bounds (start % w, start / w, 1, 1);
        strong[(size_t) start] = 0;
        stack.assign (1, start);
        while (! stack.empty())
        {
            const int p = stack.back();
            stack.pop_back();
            ++size;
            const int px = p % w, py = p / w;
            bounds = bounds.getUnion ({ px, py, 1, 1 });
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (const int nx = px + dx, ny = py + dy;
                        nx >= 0 && ny >= 0 && nx < w && ny < h && strong[(size_t) (ny * w + nx)])
                    {
                        strong[(size_t) (ny * w + nx)] = 0;
                        stack.push_back (ny * w + nx);
                    }
        }
        if (size > result.largestPatch)
        {
            result.largestPatch = size;
            result.where = bounds;
        }
    }
    return result;
}
} // namespace gallery
