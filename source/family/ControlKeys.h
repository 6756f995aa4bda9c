#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace family
{
/** The option a key asks of a row of count options with selected chosen: Left or Up one back,
    Right or Down one on (stopping at the ends), Home the first, End the last. Empty for any other
    key. */
std::optional<int> choiceForKey (const juce::KeyPress& key, int selected, int count) noexcept;

/** Handles a choice key for a row of options: pick runs only when the option changes. False for a
    key that is not one of the row's, so it can go on to the host. */
bool choiceKey (const juce::KeyPress& key, int selected, int count, const std::function<void (int)>& pick);

/** What a key does to a knob, each change one complete host gesture: arrows one step, Page Up and
    Down a tenth of its travel, Home and End its ends, Delete or Backspace back to its double-click
    value. False for any other key. */
bool knobKey (juce::Slider& knob, const juce::KeyPress& key);

/** Return or Space presses a button. False for any other key. */
bool buttonKey (juce::Button& button, const juce::KeyPress& key);

/** Knobs and buttons are JUCE's own: this listener, registered on them, gives them the keys above
    before their own handling sees them. */
struct ControlKeys final : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component* control) override;
};
} // namespace family
