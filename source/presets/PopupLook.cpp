/*
 * Gives menus and prompts the theme of the component that opens them: follow() reads the theme
 * from that component's look and copies palette colours into JUCE's colour IDs. They are copies,
 * so follow() has to run again before each pop-up opens, or a theme changed since would not show.
 */
#include "presets/PopupLook.h"

void PopupLook::follow (const juce::Component& component)
{
    const auto* owner = dynamic_cast<const FamilyLookAndFeel*> (&component.getLookAndFeel());
    // Comes before the colours below, which are read from the palette.
    setDark (owner != nullptr && owner->dark);
    // 0x59 of 255 is about 35 % opacity.
    const auto outline = palette.textMuted.withAlpha ((juce::uint8) 0x59);
    setColour (juce::PopupMenu::backgroundColourId, palette.panel);
    setColour (juce::PopupMenu::textColourId, palette.text);
    setColour (juce::PopupMenu::headerTextColourId, palette.textMuted);
    // About 17 % opacity, so the text stays readable over it.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.accent.withAlpha ((juce::uint8) 0x2B));
    setColour (juce::PopupMenu::highlightedTextColourId, palette.text);
    setColour (juce::AlertWindow::backgroundColourId, palette.panel);
    setColour (juce::AlertWindow::textColourId, palette.text);
    setColour (juce::AlertWindow::outlineColourId, outline);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    setColour (juce::ComboBox::outlineColourId, outline); // what a prompt's text field is outlined with
}

juce::Font PopupLook::getPopupMenuFont()
{
    return familyFont (14.0f, false);
}

juce::Font PopupLook::getAlertWindowTitleFont()
{
    return familyFont (16.0f, false);
}

juce::Font PopupLook::getAlertWindowMessageFont()
{
    return familyFont (13.0f, false);
}

juce::Font PopupLook::getAlertWindowFont()
{
    return familyFont (13.0f, false);
}
