// How the family draws JUCE's standard controls. Geometry is in the component's pixels; every
// colour is read from the look's palette at paint time, so setDark plus a repaint retheme all.

#include "family/Palette.h"

namespace
{
// The outline sits half a line inside the pill so its stroke is not clipped.
void outlinePill (juce::Graphics& g, juce::Rectangle<float> pill, float lineThickness)
{
    // Only the size of pill is used. The outline starts at 1.5, 1.5 wherever pill lies, which
    // suits a pill whose corner is at 1, 1. A pill of 100 by 28 gets an outline of 99 by 27.
    const auto inner = juce::Rectangle<float> (
        1.5f, 1.5f, std::max (0.0f, pill.getWidth() - 1.0f), std::max (0.0f, pill.getHeight() - 1.0f));
    g.drawRoundedRectangle (inner, (pill.getHeight() - 1.0f) / 2.0f, lineThickness);
}

// Set as a property on the component itself; one without it counts as not quiet.
bool isQuiet (const juce::Component& c)
{
    return c.getProperties().getWithDefault ("quiet", false);
}

// Both comparisons are strict, so -12..12 is bipolar, while 0..100 and -60..0 are not.
bool isBipolar (const juce::Slider& slider)
{
    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

void drawShadowedCircle (juce::Graphics& g, juce::Rectangle<float> circle, juce::Colour face, juce::Colour shadow,
    int shadowRadius, juce::Point<int> shadowOffset)
{
    juce::Path disc;
    disc.addEllipse (circle);
    // The shadow goes first so that the face covers all of it but the rim.
    juce::DropShadow (shadow, shadowRadius, shadowOffset).drawForPath (g, disc);
    g.setColour (face);
    g.fillPath (disc);
}

// Where a linear slider lies: its centre line, its ends, and where its value bar starts.
struct LinearTrack
{
    float cy, left, right, origin;
};

void drawValueBar (juce::Graphics& g, const LinearTrack& t, float sliderPos, float halfHeight, juce::Colour colour)
{
    g.setColour (colour);
    // The bar may run either way from its origin: with origin 100 and the thumb at 60 it starts at
    // 60 and is 40 wide.
    g.fillRoundedRectangle (std::min (sliderPos, t.origin), t.cy - halfHeight, std::abs (sliderPos - t.origin),
        2.0f * halfHeight, halfHeight);
}
} // namespace

// The states are tested in order, and disabled wins over quiet: a disabled quiet button is a flat
// pill without an outline. The background colour JUCE passes in is ignored.
void FamilyLookAndFeel::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto pill = family::insetArea (button);
    const float corner = pill.getHeight() / 2.0f;

    if (! button.isEnabled())
    {
        g.setColour (palette.track);
        g.fillRoundedRectangle (pill, corner);
        return;
    }

    if (isQuiet (button))
    {
        // Down is tested before highlighted, as a pressed button is usually under the pointer too.
        // At rest the fill is fully transparent and only the outline shows.
        g.setColour (palette.accent.withAlpha (down ? 0.25f : highlighted ? 0.15f : 0.0f));
        g.fillRoundedRectangle (pill, corner);
        g.setColour (palette.accent.withAlpha ((juce::uint8) 0xB2));
        outlinePill (g, pill, 1.2f);
        return;
    }

    g.setColour (down ? palette.accent.darker (0.2f) : highlighted ? palette.accent.brighter (0.1f) : palette.accent);
    g.fillRoundedRectangle (pill, corner);
}

void FamilyLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Tested in the same order as the background, so that the text colour fits the pill it lies
    // on.
    g.setColour (! button.isEnabled() ? palette.textMuted : isQuiet (button) ? palette.accent : palette.onAccent);
    g.setFont (familyFont (13.0f, false));
    family::compat::drawText (g, button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void FamilyLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto pill = family::insetArea (button);

    // A disabled toggle is drawn as off, greyed: whatever its state, it does nothing for now.
    if (button.getToggleState() && button.isEnabled())
    {
        g.setColour (palette.accent.withAlpha ((juce::uint8) (highlighted ? 0x3D : 0x2B)));
        g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
        g.setColour (palette.accent);
        outlinePill (g, pill, 1.3f);
        g.setColour (palette.text);
    }
    else
    {
        // A disabled toggle does not react to the pointer.
        g.setColour (highlighted && button.isEnabled() ? palette.textMuted : palette.track);
        g.drawRoundedRectangle (pill, pill.getHeight() / 2.0f, 1.3f);
        g.setColour (button.isEnabled() ? palette.text.withAlpha ((juce::uint8) 0xBF) : palette.textMuted);
    }

    g.setFont (familyFont (13.0f, false));
    family::compat::drawText (g, button.getButtonText(), pill, juce::Justification::centred, true);
}

// One font for every label under this look; a font set on the label itself is not consulted.
juce::Font FamilyLookAndFeel::getLabelFont (juce::Label&)
{
    return familyFont (12.0f, true);
}

// sliderPos is the thumb's centre in pixels, as JUCE has worked it out. The groove, value bar,
// centre tick and thumb are painted in that order, each over the one before.
void FamilyLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    LinearTrack t;
    t.cy = (float) y + (float) height / 2.0f;
    t.left = (float) x + 14.0f;
    t.right = (float) (x + width) - 14.0f;
    // A bipolar bar grows from the middle of the track, which is the place of 0 on an even range
    // such as -12..12. StripLook works the place out from the slider instead.
    t.origin = isBipolar (slider) ? (t.left + t.right) / 2.0f : t.left;

    g.setColour (palette.track);
    g.fillRoundedRectangle (t.left - 6.0f, t.cy - 3.0f, t.right - t.left + 12.0f, 6.0f, 3.0f);
    drawValueBar (g, t, sliderPos, 3.0f, palette.accent.withAlpha ((juce::uint8) (dark ? 0xB2 : 0x8C)));

    if (isBipolar (slider))
    {
        g.setColour (palette.textMuted.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (t.origin - 0.75f, t.cy - 9.0f, 1.5f, 18.0f, 0.75f);
    }

    drawShadowedCircle (g, { sliderPos - 13.0f, t.cy - 13.0f, 26.0f, 26.0f }, palette.thumb,
        family::shadowColour (palette, 0.18f, 0.6f), 8, { 0, 2 });
    g.setColour (palette.accent);
    g.fillEllipse (sliderPos - 4.5f, t.cy - 4.5f, 9.0f, 9.0f);
}

