#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** What screen readers find of the kit's controls: their help as readers get it, and the options of
    a choice drawn as one picture. */
namespace family
{
/** A control's help, as its pop-up help and as what screen readers read: readers keep it while
    pop-up help is switched off. */
void setHelp (juce::Component& control, const juce::String& text);

/** A reader's handler for a control whose value is a text the editor shows: its role, and the text
    read from the control at the moment it is asked for. Read-only. */
std::unique_ptr<juce::AccessibilityHandler> textValueHandler (juce::Component& control, juce::AccessibilityRole role,
    std::function<juce::String()> valueText, juce::AccessibilityActions actions = {});

/** The options of a choice that is drawn as one picture (a row of segments, a switch of pictures),
    for screen readers: one child per option over its place, a radio button a reader can press,
    checked when it is the choice. They draw nothing and take no mouse or keys. */
class ChoiceOptions
{
public:
    ChoiceOptions (juce::Component& owner, const juce::StringArray& names, std::function<int()> chosen,
        std::function<void (int)> pick);
    ~ChoiceOptions();

    /** Lays the options over equal parts of the owner's width: call from its resized(). */
    void layOutAcross (juce::Rectangle<int> area);

    /** A reader's handler for the owner: a group titled as the owner, valued as the chosen option. */
    std::unique_ptr<juce::AccessibilityHandler> ownerHandler();

    int size() const noexcept { return (int) options.size(); }

private:
    class Option;
    juce::Component& owner;
    juce::StringArray names;
    std::function<int()> chosen;
    std::vector<std::unique_ptr<Option>> options;
};
} // namespace family
