/*
 * Builds and runs a control bar: two gain knobs, a bypass pill and, where the host offers it, a
 * gain-match switch with a readout. Attachments tie the controls to parameters in the host's
 * state, so the strip passes no values on itself. The constructor sets the controls up, resized
 * places them, and a timer running eight times a second brings theme changes and the latest match
 * correction, read from an atomic in IoStage, to the screen.
 */
#include "family/IoStrip.h"

#include "family/Accessible.h"

#include "family/IoStage.h"

namespace family
{
namespace
{
constexpr int knobWidth = 56, switchHeight = 28, bypassWidth = 84;
// 258 spans the whole group: 80 for the switch, 8 of gap, 66 for the readout, 20 of gap, 84 for
// bypass. resized uses the resulting offsets 88 and 174 directly, so they change with these
// widths.
constexpr int matchWidth = 80, readoutWidth = 66, matchGroupWidth = 258;
} // namespace

BypassToggle::BypassToggle()
    : juce::ToggleButton ("Bypass")
{
    setClickingTogglesState (true);
    // Starts without keyboard focus; KeyboardMode turns it on for the buttons and sliders in its
    // frame while that mode lasts.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    family::setHelp (*this,
        "Bypass: plays the sound as it came in, without this plug-in (it stays in time with the other tracks). "
        "Your music software's own bypass button for this plug-in does the same.");
}

void BypassToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& palette = familyPalette (*this);
    const auto pill = insetArea (*this);
    const float corner = pill.getHeight() / 2.0f;

    if (getToggleState())
    {
        g.setColour (palette.alert);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (palette.onAccent);
    }
    else
    {
        g.setColour (highlighted ? palette.textMuted : palette.track);
        g.drawRoundedRectangle (pill, corner, 1.3f);
        g.setColour (palette.text.withAlpha ((juce::uint8) 0xBF));
    }

    g.setFont (familyFont (13.0f, false));
    family::compat::drawText (g, getButtonText(), pill, juce::Justification::centred, true);
}

IoStrip::IoStrip (IoHost& hostToUse)
    : host (hostToUse)
    , inAttachment (host.ioState(), "inGain", inSlider)
    , outAttachment (host.ioState(), host.ioOutputId(), outSlider)
{
    setLookAndFeel (&look);
    look.setDark (host.ioDark());

    // The parameter keeps its default on a 0 to 1 scale, but the knob resets in dB. The host's
    // state must hold inGain, as the pointer is dereferenced here.
    const auto* inGain = host.ioState().getParameter ("inGain");
    setUpGainKnob (inSlider, "Input gain", inGain->convertFrom0to1 (inGain->getDefaultValue()),
        "Input gain: turns the sound up or down before this plug-in hears it. Double-click to go back to "
        "where it starts.");
    setUpGainKnob (outSlider, "Output gain", 0.0,
        "Output gain: turns what comes out of this plug-in up or down. Double-click for 0 dB.");

    if (host.ioHasMatch())
    {
        matchButton.setClickingTogglesState (true);
        matchButton.setWantsKeyboardFocus (false);
        matchButton.setMouseClickGrabsKeyboardFocus (false);
        family::setHelp (matchButton,
            "Gain match: keeps the output as loud as the sound that came in, so that when you change settings you "
            "hear what they do to the sound and not just a change in loudness. It makes up for In and for whatever the "
            "plug-in does. Out is yours to trim on top.");
        addAndMakeVisible (matchButton);
        matchAttachment = std::make_unique<ButtonAttachment> (host.ioState(), "gainMatch", matchButton);
    }

    addAndMakeVisible (bypassToggle);
    bypassAttachment = std::make_unique<ButtonAttachment> (host.ioState(), "bypass", bypassToggle);

    sendLookAndFeelChange();
    startTimer (125);
}

IoStrip::~IoStrip()
{
    // The look is a member, destroyed before the Component base, so the base has to let go of it
    // first.
    setLookAndFeel (nullptr);
}

void IoStrip::setUpGainKnob (
    juce::Slider& knob, const juce::String& title, double doubleClickValue, const juce::String& tip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobWidth, 16);
    knob.setTextValueSuffix (" dB");
    knob.setNumDecimalPlacesToDisplay (1);
    // The attachments already exist by now and have set a double-click value from the parameter's
    // default; this call replaces it, so Out returns to 0.0 whatever its default is. Alt-click
    // resets too.
    knob.setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
    knob.setWantsKeyboardFocus (false);
    knob.setTitle (title);
    family::setHelp (knob, tip);
    addAndMakeVisible (knob);
}

juce::String IoStrip::matchText (float correctionDb)
{
    // The number is printed from its magnitude, or it would bring its own ASCII hyphen: -3.04
    // becomes the minus sign followed by "3.0 dB".
    const auto sign = correctionDb >= 0.0f ? juce::String ("+") : juce::String::charToString (0x2212);
    return sign + juce::String (std::abs (correctionDb), 1) + " dB";
}

void IoStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    // At the strip's height of 78 the knobs are 60 tall and the 28-pixel switches start at y = 25.
    inSlider.setBounds (4, 6, knobWidth, h - 18);
    outSlider.setBounds (w - 60, 6, knobWidth, h - 18);

    const int y = (h - switchHeight) / 2;
    if (host.ioHasMatch())
    {
        const int x = (w - matchGroupWidth) / 2;
        matchButton.setBounds (x, y, matchWidth, switchHeight);
        matchReadout = { x + 88, y, readoutWidth, switchHeight };
        bypassToggle.setBounds (x + 174, y, bypassWidth, switchHeight);
    }
    else
    {
        bypassToggle.setBounds ((w - bypassWidth) / 2, y, bypassWidth, switchHeight);
    }
}

void IoStrip::paint (juce::Graphics& g)
{
    const auto& palette = look.palette;
    g.fillAll (palette.backgroundBottom);
    g.setColour (palette.textMuted.withAlpha ((juce::uint8) 0x29));
    g.fillRect (0, 0, getWidth(), 1);

    if (host.ioHasMatch() && matchButton.getToggleState())
    {
        g.setColour (palette.text.withAlpha ((juce::uint8) 0xCC));
        g.setFont (familyFont (12.0f, true));
        family::compat::drawText (
            g, matchText (host.ioStage().shownMatchDb.load()), matchReadout, juce::Justification::centredLeft, true);
    }
}

void IoStrip::timerCallback()
{
    if (look.dark != host.ioDark())
    {
        look.setDark (host.ioDark());
        repaint();
        sendLookAndFeelChange();
    }

    // Redraws just the readout as the correction moves. The clipped area is empty until resized
    // has placed it.
    if (host.ioHasMatch() && matchButton.getToggleState())
        if (const auto area = matchReadout.getIntersection (getLocalBounds()); ! area.isEmpty())
            repaint (area);
}
} // namespace family
