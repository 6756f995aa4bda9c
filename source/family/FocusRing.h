#pragma once

#include "family/Palette.h"

namespace family
{
/** The ring around the control that has keyboard focus: an accent outline laid over a frame, so it
    scales with the frame and never takes a click. It shows only for key controls below its parent,
    which have focus only in keyboard mode, so a mouse user never sees it. */
class FocusRing final : public juce::Component, private juce::FocusChangeListener
{
public:
    FocusRing();
    ~FocusRing() override;

    /** Rings target (null: no ring). Focus changes call it; a picture of the ring can too. */
    void show (juce::Component* target);
    juce::Component* shown() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics&) override;

    /** Whether to draw in the dark theme's accent; light when unset. */
    std::function<bool()> isDark;

    /** Gap between a control's edge and the ring, and the ring's line width, in frame pixels. */
    static constexpr float gap = 3.0f, lineWidth = 2.0f;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component::SafePointer<juce::Component> target;
    FamilyLookAndFeel look;
};
} // namespace family
