/*
 * Works out the numbers, description and spoken text behind the picture of one clap. The
 * constructor fixes the time span, the tail's start and the plot's size, and the methods read
 * those without changing them. A loaded room follows its envelope, while an algorithmic space
 * follows an exponential decay and the reflection tables. The view is held by reference, so a
 * picture must not outlive it or be kept while its inputs change.
 */
#include "editor/RoomPicture.h"

#include "room/files/RoomShape.h"
#include "room/tables/EarlyTaps.h"
#include "room/tables/Spec.h"
#include "room/tables/Voicing.h"

RoomPicture::RoomPicture (const RoomAudioProcessorEditor::RoomView& v)
    : view (v)
    , width ((float) v.getWidth())
    , height ((float) v.getHeight())
    , roomFile (v.space == room::roomFileSpace)
    , sizeScale (room::sizeFactor (v.size))
    , roomLength (v.roomSeconds * sizeScale)
    , played (roomFile ? std::min ((double) v.decay, roomLength) : (double) v.decay)
    , predelay (v.predelay * 0.001)
    ,
    // An algorithmic tail is shown a quarter beyond its -60 dB point.
    total (std::max ((roomFile ? 1.0 : 1.25) * played + predelay + 0.05, 0.6))
    , tailStart (roomFile
              ? predelay
              : std::max (room::spec (room::recordOf (v.space)).tailDelayMs * 0.001 + 0.02, 0.012) * sizeScale
                  + predelay)
    , cut (roomFile && roomLength - 0.02 > v.decay)
    , axisY ((float) std::max (v.getHeight() - 106, 0) + 24.0f)
    , plotHeight (axisY - 32.0f)
{
}

double RoomPicture::gridStep() const
{
    // A span of 2.57 s holds 25.7 steps of 0.1 s and 12.85 of 0.2 s, but 5.14 of 0.5 s, so 0.5 is
    // taken.
    for (double step : { 0.1, 0.2, 0.5, 1.0 })
        if (total / step <= 9.0)
            return step;
    return 2.0;
}

float RoomPicture::tailAmplitude (double t) const
{
    if (! roomFile)
        return t < tailStart ? 0.0f : (float) std::pow (10.0, -3.0 * (t - tailStart) / view.decay); // -60 dB at decay

    const auto& envelope = view.envelope;
    // The roomLength test also guards the division below.
    if (envelope.empty() || t < predelay || t >= predelay + played || roomLength <= 0.0)
        return 0.0f;

    const double u = t - predelay;
    const int n = (int) envelope.size();
    // The envelope spans the whole room even when less is played: with 100 points over 2 s, u =
    // 0.5 s reads point 25.
    const int i = juce::jlimit (0, n - 1, (int) (u / roomLength * n));
    // A point of 0.5 is -30 dB, about 0.032; a point of 0 still gives 0.001.
    double a = std::pow (10.0, (envelope[(size_t) i] * 60.0 - 60.0) / 20.0); // 0..1 is -60..0 dB

    // Shaped as the convolution plays it.
    if (cut)
        a *= room::cutFadeGain (played - u, room::cutFadeShare * played);
    a *= room::EarlyRamp<double> (view.early, 1.0).gainAt (u);
    return (float) std::min (a, 1.0);
}

juce::String RoomPicture::description() const
{
    // spoken() replaces this exact separator with a comma, so change both together.
    const juce::String separator = juce::String ("  ") + juce::String::charToString (0x00B7) + "  ";
    if (roomFile)
        return view.roomName.isNotEmpty()
            ? view.roomName + separator + room::layoutName (view.roomChannels) + separator + secondsText (played)
            : room::spaceNames[room::roomFileSpace] + separator + "no room loaded";

    const auto& spec = room::spec (room::recordOf (view.space));
    if (view.space == room::choiceNamed ("Plate"))
        return juce::String (spec.name) + separator + secondsText (view.decay);

    return juce::String (spec.name) + separator + juce::String (juce::roundToInt (spec.width * sizeScale)) + " "
        + juce::String::charToString (0x00D7) + " " + juce::String (juce::roundToInt (spec.depth * sizeScale)) + " m"
        + separator + secondsText (view.decay);
}

float RoomPicture::reflectionLevel() const
{
    if (roomFile)
        return 0.0f;
    return view.early * room::voicing::earlyGainPerPercent * room::spec (room::recordOf (view.space)).earlyLevel;
}

std::optional<double> RoomPicture::firstReflection() const
{
    // paintReflections uses the same threshold, so speech and drawing agree. The negated test also
    // turns away NaN.
    if (! (reflectionLevel() > 0.01f))
        return std::nullopt;
    std::optional<double> first;
    // Size stretches a tap's time but not the predelay: 4 ms at factor 1.5 after 20 ms arrives at
    // 26 ms.
    for (const auto& tap : room::earlyTaps (room::recordOf (view.space)))
        if ((tap.path & 1) == 0)
            first = std::min (first.value_or (1e9), tap.time * sizeScale + predelay);
    return first;
}

juce::String RoomPicture::spoken() const
{
    juce::StringArray sentences;
    sentences.add (description()
                       .replace (juce::String ("  ") + juce::String::charToString (0x00B7) + "  ", ", ")
                       .replace (juce::String::charToString (0x00D7), "by"));
    if (roomFile)
    {
        if (view.roomName.isNotEmpty())
            sentences.add ("The room starts after " + secondsText (predelay) + " and plays for " + secondsText (played)
                + (cut ? ", cut short with a fade" : ""));
        return sentences.joinIntoString (". ") + ".";
    }

    if (const auto first = firstReflection())
        sentences.add ("First reflections after " + secondsText (*first));
    else
        sentences.add ("No early reflections");
    sentences.add ("Falls by 60 dB in " + secondsText (view.decay));

    const struct
    {
        const char* name;
        double ratio;
    } bands[] { { "lows", lowRatio (view.bass) }, { "middle", 1.0 }, { "highs", highRatio (view.highs) } };
    double longest = 0.0;
    for (const auto& band : bands)
        longest = std::max (longest, band.ratio);
    juce::StringArray longestBands, times;
    for (const auto& band : bands)
    {
        // Bands within 1 % of the longest are named together, so a low ratio of 1.0 names both the
        // lows and the middle.
        if (band.ratio > 0.99 * longest)
            longestBands.add (juce::String ("the ") + band.name);
        times.add (juce::String (band.name) + " " + secondsText (band.ratio * view.decay));
    }
    sentences.add (longestBands.joinIntoString (" and ").replaceSection (0, 1, "T") + " last longest ("
        + times.joinIntoString (", ") + ")");
    return sentences.joinIntoString (". ") + ".";
}

double RoomPicture::lowRatio (double bass)
{
    return room::voicing::lowDecayRatio ((float) bass);
}

double RoomPicture::highRatio (double highs)
{
    // The damping's corner against 9 kHz, steepened: a rough but honest bar for how long the highs last.
    const double cornerHz = room::voicing::highDampingHz ((float) juce::jlimit (0.0, 100.0, highs));
    // A corner of 4.5 kHz gives 0.5^1.3, about 0.41, so a 2 s decay shows highs of about 0.81 s.
    // From 9 kHz up the highs last as long as the middle.
    return juce::jlimit (0.08, 1.0, std::pow (cornerHz / 9000.0, 1.3));
}
