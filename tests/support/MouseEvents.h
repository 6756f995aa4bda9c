#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace test
{
/** A synthetic left-button mouse event at a point of the component, as JUCE would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), at,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, at,
        now, 1, false };
}

/** A left click at a point of the component (its centre by default), pressed and released there
    as a user clicks: a button acts at once, with no message loop to wait for. */
inline void click (juce::Component& component, std::optional<juce::Point<int>> at = std::nullopt)
{
    const auto event = mouseEventAt (component, at.value_or (component.getLocalBounds().getCentre()));
    component.mouseDown (event);
    component.mouseUp (event);
}
} // namespace test
