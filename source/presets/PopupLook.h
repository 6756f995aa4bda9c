#pragma once

#include "family/Palette.h"

/** The look of the editor's pop-ups (menus and prompts): JUCE draws them in colours of its own
    scheme, so they are given the palette and the family's type here, in the theme of the panel
    they come from. */
class PopupLook final : public FamilyLookAndFeel
{
public:
    /** Takes the theme of the look the component has; a component of another look gets the light one. */
    void follow (const juce::Component& component);

    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};
