#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name of the preset now loaded in a pill with a small triangle, as a menu is shown: a click
    opens it. An edit since the load is marked with an accent "*" that a long name never pushes
    out of sight; with no preset it says so in muted text. */
class PresetNameButton final : public juce::Button
{
public:
    PresetNameButton();

    /** Repaints only when something changed. */
    void show (const juce::String& presetName, bool edited);

    /** The line as read: the name, " *" after an edit, or "No preset". */
    juce::String line() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr const char* noPreset = "No preset";

private:
    juce::String name;
    bool edited = false;
};

/** A chevron in a ring: a step to the previous (direction -1) or the next (+1) preset. */
class PresetStepButton final : public juce::Button
{
public:
    explicit PresetStepButton (int direction);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const int direction;
};
