#pragma once

#include "family/ControlKeys.h"

#include <vector>

namespace family
{
/** Lets a control of a kind the kit does not know take the keyboard in keyboard mode. Buttons,
    knobs and sliders take it without being marked. */
void markKeyControl (juce::Component& control);
bool isKeyControl (const juce::Component& control);

/** The visible, enabled key controls below root in reading order: siblings left to right in lines
    from the top, a line being the siblings whose tops lie above the middle of its first (topmost)
    one; a component that is not a control is read as a whole in its place, its own controls in
    the same order. A control's own parts (a knob's text box) are not visited. */
std::vector<juce::Component*> keyControlsInReadingOrder (juce::Component& root);

/** Tab and Shift+Tab through a frame's key controls in reading order, wrapping at either end. */
class ReadingOrderTraverser final : public juce::ComponentTraverser
{
public:
    explicit ReadingOrderTraverser (juce::Component& root);

    juce::Component* getDefaultComponent (juce::Component*) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component*) override;

private:
    juce::Component* step (juce::Component* current, int direction);

    juce::Component& root;
};

/** Keeps a frame's controls off the keyboard until the user asks for it, so a click never takes
    the host's keys. Tab (or Shift+Tab), pressed while the window has the keyboard, enters keyboard
    mode: the controls take keyboard focus, the first (or last) one gets it, and Tab walks them in
    reading order. Escape, or any mouse press in the frame, leaves: the controls refuse focus again
    and the focused one loses it. Clicks never give a control focus in either mode. */
class KeyboardMode final : public juce::KeyListener, public juce::MouseListener
{
public:
    explicit KeyboardMode (juce::Component& frame);
    ~KeyboardMode() override;

    /** Listens for Tab on the window the frame now sits in: call when the frame's parents change. */
    void followWindow();

    void enter (bool forwards);
    void leave();
    bool isOn() const noexcept { return on; }

    /** Tab, Shift+Tab and Escape, wherever they arrive in the window. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void setControlsTakeKeys (bool take);

    juce::Component& frame;
    juce::WeakReference<juce::Component> window;
    ControlKeys controlKeys;
    bool on = false;
};
} // namespace family
