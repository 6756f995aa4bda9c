/*
 * Lets the user walk a frame's controls with the keyboard, in reading order, and hands the keys
 * back afterwards. A key listener on the top-level window catches Tab, which enters the mode or
 * moves the focus, and Escape, which leaves it; a mouse press in the frame leaves it too. Entering
 * and leaving switch focus on and off for the controls. The traverser and the mode share one
 * ordering function, so both agree on which control comes first.
 */
#include "family/KeyboardMode.h"

namespace family
{
namespace
{
constexpr const char* keyControlProperty = "keyControl";

// Positions are relative to the parent, so only siblings are compared, and a container's controls
// are read in full before its next sibling. With a topmost control at y = 0 and 60 tall, the
// middle is 30: a neighbour at y = 25 joins its line, one at y = 40 waits for a later line.
void readInto (juce::Component& parent, std::vector<juce::Component*>& found)
{
    std::vector<juce::Component*> left;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && child->isEnabled())
            left.push_back (child);
    std::stable_sort (left.begin(), left.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });

    while (! left.empty())
    {
        // A line: what starts above the middle of the topmost component left, so a short control
        // beside a tall one reads with it rather than after it.
        const int middle = left.front()->getBounds().getCentreY();
        // The stable partition keeps the remainder sorted by y, so its front is again the topmost
        // component.
        const auto lineEnd
            = std::stable_partition (left.begin(), left.end(), [middle] (auto* c) { return c->getY() < middle; });
        std::vector<juce::Component*> line (left.begin(), lineEnd);
        left.erase (left.begin(), lineEnd);
        std::stable_sort (line.begin(), line.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

        for (auto* c : line)
        {
            if (isKeyControl (*c))
                found.push_back (c);
            else
                readInto (*c, found);
        }
    }
}

// Unlike readInto, this also visits hidden and disabled controls, so one that appears later in the
// mode already has the right focus setting. Neither looks inside a key control.
template<typename Visit> void forEachKeyControl (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (isKeyControl (*child))
            visit (*child);
        else
            forEachKeyControl (*child, visit);
    }
}
} // namespace

void markKeyControl (juce::Component& control)
{
    control.getProperties().set (keyControlProperty, true);
}

bool isKeyControl (const juce::Component& control)
{
    return dynamic_cast<const juce::Button*> (&control) != nullptr
        || dynamic_cast<const juce::Slider*> (&control) != nullptr
        || (bool) control.getProperties().getWithDefault (keyControlProperty, false);
}

std::vector<juce::Component*> keyControlsInReadingOrder (juce::Component& root)
{
    std::vector<juce::Component*> found;
    readInto (root, found);
    return found;
}

ReadingOrderTraverser::ReadingOrderTraverser (juce::Component& rootToWalk)
    : root (rootToWalk)
{
}

juce::Component* ReadingOrderTraverser::getDefaultComponent (juce::Component*)
{
    const auto all = keyControlsInReadingOrder (root);
    return all.empty() ? nullptr : all.front();
}

juce::Component* ReadingOrderTraverser::getNextComponent (juce::Component* current)
{
    return step (current, 1);
}

juce::Component* ReadingOrderTraverser::getPreviousComponent (juce::Component* current)
{
    return step (current, -1);
}

std::vector<juce::Component*> ReadingOrderTraverser::getAllComponents (juce::Component*)
{
    return keyControlsInReadingOrder (root);
}

juce::Component* ReadingOrderTraverser::step (juce::Component* current, int direction)
{
    const auto all = keyControlsInReadingOrder (root);
    if (all.empty())
        return nullptr;
    const auto at = std::find (all.begin(), all.end(), current);
    // A component outside the list enters at the end the direction suggests.
    if (at == all.end())
        return direction > 0 ? all.front() : all.back();
    const auto count = (std::ptrdiff_t) all.size();
    // Adding count keeps the left side of % from going negative. With three controls, stepping
    // back from index 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 6 % 3 = 0.
    return all[(size_t) (((at - all.begin()) + direction + count) % count)];
}

KeyboardMode::KeyboardMode (juce::Component& frameToGuard)
    : frame (frameToGuard)
{
    // The true asks for events from nested children as well, so mouseDown hears presses on the
    // controls.
    frame.addMouseListener (this, true);
}

KeyboardMode::~KeyboardMode()
{
    if (auto* top = window.get())
        top->removeKeyListener (this);
    frame.removeMouseListener (this);
}

void KeyboardMode::followWindow()
{
    auto* top = frame.getTopLevelComponent();
    // Has to run again when the frame moves to another window, as the listener sits on the old one
    // until then.
    if (top == window.get())
        return;
    if (auto* old = window.get())
        old->removeKeyListener (this);
    window = top;
    top->addKeyListener (this);
}

void KeyboardMode::setControlsTakeKeys (bool take)
{
    forEachKeyControl (frame,
        [this, take] (juce::Component& control)
        {
            // Components that are marked but are neither button nor slider get the focus setting
            // without controlKeys. Clicks do not take the focus in either mode.
            control.setWantsKeyboardFocus (take);
            control.setMouseClickGrabsKeyboardFocus (false);
            if (dynamic_cast<juce::Slider*> (&control) == nullptr && dynamic_cast<juce::Button*> (&control) == nullptr)
                return;
            if (take)
                control.addKeyListener (&controlKeys);
            else
                control.removeKeyListener (&controlKeys);
        });
}

void KeyboardMode::enter (bool forwards)
{
    on = true;
    // Must come before the grab below, because a control that does not want keyboard focus cannot
    // take it.
    setControlsTakeKeys (true);
    const auto controls = keyControlsInReadingOrder (frame);
    if (controls.empty())
        return;
    if (auto* first = forwards ? controls.front() : controls.back(); first->isShowing())
        first->grabKeyboardFocus();
}

void KeyboardMode::leave()
{
    on = false;
    // Gives the focus up explicitly, since clearing a control's wish for focus does not take away
    // focus it already holds.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); frame.isParentOf (focused))
        focused->giveAwayKeyboardFocus();
    setControlsTakeKeys (false);
}

bool KeyboardMode::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false; // a menu or a prompt is open: it has the keys

    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! (modifiers.isCommandDown() || modifiers.isAltDown()))
    {
        const bool forwards = ! modifiers.isShiftDown();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (! on || focused == nullptr || ! frame.isParentOf (focused))
        {
            enter (forwards);
            return true;
        }
        if (! isKeyControl (*focused))
            return false; // a text field or a prompt in the frame walks its own way
        focused->moveKeyboardFocusToSibling (forwards);
        return true;
    }

    // Matches Escape without modifiers, and only while the mode is on; otherwise the key is passed
    // along unhandled.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && on)
    {
        leave();
        return true;
    }
    return false;
}

void KeyboardMode::mouseDown (const juce::MouseEvent&)
{
    if (on)
        leave();
}
} // namespace family
