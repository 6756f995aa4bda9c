#pragma once

#include "family/JuceCompat.h"

/** The family's colours: one light and one dark column. */
struct FamilyPalette
{
    juce::Colour backgroundTop, backgroundBottom, panel, overlay, text, textMuted, track, accent, alert, onAccent,
        thumb, well, raised, leaf;
    float shadowStrength = 1.0f; // multiplies the alpha of every drop shadow

    static FamilyPalette light();
    static FamilyPalette dark();
};

/** The family look: one palette, switched between light and dark by its owner, and the flat
    drawing of the standard controls (pill buttons, thin arcs, a white thumb with an accent dot).
    A button with the property "quiet" is drawn outlined; a knob with "leaf" in green. */
class FamilyLookAndFeel : public family::compat::LookAndFeelBase
{
public:
    FamilyLookAndFeel();

    /** Writes the chosen column into the palette and the colour IDs the family sets. Does not
        repaint: the caller does. */
    void setDark (bool shouldBeDark);

    void drawButtonBackground (
        juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    juce::Font getLabelFont (juce::Label&) override;

    /** Always horizontal, whatever the style: a track, a value bar from the left end (or from the
        centre for a range around 0) and a shadowed thumb. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
        float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
        float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    FamilyPalette palette;
    bool dark = false;
};

/** The palette of whatever look a component has, or the light one for any other look. */
const FamilyPalette& familyPalette (const juce::Component& component);

/** The family's type: "Helvetica Neue" Light or Regular where the system has it, else the same
    weights of an open neo-grotesque compiled into the plug-in, so the look holds on every machine. */
juce::Font familyFont (float height, bool light);

namespace family
{
/** The I/O strip's look: a compact linear slider whose value bar grows from the position of 0. */
class StripLook final : public FamilyLookAndFeel
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
        float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

/** A small upper-case caption, centred in the top 14 pixels of area, ending in an ellipsis when too long. */
void drawCaption (juce::Graphics& g, const FamilyLookAndFeel& lnf, const juce::String& text, juce::Rectangle<int> area);

/** The area every family control draws in: one pixel in from each edge, never negative. */
juce::Rectangle<float> insetArea (const juce::Component& component);

/** A menu's face: the segmented track's container with a small triangle at its right, lighter
    under the mouse. Returns where its text goes. */
juce::Rectangle<float> drawMenuPill (juce::Graphics& g, const juce::Component& menu, bool highlighted);

/** Black at min(cap, base x shadowStrength) alpha: the family's drop shadows. */
juce::Colour shadowColour (const FamilyPalette& palette, float base, float cap);
} // namespace family
