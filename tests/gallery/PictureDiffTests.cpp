// The check that two JUCE versions draw the window alike: it must pass anti-aliasing and fail a
// word that lost a letter.

#include "family/JuceCompat.h"
#include "family/Palette.h"
#include "gallery/PictureDiff.h"

#include <gtest/gtest.h>

namespace
{
juce::Image caption (const juce::String& text, float dx = 0.0f, float kerning = 0.14f)
{
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    g.fillAll (FamilyPalette::light().backgroundTop);
    g.setColour (FamilyPalette::light().textMuted);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (kerning));
    g.drawText (text, juce::Rectangle<float> (10.0f + dx, 8.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    return image;
}
} // namespace

// The tool passes a patch of up to 4 pixels.
TEST (PictureDiff, PassesTheSamePictureAndTextMovedByPartOfAPixel)
{
    EXPECT_EQ (gallery::comparePictures (caption ("OUT"), caption ("OUT")).largestPatch, 0);
    EXPECT_LE (gallery::comparePictures (caption ("OUT"), caption ("OUT", 0.5f)).largestPatch, 4);
    EXPECT_LE (gallery::comparePictures (caption ("OUT"), caption ("OUT", 1.0f)).largestPatch, 4);
}

TEST (PictureDiff, FindsALostLetterOrAMissingWord)
{
    EXPECT_GT (gallery::comparePictures (caption ("OUT"), caption ("OU")).largestPatch, 4);
    EXPECT_GT (
        gallery::comparePictures (caption ("true pk", 0.0f, 0.08f), caption ("true", 0.0f, 0.08f)).largestPatch, 4);
}

TEST (PictureDiff, PicturesOfDifferentSizesDoNotAgree)
{
    EXPECT_FALSE (gallery::comparePictures (caption ("OUT"), juce::Image (juce::Image::ARGB, 61, 30, true)).sameSize);
}
