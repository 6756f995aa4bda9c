#pragma once

#include "presets/PopupLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A choice parameter with too many options for a row of segments: the current option in a menu
    pill, a click (or Return, Space) opening the list. In keyboard mode the arrows step one option
    and Home and End go to the ends, each one host gesture, as on the segmented controls. */
class ChoiceMenu final : public juce::Button
{
public:
    /** The parameter must exist: a choice whose values are the indices of items. */
    ChoiceMenu (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::StringArray items);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    int selectedIndex() const noexcept { return selected; }
    juce::String selectedText() const { return items[selected]; }

    /** The option list, as a click opens it. */
    juce::PopupMenu menu() const;

private:
    void clicked() override;
    void pick (int index);

    juce::StringArray items;
    int selected = 0;
    juce::ParameterAttachment attachment;
    PopupLook popupLook;
};
