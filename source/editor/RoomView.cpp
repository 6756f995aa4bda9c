// The picture of a single clap in the chosen space: direct sound, early reflections, the tail
// under its envelope, the -60 dB (or cut) marker, a time axis, a description, and how long the
// lows, middle and highs last. Drawn from the inputs on every paint (the reflections of each space
// are searched once and kept), so equal inputs give equal pictures.

#include "editor/RoomPicture.h"
#include "room/tables/EarlyTaps.h"
#include "room/tables/Spec.h"
#include "room/tables/Voicing.h"

namespace
{
constexpr float envelopeHeight = 0.78f; // of the plot height, for the tail and its line
constexpr float earlyHeight = 0.92f; // of the plot height, for the loudest reflection
} // namespace

void RoomAudioProcessorEditor::RoomView::paint (juce::Graphics& g)
{
    if (lookAndFeel == nullptr)
        return;
    const auto& p = lookAndFeel->palette;

    const RoomPicture f (*this);
    const auto& spaceSpec = room::spec (space);
    const auto tailAt = [&f] (double t) { return f.tailAmplitude (t); };

    // Grid and time labels.
    g.setFont (familyFont (10.5f, false));
    const double step = f.gridStep();
    g.setColour (p.track.withAlpha ((juce::uint8) 0xCC));
    g.drawLine (f.x (0.0), 28.0f, f.x (0.0), f.axisY, 1.0f);
    for (int n = 1; n * step <= f.total; ++n)
    {
        const double t = n * step;
        g.setColour (p.track.withAlpha ((juce::uint8) 0xCC));
        g.drawLine (f.x (t), 28.0f, f.x (t), f.axisY, 1.0f);
        g.setColour (p.textMuted);
        family::compat::drawText (
            g, secondsText (t), (int) f.x (t) - 24, (int) f.axisY + 2, 48, 12, juce::Justification::centred, false);
    }

    // Tail bars, jittered the same way on every paint.
    juce::Random jitter (11);
    for (float x = f.x (f.tailStart); x < f.right(); x += 3.0f)
    {
        float a = tailAt (f.timeAt (x));
        if (! f.roomFile)
            a *= 0.35f + 0.65f * jitter.nextFloat();
        if (a > 0.004f)
        {
            const float barHeight = a * envelopeHeight * f.plotHeight;
            g.setColour (p.accent.withAlpha (0.35f + 0.5f * a));
            g.fillRect (x, f.axisY - barHeight, 1.6f, barHeight);
        }
    }

    juce::Path envelopeLine;
    if (f.right() > f.x (f.tailStart))
    {
        const float x0 = f.x (f.tailStart);
        envelopeLine.startNewSubPath (x0, f.axisY - tailAt (f.tailStart) * envelopeHeight * f.plotHeight);
        for (float x = x0 + 2.0f; x < f.right(); x += 2.0f)
            envelopeLine.lineTo (x, f.axisY - tailAt (f.timeAt (x)) * envelopeHeight * f.plotHeight);
    }
    const auto strokeEnvelope = [&] (float thickness, juce::Colour colour)
    {
        g.setColour (colour);
        g.strokePath (
            envelopeLine, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    strokeEnvelope (1.3f, p.text.withAlpha ((juce::uint8) 0x8C));

    // The direct sound.
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 0xE6));
    g.fillRoundedRectangle (f.x (0.0) - 3.0f, f.axisY - f.plotHeight, 6.0f, f.plotHeight, 3.0f);

    // Early reflections at one listening point (path bit 0 clear).
    if (! f.roomFile)
    {
        const auto& taps = room::earlyTaps (space);
        float loudest = 0.000001f;
        for (const auto& tap : taps)
            if ((tap.path & 1) == 0)
                loudest = std::max (loudest, tap.gain);

        const float level = early * room::voicing::earlyGainPerPercent * spaceSpec.earlyLevel;
        if (level > 0.01f)
        {
            const float tallest = std::min (level, 1.0f);
            const bool emphasised = highlight == Highlight::sizeOrSpace || highlight == Highlight::early;
            const float barWidth = emphasised ? 4.0f : 2.0f;
            for (const auto& tap : taps)
            {
                const double t = tap.time * f.sizeScale + f.predelay;
                if ((tap.path & 1) != 0 || t > f.total)
                    continue;
                const float barHeight = std::min (tap.gain / loudest, 1.0f) * tallest * earlyHeight * f.plotHeight;
                g.setColour (emphasised ? p.text.withAlpha ((juce::uint8) 0xD9)
                                        : p.accent.withAlpha ((juce::uint8) (tap.path == 0 ? 0xF2 : 0x99)));
                g.fillRoundedRectangle (f.x (t) - barWidth / 2.0f, f.axisY - barHeight, barWidth, barHeight, 1.0f);
            }
        }
    }

    // Where the tail has fallen by 60 dB, or where a loaded room is cut.
    const float markerX = f.roomFile ? f.x (f.predelay + f.played) : f.x (f.tailStart + decay);
    if (! f.roomFile || f.cut)
    {
        g.setColour (p.alert.withAlpha ((juce::uint8) 0xD9));
        g.drawLine (markerX, 42.0f, markerX, f.axisY, 1.1f);
        g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.08f));
        family::compat::drawText (
            g, f.roomFile ? "CUT" : "-60 DB", (int) markerX - 30, 29, 60, 12, juce::Justification::centred, false);
    }

    g.setColour (p.accent);
    switch (highlight)
    {
    case Highlight::decay:
        strokeEnvelope (3.5f, p.accent);
        g.drawLine (markerX, 42.0f, markerX, f.axisY, 3.0f);
        break;
    case Highlight::predelay:
        g.drawLine (f.x (0.0), 40.0f, f.x (f.predelay), 40.0f, 3.0f);
        g.drawLine (f.x (0.0), 34.0f, f.x (0.0), 46.0f, 3.0f);
        g.drawLine (f.x (f.predelay), 34.0f, f.x (f.predelay), 46.0f, 3.0f);
        break;
    case Highlight::mod:
        strokeEnvelope (3.0f, p.accent);
        break;
    case Highlight::mix:
        strokeEnvelope (4.0f, p.accent.withAlpha (0.2f + 0.8f * juce::jlimit (0.0f, 1.0f, mixProportion)));
        break;
    default:
        break;
    }

    if (highlight != Highlight::none && readout.isNotEmpty())
    {
        const auto font = familyFont (10.5f, false).withExtraKerningFactor (0.05f);
        const float textWidth = family::compat::stringWidth (font, readout);
        const float anchor
            = (highlight == Highlight::bass || highlight == Highlight::highs) ? f.width - 246.0f : f.width - 8.0f;
        const juce::Rectangle<float> pill (anchor - (textWidth + 12.0f), 32.5f, textWidth + 12.0f, 15.0f);
        g.setColour (p.panel.withAlpha ((juce::uint8) 0xEB));
        g.fillRoundedRectangle (pill, 7.5f);
        g.setColour (p.accent);
        g.setFont (font);
        family::compat::drawText (g, readout, pill, juce::Justification::centred, false);
    }

    // One line saying what this is.
    g.setColour (p.text);
    g.setFont (familyFont (15.0f, true));
    family::compat::drawText (g, f.description(), 4, 0, 460, 22, juce::Justification::centredLeft, true);

    // How long the lows, the middle and the highs last.
    const double lows = RoomPicture::lowRatio (bass), highsRatio = RoomPicture::highRatio (highs);
    const double longest = std::max (lows, 1.0);
    const struct
    {
        const char* label;
        double ratio;
        int fromBottom;
    } bands[] { { "lows", lows, 66 }, { "middle", 1.0, 44 }, { "highs", highsRatio, 22 } };
    for (const auto& band : bands)
    {
        const float y = f.height - (float) band.fromBottom;
        const float trackWidth = f.width - 116.0f;
        g.setColour (p.textMuted);
        g.setFont (familyFont (11.5f, true));
        family::compat::drawText (
            g, band.label, juce::Rectangle<float> (0.0f, y, 46.0f, 16.0f), juce::Justification::centredLeft, false);
        g.setColour (p.track);
        g.fillRoundedRectangle (46.0f, y + 5.0f, trackWidth, 6.0f, 3.0f);
        g.setColour (p.accent);
        g.fillRoundedRectangle (
            46.0f, y + 5.0f, std::max ((float) (band.ratio / longest) * trackWidth, 6.0f), 6.0f, 3.0f);
        g.setColour (p.textMuted);
        family::compat::drawText (g, secondsText (band.ratio * decay),
            juce::Rectangle<float> ((float) (int) (f.width - 64.0f), y, 62.0f, 16.0f), juce::Justification::centredLeft,
            false);
    }
}