// Here position is a proportion of the travel, 0..1, not a pixel as in the linear sliders, and the
// angles are in radians.
void FamilyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
    float startAngle, float endAngle, juce::Slider& slider)
{
    // The optional "leaf" property swaps the accent for the palette's leaf colour, but a disabled
    // knob is grey either way.
    const bool leaf = slider.getProperties().getWithDefault ("leaf", false);
    // A knob that has no say for now keeps showing its value, greyed.
    const auto arcColour = ! slider.isEnabled() ? palette.textMuted.withAlpha ((juce::uint8) 0x66)
        : leaf                                  ? palette.leaf
                                                : palette.accent;

    const auto box = juce::Rectangle<int> (x + 6, y + 6, std::max (0, width - 12), std::max (0, height - 12)).toFloat();
    const auto centre = box.getCentre();
    // The thumb is centred on the arc, so the arc must stay clear of the edge. A 60 by 60 knob has
    // a box of 48 and a radius of 22; the 12 px thumb then reaches 28 from the centre, within the
    // 30 there are. The max calls keep tiny knobs from getting a negative size.
    const float radius = std::max (0.0f, std::min (box.getWidth(), box.getHeight()) / 2.0f - 2.0f);
    // Asked of the slider so that a skewed or uneven range puts 0 in its true place: 0.5 for an
    // even -12..12. Other knobs grow from the start angle.
    const float originProportion = isBipolar (slider) ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto strokeArc = [&] (float fromAngle, float toAngle, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    // The whole travel first, as the value arc is drawn over it.
    strokeArc (startAngle, endAngle, palette.track);

    // A bipolar knob grows its arc from the position of 0 to either side.
    const float a0 = startAngle + std::min (position, originProportion) * (endAngle - startAngle);
    // Taking the smaller and larger proportion keeps a0 at or below a1 on either side: position
    // 0.25 with origin 0.5 gives an arc from 0.25 to 0.5. At the origin the two meet and no value
    // arc is drawn.
    const float a1 = startAngle + std::max (position, originProportion) * (endAngle - startAngle);
    if (a1 - a0 > 0.001f)
        strokeArc (a0, a1, arcColour);

    // Angles run clockwise from 12 o'clock.
    const float angle = startAngle + position * (endAngle - startAngle);
    // Hence sine for x and minus cosine for y, since y grows downwards: angle 0 gives the top of
    // the circle and a quarter turn its right side.
    const juce::Point<float> pointer (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));
    drawShadowedCircle (g, juce::Rectangle<float> (12.0f, 12.0f).withCentre (pointer), palette.thumb,
        family::shadowColour (palette, 0.16f, 0.6f), 5, { 0, 1 });
    g.setColour (arcColour);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (pointer));
}

// The horizontal styles report 14, one more than the 13 px radius of the thumb drawLinearSlider
// paints, so a larger thumb there needs a larger number here.
int FamilyLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    switch (slider.getSliderStyle())
    {
    case juce::Slider::LinearHorizontal:
    case juce::Slider::LinearBar:
    case juce::Slider::TwoValueHorizontal:
    case juce::Slider::ThreeValueHorizontal:
        return 14;
    default:
        // Narrow sliders get half their width: 16 px wide gives 8.
        return std::min (12, slider.getWidth() / 2);
    }
}

namespace family
{
// A slimmer form of the family's linear slider, with the same order of painting.
void StripLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
    juce::Slider::SliderStyle, juce::Slider& slider)
{
    LinearTrack t;
    t.cy = (float) y + (float) height / 2.0f;
    t.left = (float) x + 8.0f;
    t.right = (float) (x + width) - 8.0f;
    // The origin is 0's own place along the track, so uneven ranges work: on an unskewed -24..12
    // it lies two thirds of the way from left to right.
    t.origin
        = isBipolar (slider) ? t.left + (float) slider.valueToProportionOfLength (0.0) * (t.right - t.left) : t.left;

    g.setColour (palette.track);
    g.fillRoundedRectangle (t.left - 4.0f, t.cy - 2.0f, t.right - t.left + 8.0f, 4.0f, 2.0f);
    drawValueBar (g, t, sliderPos, 2.0f, palette.accent.withAlpha ((juce::uint8) (dark ? 0xCC : 0xB2)));

    g.setColour (palette.textMuted.withAlpha ((juce::uint8) 0x80));
    // This tick is drawn for every slider, at the left end when the range is not bipolar.
    g.fillRect (t.origin - 0.5f, t.cy - 6.0f, 1.0f, 12.0f);

    drawShadowedCircle (g, { sliderPos - 8.0f, t.cy - 8.0f, 16.0f, 16.0f }, palette.thumb,
        shadowColour (palette, 0.18f, 0.6f), 5, { 0, 1 });
    g.setColour (palette.accent);
    g.fillEllipse (sliderPos - 3.0f, t.cy - 3.0f, 6.0f, 6.0f);
}

// Half the 16 px thumb drawn above, for any slider style; the two belong together.
int StripLook::getSliderThumbRadius (juce::Slider&)
{
    return 8;
}
} // namespace family
