#pragma once

#include "family/Accessible.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace family
{
/** Which of count equal segments across width holds x: (x * count) / width, clamped to them. */
int segmentUnder (int x, int width, int count) noexcept;
} // namespace family

/** A row of named segments, exactly one selected: a short choice list without a menu. Drawn as a
    track (pills false) or as separate pills. A segment is picked when the mouse is released over it. */
class SegmentedSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SegmentedSwitch (juce::StringArray itemNames);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** In keyboard mode: arrows one segment, Home and End the ends, each picked as a click is. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Selects the segment (clamped) and tells onPick the index picked. */
    virtual void userPicked (int index);

    int selectedIndex() const noexcept { return selected; }
    int hoveredIndex() const noexcept { return hover; }

    /** The segment under x: (x * count) / width, clamped to the segments. */
    int segmentAt (int x) const noexcept;

    bool pills = false;
    std::function<void (int)> onPick;

protected:
    void select (int index);

private:
    /** A pick by the user, with the mouse or a screen reader. */
    void pick (int index);
    void setHover (int index);
    void paintTrack (juce::Graphics&);
    void paintPills (juce::Graphics&);

    juce::StringArray items;
    int selected = 0;
    int hover = -1;
    family::ChoiceOptions readerOptions { *this, items, [this] { return selected; },
        [this] (int index) { pick (index); } };
};

/** A segmented switch that shows a choice parameter and sets it, a click being one complete host
    gesture. The selection follows the parameter, so automation moves it too. */
class SegmentedControl final : public SegmentedSwitch
{
public:
    /** The parameter must exist: a choice whose values are the indices of items. */
    SegmentedControl (
        juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::StringArray items);

    void userPicked (int index) override;

private:
    juce::ParameterAttachment attachment;
};
