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

using Highlight = RoomAudioProcessorEditor::RoomView::Highlight;

// The time grid, a line at every step and a label at every step after 0.
void paintAxis (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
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
}

// The tail's envelope from where the tail starts, without the bars' jitter.
juce::Path envelopePath (const RoomPicture& f)
{
    juce::Path line;
    if (f.right() > f.x (f.tailStart))
    {
        const float x0 = f.x (f.tailStart);
        line.startNewSubPath (x0, f.axisY - f.tailAmplitude (f.tailStart) * envelopeHeight * f.plotHeight);
        for (float x = x0 + 2.0f; x < f.right(); x += 2.0f)
            line.lineTo (x, f.axisY - f.tailAmplitude (f.timeAt (x)) * envelopeHeight * f.plotHeight);
    }
    return line;
}

void strokeEnvelope (juce::Graphics& g, const juce::Path& envelope, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (
        envelope, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The tail as thin bars, an algorithmic one jittered the same way on every paint, under its envelope.
void paintTail (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f, const juce::Path& envelope)
{
    juce::Random jitter (11);
    for (float x = f.x (f.tailStart); x < f.right(); x += 3.0f)
    {
        float a = f.tailAmplitude (f.timeAt (x));
        if (! f.roomFile)
            a *= 0.35f + 0.65f * jitter.nextFloat();
        if (a > 0.004f)
        {
            const float barHeight = a * envelopeHeight * f.plotHeight;
            g.setColour (p.accent.withAlpha (0.35f + 0.5f * a));
            g.fillRect (x, f.axisY - barHeight, 1.6f, barHeight);
        }
    }
    strokeEnvelope (g, envelope, 1.3f, p.text.withAlpha ((juce::uint8) 0x8C));
}

void paintDirectSound (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 0xE6));
    g.fillRoundedRectangle (f.x (0.0) - 3.0f, f.axisY - f.plotHeight, 6.0f, f.plotHeight, 3.0f);
}

// An algorithmic space's early reflections at one listening point (path bit 0 clear).
void paintReflections (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    if (f.roomFile)
        return;
    const auto& view = f.view;
    const auto& taps = room::earlyTaps (room::recordOf (view.space));
    float loudest = 0.000001f;
    for (const auto& tap : taps)
        if ((tap.path & 1) == 0)
            loudest = std::max (loudest, tap.gain);

    const float level = f.reflectionLevel();
    if (! (level > 0.01f))
        return;
    const float tallest = std::min (level, 1.0f);
    const bool emphasised = view.highlight == Highlight::sizeOrSpace || view.highlight == Highlight::early;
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

// Where the tail has fallen by 60 dB, or where a loaded room is cut.
float markerX (const RoomPicture& f)
{
    return f.roomFile ? f.x (f.predelay + f.played) : f.x (f.tailStart + f.view.decay);
}

void paintMarker (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    if (f.roomFile && ! f.cut)
        return;
    const float x = markerX (f);
    g.setColour (p.alert.withAlpha ((juce::uint8) 0xD9));
    g.drawLine (x, 42.0f, x, f.axisY, 1.1f);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.08f));
    family::compat::drawText (
        g, f.roomFile ? "CUT" : "-60 DB", (int) x - 30, 29, 60, 12, juce::Justification::centred, false);
}

// What the touched control changes, drawn again in the accent.
void paintHighlight (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f, const juce::Path& envelope)
{
    g.setColour (p.accent);
    switch (f.view.highlight)
    {
    case Highlight::decay:
        strokeEnvelope (g, envelope, 3.5f, p.accent);
        g.drawLine (markerX (f), 42.0f, markerX (f), f.axisY, 3.0f);
        break;
    case Highlight::predelay:
        g.drawLine (f.x (0.0), 40.0f, f.x (f.predelay), 40.0f, 3.0f);
        g.drawLine (f.x (0.0), 34.0f, f.x (0.0), 46.0f, 3.0f);
        g.drawLine (f.x (f.predelay), 34.0f, f.x (f.predelay), 46.0f, 3.0f);
        break;
    case Highlight::mod:
        strokeEnvelope (g, envelope, 3.0f, p.accent);
        break;
    case Highlight::mix:
        strokeEnvelope (
            g, envelope, 4.0f, p.accent.withAlpha (0.2f + 0.8f * juce::jlimit (0.0f, 1.0f, f.view.mixProportion)));
        break;
    default:
        break;
    }
}

// The touched control's value in a pill, clear of the band bars' times for Bass and Highs.
void paintReadout (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    const auto& view = f.view;
    if (view.highlight == Highlight::none || view.readout.isEmpty())
        return;
    const auto font = familyFont (10.5f, false).withExtraKerningFactor (0.05f);
    const float textWidth = family::compat::stringWidth (font, view.readout);
    const float anchor
        = (view.highlight == Highlight::bass || view.highlight == Highlight::highs) ? f.width - 246.0f : f.width - 8.0f;
    const juce::Rectangle<float> pill (anchor - (textWidth + 12.0f), 32.5f, textWidth + 12.0f, 15.0f);
    g.setColour (p.panel.withAlpha ((juce::uint8) 0xEB));
    g.fillRoundedRectangle (pill, 7.5f);
    g.setColour (p.accent);
    g.setFont (font);
    family::compat::drawText (g, view.readout, pill, juce::Justification::centred, false);
}

void paintDescription (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    g.setColour (p.text);
    g.setFont (familyFont (15.0f, true));
    family::compat::drawText (g, f.description(), 4, 0, 460, 22, juce::Justification::centredLeft, true);
}

// How long the lows, the middle and the highs last.
void paintBands (juce::Graphics& g, const FamilyPalette& p, const RoomPicture& f)
{
    const auto& view = f.view;
    const double lows = RoomPicture::lowRatio (view.bass), highsRatio = RoomPicture::highRatio (view.highs);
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
        family::compat::drawText (g, secondsText (band.ratio * view.decay),
            juce::Rectangle<float> ((float) (int) (f.width - 64.0f), y, 62.0f, 16.0f), juce::Justification::centredLeft,
            false);
    }
}
} // namespace

std::unique_ptr<juce::AccessibilityHandler> RoomAudioProcessorEditor::RoomView::createAccessibilityHandler()
{
    struct Handler final : juce::AccessibilityHandler
    {
        explicit Handler (RoomView& v)
            : AccessibilityHandler (v, juce::AccessibilityRole::image)
            , view (v)
        {
        }
        juce::String getDescription() const override { return RoomPicture (view).spoken(); }
        RoomView& view;
    };
    return std::make_unique<Handler> (*this);
}

void RoomAudioProcessorEditor::RoomView::paint (juce::Graphics& g)
{
    if (lookAndFeel == nullptr)
        return;
    const auto& p = lookAndFeel->palette;
    const RoomPicture f (*this);
    const auto envelopeLine = envelopePath (f);

    paintAxis (g, p, f);
    paintTail (g, p, f, envelopeLine);
    paintDirectSound (g, p, f);
    paintReflections (g, p, f);
    paintMarker (g, p, f);
    paintHighlight (g, p, f, envelopeLine);
    paintReadout (g, p, f);
    paintDescription (g, p, f);
    paintBands (g, p, f);
}
