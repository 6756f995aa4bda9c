#include "presets/PresetButtons.h"

#include "family/Palette.h"

namespace
{
constexpr float textInset = 12.0f, triangleSpace = 22.0f;
constexpr const char* editMark = " *";
} // namespace

PresetNameButton::PresetNameButton()
    : juce::Button ("preset")
{
}

void PresetNameButton::show (const juce::String& presetName, bool isEdited)
{
    if (presetName == name && isEdited == edited)
        return;
    name = presetName;
    edited = isEdited;
    repaint();
}

juce::String PresetNameButton::line() const
{
    if (name.isEmpty())
        return noPreset;
    return edited ? name + editMark : name;
}

void PresetNameButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = familyPalette (*this);
    const auto box = family::insetArea (*this);
    const float corner = box.getHeight() / 2.0f;

    // The container of the segmented track, so the bar reads as one set with the switches.
    g.setColour (p.well.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (box, corner);
    if (highlighted || down)
    {
        g.setColour (p.raised.withAlpha ((juce::uint8) 0x8C));
        g.fillRoundedRectangle (box, corner);
    }
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (box, corner, 1.0f);

    const float cx = box.getRight() - triangleSpace / 2.0f - 2.0f, cy = box.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 2.5f);
    g.setColour (p.textMuted);
    g.fillPath (triangle);

    const auto font = familyFont (13.0f, false);
    g.setFont (font);
    auto textArea = box.withTrimmedLeft (textInset).withTrimmedRight (triangleSpace);
    if (name.isEmpty())
    {
        g.setColour (p.textMuted);
        family::compat::drawText (g, noPreset, textArea, juce::Justification::centredLeft, true);
        return;
    }

    // The mark keeps its place at the end of the name, however much of the name must go.
    const float markWidth = edited ? family::compat::stringWidth (font, editMark) + 1.0f : 0.0f;
    const float nameWidth
        = std::min (family::compat::stringWidth (font, name) + 1.0f, std::max (0.0f, textArea.getWidth() - markWidth));
    g.setColour (p.text);
    family::compat::drawText (g, name, textArea.removeFromLeft (nameWidth), juce::Justification::centredLeft, true);
    if (edited)
    {
        g.setColour (p.accent);
        family::compat::drawText (
            g, editMark, textArea.removeFromLeft (markWidth), juce::Justification::centredLeft, false);
    }
}

PresetStepButton::PresetStepButton (int stepDirection)
    : juce::Button (stepDirection < 0 ? "previous preset" : "next preset")
    , direction (stepDirection < 0 ? -1 : 1)
{
}

void PresetStepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = familyPalette (*this);
    const auto box = family::insetArea (*this);
    const float side = std::min (box.getWidth(), box.getHeight());
    const auto ring = box.withSizeKeepingCentre (side, side);

    // Outlined as the family's toggles are when off; the chevron darkens under the mouse.
    g.setColour (highlighted || down ? p.textMuted : p.track);
    g.drawEllipse (ring.reduced (0.65f), 1.3f);

    const float cx = ring.getCentreX(), cy = ring.getCentreY(), half = 4.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 0.6f * half * (float) direction, cy - half);
    chevron.lineTo (cx + 0.6f * half * (float) direction, cy);
    chevron.lineTo (cx - 0.6f * half * (float) direction, cy + half);
    g.setColour (highlighted || down ? p.text : p.textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
