/*
 * Turns key presses into moves of an option row, a knob or a button, with one contract throughout:
 * true means the key is used up, false lets it travel on. ControlKeys::keyPressed finds the
 * control's type and passes the key to knobKey or buttonKey, while choiceKey asks choiceForKey for
 * an index and reports a change through the caller's pick. Nothing is kept between presses, so the
 * value or index is read afresh each time.
 */
#include "family/ControlKeys.h"

namespace family
{
namespace
{
bool isKey (const juce::KeyPress& key, std::initializer_list<int> codes)
{
    // A KeyPress built from a code alone has no modifiers, so Shift+Left does not match leftKey
    // and stays unhandled.
    return std::any_of (codes.begin(), codes.end(), [&key] (int code) { return key == juce::KeyPress (code); });
}

// Page Up and Down move this share of a knob's travel, so a skewed knob moves as evenly as it looks.
constexpr double pageProportion = 0.1;
} // namespace

std::optional<int> choiceForKey (const juce::KeyPress& key, int selected, int count) noexcept
{
    // Without options the clamp below would get an upper bound of -1, under its lower bound, which
    // std::clamp does not allow.
    if (count <= 0)
        return std::nullopt;

    std::optional<int> wanted;
    if (isKey (key, { juce::KeyPress::leftKey, juce::KeyPress::upKey }))
        wanted = selected - 1;
    else if (isKey (key, { juce::KeyPress::rightKey, juce::KeyPress::downKey }))
        wanted = selected + 1;
    else if (isKey (key, { juce::KeyPress::homeKey }))
        wanted = 0;
    else if (isKey (key, { juce::KeyPress::endKey }))
        wanted = count - 1;

    // With 4 options and the last (3) selected, Right asks for 4 and gets 3: an answer, not an
    // empty result, so choiceKey still uses up the key.
    if (wanted)
        wanted = std::clamp (*wanted, 0, count - 1);
    return wanted;
}

bool choiceKey (const juce::KeyPress& key, int selected, int count, const std::function<void (int)>& pick)
{
    const auto wanted = choiceForKey (key, selected, count);
    if (! wanted)
        return false;
    if (*wanted != selected)
        pick (*wanted);
    return true;
}

bool knobKey (juce::Slider& knob, const juce::KeyPress& key)
{
    const double now = knob.getValue();
    // A continuous knob has interval 0 and moves by a hundredth of its range: 0.01 on a range of 0
    // to 1.
    const double step = knob.getInterval() > 0.0 ? knob.getInterval() : knob.getRange().getLength() / 100.0;
    const auto page = [&] (double direction)
    {
        // From proportion 0.95, Page Up asks for 1.05, which the clamp turns into the maximum.
        const double proportion = knob.valueToProportionOfLength (now) + direction * pageProportion;
        return knob.proportionOfLengthToValue (std::clamp (proportion, 0.0, 1.0));
    };

    std::optional<double> wanted;
    if (isKey (key, { juce::KeyPress::rightKey, juce::KeyPress::upKey }))
        wanted = now + step;
    else if (isKey (key, { juce::KeyPress::leftKey, juce::KeyPress::downKey }))
        wanted = now - step;
    else if (isKey (key, { juce::KeyPress::pageUpKey }))
        wanted = page (1.0);
    else if (isKey (key, { juce::KeyPress::pageDownKey }))
        wanted = page (-1.0);
    else if (isKey (key, { juce::KeyPress::homeKey }))
        wanted = knob.getMinimum();
    else if (isKey (key, { juce::KeyPress::endKey }))
        wanted = knob.getMaximum();
    else if (isKey (key, { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey }))
    {
        // With no double-click value set there is nothing to return to, so the key goes on unused.
        if (! knob.isDoubleClickReturnEnabled())
            return false;
        wanted = knob.getDoubleClickReturnValue();
    }

    if (! wanted)
        return false;
    if (std::clamp (*wanted, knob.getMinimum(), knob.getMaximum()) == now)
        return true; // at the end already: the key is used up, and the host sees no empty gesture

    // The drag notification wraps the change in a host gesture, as a drag with the mouse does.
    const juce::Slider::ScopedDragNotification gesture (knob);
    // Synchronous, so listeners hear the new value while the gesture is still open; an
    // asynchronous change would arrive after its end.
    knob.setValue (*wanted, juce::sendNotificationSync);
    return true;
}

bool buttonKey (juce::Button& button, const juce::KeyPress& key)
{
    if (! isKey (key, { juce::KeyPress::returnKey, juce::KeyPress::spaceKey }) || ! button.isEnabled())
        return false;
    // The click is posted as a message, so onClick runs after this handler has returned.
    button.triggerClick();
    return true;
}

bool ControlKeys::keyPressed (const juce::KeyPress& key, juce::Component* control)
{
    if (auto* knob = dynamic_cast<juce::Slider*> (control))
        return knob->isEnabled() && knobKey (*knob, key);
    if (auto* button = dynamic_cast<juce::Button*> (control))
        return buttonKey (*button, key);
    return false;
}
} // namespace family
