#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/** Where the keyboard goes in a frame: the control Tab reaches first, then each one pressing Tab
    again reaches, presses times in all; Shift+Tab walks back instead. */
inline std::vector<juce::Component*> tabWalk (juce::Component& frame, size_t presses, bool backwards = false)
{
    auto traverser = frame.createKeyboardFocusTraverser();
    std::vector<juce::Component*> visited { traverser->getDefaultComponent (&frame) };
    while (visited.size() < presses)
        visited.push_back (backwards ? traverser->getPreviousComponent (visited.back())
                                     : traverser->getNextComponent (visited.back()));
    return visited;
}
} // namespace test
