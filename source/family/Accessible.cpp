/*
 * Gives controls their help text and lets screen readers see one painted control as a group of
 * separate choices. ChoiceOptions adds a child to the owner for each choice, and those children
 * ask the owner's callbacks for the selection and pass presses back to it. The selection is thus
 * kept in one place, and the owner reports the chosen name as its own value.
 */
#include "family/Accessible.h"

namespace family
{
void setHelp (juce::Component& control, const juce::String& text)
{
    // Not every component can hold a tooltip, so that part depends on its type; the help text is
    // set either way.
    if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&control))
        tooltip->setTooltip (text);
    control.setHelpText (text);
}

namespace
{
struct TextValue final : juce::AccessibilityTextValueInterface
{
    // The function is kept in place of a string, so each query gets the value of that moment.
    // Whatever it captures must outlive the handler.
    explicit TextValue (std::function<juce::String()> text)
        : valueText (std::move (text))
    {
    }
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return valueText(); }
    void setValueAsString (const juce::String&) override { }
    std::function<juce::String()> valueText;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> textValueHandler (juce::Component& control, juce::AccessibilityRole role,
    std::function<juce::String()> valueText, juce::AccessibilityActions actions)
{
    return std::make_unique<juce::AccessibilityHandler> (control, role, std::move (actions),
        juce::AccessibilityHandler::Interfaces { std::make_unique<TextValue> (std::move (valueText)) });
}

class ChoiceOptions::Option final : public juce::Component
{
public:
    Option (const juce::String& name, std::function<bool()> isChosen, std::function<void()> press)
        : chosen (std::move (isChosen))
        , pressed (std::move (press))
    {
        setTitle (name);
        // The option lies over the owner's painting, so clicks must pass through it to the owner's
        // own mouse code. Keyboard focus stays with the owner for the same reason.
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        struct Handler final : juce::AccessibilityHandler
        {
            explicit Handler (Option& o)
                : AccessibilityHandler (o, juce::AccessibilityRole::radioButton,
                    juce::AccessibilityActions().addAction (
                        juce::AccessibilityActionType::press, [&o] { o.pressed(); }))
                , option (o)
            {
            }
            juce::AccessibleState getCurrentState() const override
            {
                // The state is worked out on each query, so a change of selection needs no update
                // here.
                const auto state = AccessibilityHandler::getCurrentState().withCheckable();
                return option.chosen() ? state.withChecked() : state;
            }
            Option& option;
        };
        return std::make_unique<Handler> (*this);
    }

private:
    std::function<bool()> chosen;
    std::function<void()> pressed;
};

ChoiceOptions::ChoiceOptions (juce::Component& ownerToUse, const juce::StringArray& optionNames,
    std::function<int()> chosenIndex, std::function<void (int)> pick)
    : owner (ownerToUse)
    , names (optionNames)
    , chosen (std::move (chosenIndex))
{
    for (int i = 0; i < names.size(); ++i)
    {
        // These callbacks capture this, so the object must stay at one address while its options
        // exist. The index is captured by value, as i changes with the loop.
        options.push_back (std::make_unique<Option> (
            names[i], [this, i] { return chosen() == i; }, [pick, i] { pick (i); }));
        owner.addAndMakeVisible (*options.back());
    }
}

ChoiceOptions::~ChoiceOptions()
{
    // The owner must still exist here, which holds when this object is its member: members are
    // destroyed before the owner's Component base.
    for (auto& option : options)
        owner.removeChildComponent (option.get());
}

void ChoiceOptions::layOutAcross (juce::Rectangle<int> area)
{
    const int count = size();
    for (int i = 0; i < count; ++i)
    {
        // Multiplying before dividing spreads the rounding, and each right edge is the next left
        // edge. A width of 502 over five options gives edges 0, 100, 200, 301, 401 and 502, with
        // no gaps.
        const int left = area.getX() + area.getWidth() * i / count;
        const int right = area.getX() + area.getWidth() * (i + 1) / count;
        options[(size_t) i]->setBounds (left, area.getY(), right - left, area.getHeight());
    }
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceOptions::ownerHandler()
{
    return textValueHandler (owner, juce::AccessibilityRole::group, [this] { return names[chosen()]; });
}
} // namespace family
