// zeveru-picture-diff A.png B.png [MAX_PATCH]: whether two renders of one window agree but for
// anti-aliasing. Exits 0 when no patch where one has ink and the other plain background is larger
// than MAX_PATCH pixels (default 4), 1 when one is, 2 when a picture cannot be read.

#include "PictureDiff.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf (stderr, "usage: zeveru-picture-diff A.png B.png [MAX_PATCH]\n");
        return 2;
    }
    const int maxPatch = argc == 4 ? std::atoi (argv[3]) : 4;

    const juce::File a = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::File b = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const auto imageA = juce::ImageFileFormat::loadFrom (a), imageB = juce::ImageFileFormat::loadFrom (b);
    if (! imageA.isValid() || ! imageB.isValid())
    {
        std::fprintf (stderr, "cannot read %s\n", (imageA.isValid() ? b : a).getFullPathName().toRawUTF8());
        return 2;
    }

    const auto diff = gallery::comparePictures (
        imageA.convertedToFormat (juce::Image::ARGB), imageB.convertedToFormat (juce::Image::ARGB));
    if (! diff.sameSize)
    {
        std::printf ("differ: %d x %d against %d x %d\n", imageA.getWidth(), imageA.getHeight(), imageB.getWidth(),
            imageB.getHeight());
        return 1;
    }
    const bool agree = diff.largestPatch <= maxPatch;
    std::printf ("%s: largest patch drawn in one and plain in the other %d pixels", agree ? "agree" : "differ",
        diff.largestPatch);
    if (diff.largestPatch > 0)
        std::printf (" at %s", diff.where.toString().toRawUTF8());
    std::printf (" (at most %d allowed)\n", maxPatch);
    return agree ? 0 : 1;
}
