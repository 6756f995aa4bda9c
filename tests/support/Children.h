#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/** The direct children of a component that are of one kind, in child order: how a test finds a
    panel's controls the way a user sees them. */
template<typename Child> std::vector<Child*> childrenOf (juce::Component& parent)
{
    std::vector<Child*> found;
    for (auto* c : parent.getChildren())
        if (auto* child = dynamic_cast<Child*> (c))
            found.push_back (child);
    return found;
}
} // namespace test
