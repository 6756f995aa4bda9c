/*
 * Draws the preset name pill and the step buttons, and keeps the little state they need. show()
 * stores the name and the edited flag and asks for a repaint; line() and paintButton() then both
 * work from those two fields. An empty name means that no preset is loaded, and it wins over the
 * edited flag in the text as in the drawing. The step button holds only its direction, which picks
 * its title and turns its chevron; acting on clicks is left to the owner.
 */
#include "presets/PresetButtons.h"

#include "family/Palette.h"

namespace
{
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
    auto textArea = family::drawMenuPill (g, *this, highlighted || down);

    const auto font = familyFont (13.0f, false);
    g.setFont (font);
    if (name.isEmpty())
    {
        g.setColour (p.textMuted);
        family::compat::drawText (g, noPreset, textArea, juce::Justification::centredLeft, true);
        return;
    }

    // The mark keeps its place at the end of the name, however much of the name must go.
    const float markWidth = edited ? family::compat::stringWidth (font, editMark) + 1.0f : 0.0f;
    // The mark's width is set aside first: in an area 100 wide with a mark of 9, the name gets at
    // most 91 and is shortened there. The inner maximum stops the width going negative when the
    // area is narrower than the mark.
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

// Any negative step becomes -1 and the rest, zero included, +1, so painting can multiply by it as
// a plain sign.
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
    // Half of the 1.3 stroke falls outside the ellipse, so shrinking by 0.65 keeps the whole
    // outline within the ring.
    g.drawEllipse (ring.reduced (0.65f), 1.3f);

    const float cx = ring.getCentreX(), cy = ring.getCentreY(), half = 4.0f;
    // For +1 the tip lies 2.4 right of the centre and both ends 2.4 left of it, 4 above and below;
    // -1 mirrors this.
    juce::Path chevron;
    chevron.startNewSubPath (cx - 0.6f * half * (float) direction, cy - half);
    chevron.lineTo (cx + 0.6f * half * (float) direction, cy);
    chevron.lineTo (cx - 0.6f * half * (float) direction, cy + half);
    g.setColour (highlighted || down ? p.text : p.textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
